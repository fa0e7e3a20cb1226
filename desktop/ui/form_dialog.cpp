/*
 * Runs a dialog built from a template, either modally or modeless, on top of the fields of a view.
 * Both ways create the window, attach the fields and remember their values, then wait for OK or
 * Cancel, which meet in EndWindow. Fields are detached before their window is deleted, and
 * observers are told afterwards. A modal dialog object outlives its window, while a modeless one
 * deletes itself. The derived dialogs add a status line or a message with one or two buttons, and
 * CModelessOwner closes a modeless dialog when its owner goes away.
 */
#include "desktop/ui/form_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <boost/format.hpp>

#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/form_owner.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

CMMFormDialog::CMMFormDialog(QWidget* parent, unsigned templateId, const QString& titleArg)
    : CMMBaseView(templateId), m_titleArg(titleArg), m_parent(parent) {}

CMMFormDialog::~CMMFormDialog() {
    if (m_wnd) {
        // Set first so that an EndWindow call arriving during the teardown returns at once.
        m_ending = true;
        DetachAllFields();
        delete m_wnd.data();
    }
    DestroyParts();
}

// A second registration of the same observer is ignored, so it is told only once. The list holds
// plain pointers and does not own them.
void CMMFormDialog::AddObserver(IObserver* o) {
    if (std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void CMMFormDialog::RemoveObserver(IObserver* o) {
    std::erase(m_observers, o);
}

bool CMMFormDialog::CreateWindow(QWidget* parent, unsigned templateId) {
    // The template must be registered before this call; without it no window is made and
    // m_templateId keeps its value.
    if (!FindDialogTemplate(static_cast<int>(templateId))) return false;
    m_templateId = templateId;
    m_wnd = new CDialogWindow(static_cast<int>(templateId), parent);
    m_wnd->onOkCommand = [this] { OnOK(); };
    m_wnd->onCancelCommand = [this] { OnCancel(); };
    return true;
}

bool CMMFormDialog::OnInitDialog() {
    if (!m_title.isEmpty()) m_wnd->setWindowTitle(m_title);
    m_closedWithoutOk = true;
    if (!m_ok) {
        // The alternative OK control wins when the template has both.
        const unsigned okId = FindControl(m_wnd, kAltOkId) ? static_cast<unsigned>(kAltOkId)
                                                           : static_cast<unsigned>(IDOK);
        if (FindControl(m_wnd, static_cast<int>(okId))) {
            m_ok = new CMMButtonField(okId);
            // AddField refuses the new button when the view already has a field with this id; that
            // field is then used instead. The buttons are added before AttachFields so that they
            // are attached with the others.
            if (!AddField(m_ok)) {
                delete m_ok;
                m_ok = static_cast<CMMButtonField*>(FindField(okId));
            }
        }
    }
    if (!m_cancel && FindControl(m_wnd, IDCANCEL)) {
        m_cancel = new CMMButtonField(IDCANCEL);
        if (!AddField(m_cancel)) {
            delete m_cancel;
            m_cancel = static_cast<CMMButtonField*>(FindField(IDCANCEL));
        }
    }
    if (m_ok)
        m_ok->Subscribe(kEvClicked, this, [this](zEvent*) {
            OnOK();
            return 0;
        });
    if (m_cancel)
        m_cancel->Subscribe(kEvClicked, this, [this](zEvent*) {
            OnCancel();
            return 0;
        });
    const bool result = AttachFields();
    // Values are kept only after attaching and before the user can edit, so that OnCancel can put
    // them back.
    for (int i = 0; i < FieldCount(); ++i) FieldAt(i)->KeepOriginal();
    if (!m_titleArg.isEmpty()) {
        // The argument is formatted into the window's title; when that gives nothing, the argument
        // itself becomes the title.
        QString t = UiFormatText(m_wnd->windowTitle(), {m_titleArg});
        if (t.isEmpty()) t = m_titleArg;
        SetTitle(t);
    }
    return result;
}

// True only for OK. A missing template shows a warning and returns false, as a cancelled dialog
// does, but observers are not told.
bool CMMFormDialog::RunModal() {
    m_modeless = false;
    if (!CreateWindow(m_parent, m_templateId)) {
        UiMessages().ShowWarning(1403, UiFormat(1403, {QString::number(FormNumber(m_templateId))}),
                                 m_parent);
        return false;
    }
    OnInitDialog();
    const int r = m_wnd->exec();
    const bool ok = r == IDOK;
    m_closedWithoutOk = !ok;
    // The window may already be gone when exec returns, hence the test. The dialog object itself
    // stays with the caller.
    if (m_wnd) {
        DetachAllFields();
        delete m_wnd.data();
    }
    // The loop runs over a copy because an observer may remove itself from m_observers while it is
    // being told.
    for (IObserver* o : std::vector<IObserver*>(m_observers)) o->OnDialogGone(this);
    return ok;
}

bool CMMFormDialog::CreateModeless(QWidget* parent) {
    return CreateModelessWithId(parent, m_templateId);
}

bool CMMFormDialog::CreateModelessWithId(QWidget* parent, unsigned templateId) {
    // Set before the window exists, because EndWindow chooses its way of closing by this flag.
    m_modeless = true;
    if (!CreateWindow(parent ? parent : m_parent, templateId)) return false;
    m_wnd->setModal(false);
    OnInitDialog();
    m_wnd->show();
    return true;
}

// A modal dialog only ends its exec loop here, and RunModal does the cleaning up. A modeless one
// is destroyed before this returns, so callers must not touch the object afterwards.
void CMMFormDialog::EndWindow(int result) {
    if (!m_wnd || m_ending) return;
    OnDestroying();
    if (!m_modeless) {
        m_wnd->EndDialog(result);
        return;
    }
    m_ending = true;
    DetachAllFields();
    CDialogWindow* w = m_wnd.data();
    m_wnd = nullptr;
    w->hide();
    // Deleted later, not now, because the call may come from a handler of this window or one of
    // its buttons that is still running.
    w->deleteLater();
    for (IObserver* o : std::vector<IObserver*>(m_observers)) o->OnDialogGone(this);
    delete this;  // a modeless dialog owns itself once its window is gone
}

// Each step can keep the dialog open. The current field is checked first, then all fields for
// errors, and only then is the pending edit committed, so nothing is committed here while a field
// is in error.
void CMMFormDialog::OnOK() {
    if (m_current && m_current->CheckValue() != 0) return;
    if (HasErrorField()) return;
    if (m_current && m_current->IsModified()) m_current->Commit();
    if (!OnApply()) return;
    m_closedWithoutOk = false;
    EndWindow(IDOK);
}

void CMMFormDialog::OnCancel() {
    if (!CanCancel()) return;
    m_closedWithoutOk = true;
    // For a field this flag means "commit enabled", so false turns committing off. It is passed on
    // before the old values are restored and the window closes.
    SetReadOnlyFlagAll(false);
    // Check boxes, radio groups and lists wrote while the dialog was open: put back the values
    // they had when it opened, so that Cancel leaves the data as it found it.
    for (int i = FieldCount(); i-- > 0;) FieldAt(i)->RestoreOriginal();
    EndWindow(IDCANCEL);
}

void CMMFormDialog::OnFieldInvalid(CMMField*) {
    if (m_ok) m_ok->Disable();
}

void CMMFormDialog::OnFieldValid(CMMField*) {
    // One field becoming valid is not enough: OK stays disabled while another is still in error.
    if (m_ok && !HasErrorField()) m_ok->Enable(true);
}

// ---- message form dialog

CMessageFormDlg::CMessageFormDlg(QWidget* parent, unsigned templateId, bool okDisabledAtStart,
                                 const QString& titleArg, bool shownAtAttach)
    : CMMFormDialog(parent, templateId, titleArg),
      m_okDisabledAtStart(okDisabledAtStart),
      m_shownAtAttach(shownAtAttach) {}

bool CMessageFormDlg::AttachFields() {
    QWidget* wnd = GetWnd();
    if (wnd && !m_status) {
        m_status = new QStatusBar(wnd);
        m_status->setSizeGripEnabled(false);
        m_status->setFixedHeight(23);
        // The bar goes below the last row and spans all columns: in a grid of 3 rows and 2 columns
        // it takes row 3, columns 0 and 1.
        if (auto* grid = qobject_cast<QGridLayout*>(wnd->layout()))
            grid->addWidget(m_status, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }
    if (wnd) wnd->setVisible(m_shownAtAttach);
    CMMFormDialog::AttachFields();
    if (m_okDisabledAtStart && m_ok) m_ok->Disable();
    // Without a current field, the first usable one is taken, so that the focus has somewhere to
    // go.
    if (!m_current && wnd) {
        for (int i = 0; i < FieldCount(); ++i)
            if (FieldAt(i)->IsUsable()) {
                m_current = FieldAt(i);
                break;
            }
    }
    SetFocusToCurrentField();
    // OnInitDialog passes this result on; RunModal and CreateModelessWithId do not use it.
    return false;
}

void CMessageFormDlg::SetStatusText(const QString& text) {
    if (!m_status) return;
    m_status->showMessage(text);
    // A message is read whole: a dialog narrower than its text widens to show it (a range
    // message of a small form would otherwise end at the dialog's edge).
    const int needed = m_status->fontMetrics().horizontalAdvance(text) + 2 * kStatusTextMargin;
    if (text.isEmpty() || m_status->width() >= needed) return;
    // The minimum stays after the message is cleared, so the bar does not shrink again. If it is
    // still 200 wide but needs 260 in a dialog 220 wide, the dialog becomes 280 wide.
    m_status->setMinimumWidth(needed);
    if (QWidget* top = m_status->window(); top && m_status->width() < needed)
        top->resize(top->width() + needed - m_status->width(), top->height());
}

QString CMessageFormDlg::StatusText() const {
    return m_status ? m_status->currentMessage() : QString();
}

void CMessageFormDlg::OnFieldValid(CMMField*) {
    // In a dialog that starts with OK disabled, a valid field neither enables OK nor clears the
    // message.
    if (!HasErrorField() && !m_okDisabledAtStart) {
        if (m_ok) m_ok->Enable(true);
        SetStatusText(QString());
    }
}

bool CMessageFormDlg::OnApply() {
    // OnOK has tested this already, but it may have committed the current field since, and that
    // can leave an error.
    if (HasErrorField()) {
        if (m_ok) m_ok->Disable();
        return false;
    }
    return true;
}

// ---- post-error dialog

enum { kPostErrorTemplate1 = 1259, kPostErrorTemplate2 = 1263, kPostErrorText = 1007 };

// Both templates get the same controls, and the flag keeps later dialogs from registering them
// again.
static void RegisterPostErrorTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int id : {kPostErrorTemplate1, kPostErrorTemplate2})
        RegisterDialogTemplate({id,
                                0,
                                "",
                                {{kPostErrorText, ECtlKind::MultiEdit, 0, "", 0, 0, 2},
                                 {IDOK, ECtlKind::DefButton, 0, "OK", 1, 0},
                                 {IDCANCEL, ECtlKind::Button, 0, "Cancel", 1, 1}}});
}

CMMPostErrorDlg::CMMPostErrorDlg(QWidget* parent, const QString& message, bool firstTemplate,
                                 bool twoButtons, const QString& okCaption,
                                 const QString& cancelCaption)
    : CMMFormDialog(parent, firstTemplate ? kPostErrorTemplate1 : kPostErrorTemplate2),
      m_message(message),
      m_okCaption(okCaption),
      m_cancelCaption(cancelCaption),
      m_twoButtons(twoButtons) {
    RegisterPostErrorTemplates();
    // The field is bound to m_message, so that member must live as long as the field does.
    m_messageField = new CMMTextEditField(kPostErrorText, &m_message, 0, 0, 0, 0);
    AddField(m_messageField);
    SetTitle(QApplication::applicationName());
}

bool CMMPostErrorDlg::OnInitDialog() {
    // The base call comes first because it sets m_ok and m_cancel, which are used below. An empty
    // caption keeps the template's text.
    const bool r = CMMFormDialog::OnInitDialog();
    SetWindowText(FindControl(GetWnd(), kPostErrorText), m_message);
    if (m_ok && !m_okCaption.isEmpty()) m_ok->SetText(m_okCaption);
    if (m_cancel && !m_cancelCaption.isEmpty()) m_cancel->SetText(m_cancelCaption);
    if (!m_twoButtons && m_cancel && m_ok) {
        // One button: OK moves to the middle between the two and Cancel goes away.
        m_cancel->Hide();
        if (auto* grid = qobject_cast<QGridLayout*>(GetWnd()->layout())) {
            QWidget* ok = m_ok->GetControl();
            grid->removeWidget(ok);
            grid->addWidget(ok, 1, 0, 1, 2, Qt::AlignHCenter);
        }
    }
    return r;
}

// ---- modeless owner

CModelessOwner::CModelessOwner(CMMFormDialog* dlg) : m_dlg(dlg) {
    if (m_dlg) m_dlg->AddObserver(this);
}

CModelessOwner::~CModelessOwner() {
    // The owner clears its pointer and stops observing before it cancels, so the closing dialog
    // does not call back into an object being destroyed. OnCancel restores the field values and
    // normally deletes the dialog, but CanCancel may refuse and leave it open.
    if (m_dlg && m_dlg->IsModeless() && m_dlg->GetWnd()) {
        CMMFormDialog* d = m_dlg;
        m_dlg = nullptr;
        d->RemoveObserver(this);
        d->OnCancel();
    }
    m_dlg = nullptr;
}

bool CModelessOwner::Create(QWidget* parent) {
    return m_dlg && m_dlg->CreateModeless(parent);
}
