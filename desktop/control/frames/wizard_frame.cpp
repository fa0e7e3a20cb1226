#include "desktop/control/frames/wizard_frame.h"

#include "desktop/control/frames/frame_placement.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/ui/views.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

QString WizardQs(const CStr& s) {
    return QString::fromStdU16String(s.Text());
}

}  // namespace

QSize WizardButtonSize() {
    const QFontMetrics fm(GetDialogFont());
    const QSize text = fm.size(Qt::TextSingleLine, QStringLiteral("HHHHHHHH"));
    return {text.width() + 16, text.height() + 16};
}

// ---- the button bar

CWizardButtonBar::CWizardButtonBar(CWizzardButtonView* model, QWidget* parent)
    : QWidget(parent), m_pModel(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    const QSize size = WizardButtonSize();
    for (int n = 0; n < 4; ++n) {
        auto* b = new QPushButton(this);
        b->setFixedHeight(size.height());
        b->setFixedWidth(size.width());
        SetControlId(b, CWizzardButtonView::kFirstId + n);
        QObject::connect(b, &QPushButton::clicked, this, [this, n] {
            if (m_pModel) m_pModel->OnClick(CWizzardButtonView::kFirstId + n);
        });
        m_aButtons[static_cast<size_t>(n)] = b;
    }
    // Buttons 0 and 1 from the left, 3 and 2 from the right: the order is 0, 1, 3, 2.
    row->addWidget(m_aButtons[0]);
    row->addWidget(m_aButtons[1]);
    row->addStretch(1);
    row->addWidget(m_aButtons[3]);
    row->addWidget(m_aButtons[2]);
    Mirror();
}

void CWizardButtonBar::Mirror() {
    for (int n = 0; n < 4; ++n) {
        QPushButton* b = m_aButtons[static_cast<size_t>(n)];
        if (!m_pModel) {
            b->setEnabled(false);
            continue;
        }
        const CWizzardButtonView::SButton& m = m_pModel->Button(n);
        b->setText(WizardQs(m.text));
        // The standard width, or wider for a longer caption ("Cancel Analysis..."): a caption is
        // never cut.
        const int standard = WizardButtonSize().width();
        const int needed = b->fontMetrics().horizontalAdvance(b->text()) + 24;
        b->setFixedWidth(std::max(standard, needed));
        b->setVisible(m.shown);
        b->setEnabled(m.shown && m.enabled);
        b->setDefault(m_pModel->GetDefault() == n);
    }
}

// ---- the view slot

CWizzardView::CWizzardView(QWidget* parent) : QWidget(parent), m_pLayout(new QVBoxLayout(this)) {
    m_pLayout->setContentsMargins(0, 0, 0, 0);
}

void CWizzardView::SetContent(CWizardPage* page) {
    if (m_pContent) {
        // The old page may be in the middle of its own signal: it goes after this event.
        m_pContent->hide();
        m_pLayout->removeWidget(m_pContent);
        m_pContent->deleteLater();
    }
    m_pContent = page;
    if (page) {
        page->setParent(this);
        m_pLayout->addWidget(page);
        page->show();
    }
}

void CWizzardView::DropContentNow() {
    delete m_pContent.data();
    m_pContent = nullptr;
    // Pages replaced earlier may still wait for the event loop to delete them, and they hold
    // the run's samples: they go now too, while the program's files still exist.
    for (CWizardPage* old : findChildren<CWizardPage*>(Qt::FindDirectChildrenOnly)) delete old;
}

// ---- the header strip

CWizardHeaderViewBase::CWizardHeaderViewBase(CWizardFrameBase* frame, QWidget* parent)
    : QWidget(parent), m_pFrame(frame) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* caption = new QLabel(WizardQs(CStr::CStrFromResource(kCaption)), this);
    layout->addWidget(caption);
    m_pList = new QComboBox(this);
    SetControlId(m_pList, kChoiceList);
    layout->addWidget(m_pList);
    m_pRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_pRow);
    row->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pRow, 1);
    FillChoices();
    QObject::connect(m_pList, &QComboBox::activated, this, [this](int i) { OnChosen(i); });
}

void CWizardHeaderViewBase::FillChoices() {
    m_pList->clear();
    int widest = 0;
    const QFontMetrics fm(m_pList->font());
    for (const auto& e : m_pFrame->HeaderEntries()) {
        m_pList->addItem(WizardQs(e.name), e.key);
        widest = std::max(widest, fm.horizontalAdvance(WizardQs(e.name)));
    }
    m_pList->setMinimumWidth(widest * 3 / 2 + 24);
}

void CWizardHeaderViewBase::ShowChoice(int32_t key) {
    const int i = m_pList->findData(key);
    if (i >= 0) m_pList->setCurrentIndex(i);
    m_iLastKey = key;
}

void CWizardHeaderViewBase::OnChosen(int index) {
    const int32_t key = index >= 0 ? m_pList->itemData(index).toInt() : -1;
    if (key == -1 || key == m_iLastKey) return;
    m_iLastKey = key;
    m_pFrame->SelectView(key);
}

// ---- the frame

CWizardFrameBase::CWizardFrameBase(CInstrumentControllerBase& controller, CWizzardHandler* wizard)
    : m_rController(controller), m_pWizard(wizard) {
    auto* w = new CMdiChildFrame();
    m_pWnd = w;
    if (CMdiMainWindow* main = CMdiMainWindow::Instance()) main->AddChild(w);
    w->onCanClose = [this] { return m_rController.CanClose(); };
    // The user closed the window: the controller lets its frame go (this object).
    w->onDestroying = [this] {
        m_fWindowGone = true;
        KeepFramePlacement(m_rController, m_pWnd ? m_pWnd->Outer() : nullptr);
        m_rController.OnFrameClosed(true);
    };
}

CWizardFrameBase::~CWizardFrameBase() {
    if (m_pButtonBar) {
        m_pButtonBar->m_Changed = nullptr;
        m_pButtonBar->m_Released = nullptr;
    }
    if (m_pBar) m_pBar->Forget();
    // Pages follow the links of the instrument: they go now, not after the next event.
    if (m_pView) m_pView->DropContentNow();
    if (!m_fWindowGone && m_pWnd) {
        // The program ends with the window open: its place is kept with the open flag.
        KeepFramePlacement(m_rController, m_pWnd->Outer());
        m_pWnd->onDestroying = nullptr;
        m_pWnd->onCanClose = nullptr;
        m_pWnd->DestroyNow();
    }
}

void CWizardFrameBase::Build() {
    CMdiChildFrame* w = m_pWnd.data();
    auto* layout = new QVBoxLayout(w);
    m_pLayout = layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pHeader = CreateHeader(w);
    if (m_pHeader) layout->addWidget(m_pHeader);
    m_pView = new CWizzardView(w);
    layout->addWidget(m_pView, 1);
    m_pStatusLine = new QLabel(w);
    layout->addWidget(m_pStatusLine);
    if (m_pButtonBar) {
        m_pBar = new CWizardButtonBar(m_pButtonBar, w);
        layout->addWidget(m_pBar);
    }
    m_pStatusView = CreateStatusView(w);
    if (m_pStatusView) layout->addWidget(m_pStatusView);
    if (auto* header = dynamic_cast<CWizardHeaderViewBase*>(m_pHeader)) header->FillChoices();
    SelectView(m_Entries.empty() ? 0 : m_Entries.front().key);
    Refresh();
    // The function's caption names the window in its title bar and in the Window menu; a frame
    // that keeps its own title sets it later.
    if (w->windowTitle().isEmpty()) w->setWindowTitle(m_rController.GetCaption(false).ToQString());
    const bool placed = RestoreFramePlacement(m_rController, w->Outer());
    w->show();
    // A window opening at its default size is kept inside the main window's area.
    if (!placed && m_fDefaultSize) w->FitOuterToPreferredSize();
    // Whatever size it opens at, it lies inside the main window's area, its buttons in reach.
    KeepFrameInsideArea(w->Outer());
}

void CWizardFrameBase::SetDefaultClientSize(int averageChars, int lines) {
    CMdiChildFrame* w = m_pWnd.data();
    if (!w) return;
    const QFontMetrics fm(GetDialogFont());
    w->SetPreferredSize(QSize(averageChars * fm.averageCharWidth(), lines * fm.lineSpacing()));
    // The hosting sub-window adds its title bar and borders.
    w->Outer()->resize(w->Outer()->sizeHint());
    m_fDefaultSize = true;
}

bool CWizardFrameBase::AddHeaderEntry(const CStr& name, int32_t key, bool followsState) {
    for (const auto& e : m_Entries)
        if (e.key == key) return false;
    m_Entries.push_back({key, name, followsState});
    return true;
}

void CWizardFrameBase::SelectView(int32_t key) {
    bool follows = true;
    for (const auto& e : m_Entries)
        if (e.key == key) follows = e.followsState;
    m_iCurrentKey = key;
    // A frame without a header shows its state's page only.
    if (!m_pView) return;
    m_pView->m_fFollowsState = true;
    if (auto* header = dynamic_cast<CWizardHeaderViewBase*>(m_pHeader)) header->ShowChoice(key);
    m_pShownState = m_pWizard ? m_pWizard->GetState() : nullptr;
    m_iShownId = m_pWizard ? m_pWizard->GetStateId() : -1;
    // Making a page may change the buttons; the page in the making is not made twice.
    const bool wasRefreshing = m_fRefreshing;
    m_fRefreshing = true;
    CWizardPage* page = follows ? CreateStatePage(m_pView) : CreateHeaderView(key, m_pView);
    m_pView->SetContent(page);
    m_pView->m_fFollowsState = follows;
    // Back on the state's own page: the state's buttons as the wizard sets them up.
    if (follows && m_pWizard && m_pButtonBar) m_pWizard->UpdateButtons();
    OnWizardChanged();
    m_fRefreshing = wasRefreshing;
    if (m_pBar) m_pBar->Mirror();
}

void CWizardFrameBase::OnButtonBarPlaced() {
    CWizzardButtonView* bar = m_pButtonBar;
    if (!bar) return;
    bar->m_Changed = [this] { Refresh(); };
    // The wizard ended: the window closes after the current event.
    bar->m_Released = [this] {
        if (m_pBar) m_pBar->Forget();
        if (m_pWnd) m_pWnd->PostClose();
    };
    if (!m_pLayout) return;  // Build makes the bar
    if (m_pBar) {
        m_pBar->Forget();
        m_pBar->hide();
        m_pBar->deleteLater();
    }
    m_pBar = new CWizardButtonBar(bar, m_pWnd);
    m_pLayout->insertWidget(m_pLayout->indexOf(m_pStatusLine) + 1, m_pBar);
    m_pBar->show();
    Refresh();
}

void CWizardFrameBase::Refresh() {
    if (m_fRefreshing) return;
    m_fRefreshing = true;
    if (m_pView && m_pWizard && (m_pView->m_fFollowsState || !m_pView->Content())) {
        const CWizzardState* state = m_pWizard->GetState();
        const int16_t id = m_pWizard->GetStateId();
        if (state != m_pShownState || id != m_iShownId) {
            m_pShownState = state;
            m_iShownId = id;
            m_pView->SetContent(CreateStatePage(m_pView));
        }
    }
    OnWizardChanged();
    m_fRefreshing = false;
    if (m_pBar) m_pBar->Mirror();
}

void CWizardFrameBase::BringToTop() {
    if (m_pWnd) {
        m_pWnd->Outer()->show();
        m_pWnd->BringToTop();
    }
}

bool CWizardFrameBase::IsMinimized() const {
    return m_pWnd && m_pWnd->Outer()->isMinimized();
}

void CWizardFrameBase::SetStatusText(const CStr& text) {
    if (m_pStatusLine) m_pStatusLine->setText(WizardQs(text));
}

QString CWizardFrameBase::StatusText() const {
    return m_pStatusLine ? m_pStatusLine->text() : QString();
}
