/*
 * Implements the edit fields in layers: a common base for input, caption, units and colour, a text
 * field bound to a string, and a numeric base that works in doubles and leaves storage and
 * formatting to a typed template. A typed change reaches OnTextChange, which forces the case, asks
 * the subclass's CheckValue and updates the error state that colour and message follow. Commit
 * carries the text to the bound variable, and Refresh brings the variable back into the control.
 * Texts the program writes go through WriteOwnText, which clears m_reacts so that they aren't
 * taken for typing.
 */
#include "desktop/ui/edit_field.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "desktop/ui/base_view.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/ui_env.h"

CMMEditField::CMMEditField(unsigned id, unsigned labelId, unsigned unitsId)
    : CMMField(id), m_labelId(labelId), m_unitsId(unitsId) {
    // An id of 0 means there is no such companion; the pointer stays null, which is why the other
    // methods test it before use.
    if (labelId) m_label = std::make_unique<CMMStaticField>(labelId);
    if (unitsId) m_units = std::make_unique<CMMStaticField>(unitsId);
}

CMMEditField::~CMMEditField() = default;

QLineEdit* CMMEditField::Edit() const {
    return qobject_cast<QLineEdit*>(m_ctrl.data());
}

bool CMMEditField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!AttachWindow(view)) return false;
    if (m_label) m_label->Attach(view);
    if (m_units) m_units->Attach(view);
    // The text held before the control existed is shown now, without marking the field modified.
    WriteOwnText(m_text);
    return true;
}

void CMMEditField::Detach() {
    CMMField::Detach();
    if (m_label) m_label->Detach();
    if (m_units) m_units->Detach();
}

void CMMEditField::OnSubclassed() {
    CControlHook* hook = Hook();
    hook->onChar = [this](QChar c) { return IsValidChar(c); };
    hook->onKeyUp = [this](int key) {
        if (key != Qt::Key_Delete) return;
        m_code = HasInvalidChar(GetText()) ? kFieldRejectedChar : 0;
        LoadErrorText(m_code);
        ShowHelpText();
        Repaint();
    };
    hook->onPaste = [this](const QString& clip) {
        if (HasInvalidChar(clip)) {
            m_code = kFieldRejectedChar;
            LoadErrorText(m_code);
            ShowHelpText();
            Repaint();
        }
    };
    // On a mouse click the focus arrives before the press is handled, and the press would place
    // the cursor and drop the selection. Selecting from a zero timer happens after that, and the
    // guarded pointer covers an edit destroyed in between.
    hook->onFocusIn = [this](QWidget* losing) {
        OnFocusGained(losing);
        if (QLineEdit* e = Edit()) {
            QPointer<QLineEdit> ed = e;
            QTimer::singleShot(0, e, [ed] {
                if (ed) ed->selectAll();
            });
        }
    };
    hook->onFocusOut = [this](QWidget* gaining) {
        // The flag is read first because losing the focus may commit the text and clear it. The
        // event then goes out only for a field that had been changed and ended without an error.
        const bool was = IsModified();
        OnFocusLost(gaining);
        if (m_view && was && !HasError()) FireEvent(this, kEvCommitted, static_cast<int>(m_id));
    };
    if (QLineEdit* e = Edit()) {
        QObject::connect(e, &QLineEdit::textChanged, hook, [this] { OnTextChange(); });
        // Enter takes what was typed as leaving the field does; the field keeps the focus.
        QObject::connect(e, &QLineEdit::returnPressed, hook, [this] { TakeTypedText(); });
    }
}

// The control still emits textChanged, so OnTextChange checks the value and repaints, but with
// m_reacts false it neither marks anything modified nor fires events. Restoring the former value
// keeps nested calls quiet.
void CMMEditField::WriteOwnText(const QString& text) {
    const bool was = m_reacts;
    m_reacts = false;
    CMMField::SetText(text);
    m_reacts = was;
}

void CMMEditField::OnTextChange() {
    if (QLineEdit* e = Edit()) {
        // Forced case, applied to what was typed.
        QString t = e->text();
        // Upper case wins if both flags are set.
        QString forced = (m_inputClass & kInputUpper)   ? t.toUpper()
                         : (m_inputClass & kInputLower) ? t.toLower()
                                                        : t;
        if (forced != t) {
            const int pos = e->cursorPosition();
            // Setting the text emits textChanged and runs this method again from the top. Typing
            // "ab" under forced upper case writes "AB"; the inner run finds nothing left to force
            // and does the check and the events, so the outer run only puts the cursor back, which
            // setText had moved to the end, and returns.
            e->setText(forced);
            e->setCursorPosition(pos);
            return;
        }
    }
    const int code = CheckValue();
    if (m_reacts) NotifyChanged();
    // What the analyst typed is the field's own until it is kept or refused, also while it is
    // not a value the field takes (a weighing may become one once the other weighing changes).
    if (m_reacts) SetModified(true);
    if (code == 0) {
        // Validate is called when the state flips between valid and wrong, not on every keystroke:
        // a field already in error keeps its first code here until the text passes.
        if (HasError()) Validate(true, 0, true);
        if (m_reacts) {
            if (m_view) {
                m_view->SetModified(true);
                m_view->OnFieldValid(this);
            }
            // The live value is stored before the text event goes out, so a listener that reads
            // the bound variable finds the new value.
            if (m_liveUpdate) ApplyLiveValue();
            FireEvent(this, kEvTextChanged, static_cast<int>(m_id));
        }
    } else if (!HasError()) {
        Validate(false, code, true);
    }
    Repaint();
}

bool CMMEditField::IsValidChar(QChar c) const {
    return IsCharAllowed(c, m_inputClass);
}

bool CMMEditField::HasInvalidChar(const QString& text) const {
    // An empty text holds no invalid character and answers false; whether it may be empty is for
    // CheckValue to decide.
    return std::any_of(text.begin(), text.end(), [this](QChar c) { return !IsValidChar(c); });
}

std::vector<QWidget*> CMMEditField::GetControlIds() {
    std::vector<QWidget*> v{GetControl()};
    if (m_label && m_label->GetControl()) v.push_back(m_label->GetControl());
    if (m_units && m_units->GetControl()) v.push_back(m_units->GetControl());
    return v;
}

void CMMEditField::Enable(bool enable) {
    CMMField::Enable(enable);
    if (m_label) m_label->Enable(enable);
    if (m_units) m_units->Enable(enable);
    Repaint();
}

void CMMEditField::Show(bool show) {
    CMMField::Show(show);
    if (m_label) m_label->Show(show);
    if (m_units) m_units->Show(show);
}

QString CMMEditField::Caption() const {
    QString caption;
    // The field's own label takes precedence; the grid is searched only when there is no attached
    // label.
    if (m_label && m_label->GetControl()) {
        caption = ::GetWindowText(m_label->GetControl());
    } else if (QWidget* w = GetControl(); w && w->parentWidget()) {
        // On a form the caption is the text left of the control in its row.
        if (auto* grid = qobject_cast<QGridLayout*>(w->parentWidget()->layout())) {
            const int index = grid->indexOf(w);
            int row = 0, col = 0, rowSpan = 0, colSpan = 0;
            if (index >= 0) grid->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
            // Column 0 has no left neighbour, and indexOf gives -1 for a control that sits in a
            // nested layout; in both cases the caption stays empty.
            QLayoutItem* left =
                index >= 0 && col > 0 ? grid->itemAtPosition(row, col - 1) : nullptr;
            if (auto* label = left ? qobject_cast<QLabel*>(left->widget()) : nullptr)
                caption = label->text();
        }
    }
    // Reduces the label to its bare words for use in messages: "&Weight :" loses the mnemonic
    // mark, then the colon, then the blank before it, which leaves "Weight". The second trim is
    // needed because removing the colon can expose a blank.
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return caption.trimmed();
}

QString CMMEditField::NameField(const QString& message) const {
    const QString caption = Caption();
    // With no caption to put in front, the message is returned as it is.
    if (message.isEmpty() || caption.isEmpty()) return message;
    return UiFormat(kFieldMessageText, {caption, message});
}

void CMMEditField::SetLabelText(const QString& text) {
    if (m_label) m_label->SetText(text);
}

void CMMEditField::SetUnitsText(const QString& text) {
    if (m_units) m_units->SetText(text);
}

QColor CMMEditField::StateColour() {
    // The order is the precedence: the min/max code is yellow, any other code red, and both show
    // even on a disabled control. After them come the disabled look, the custom colour and plain
    // white.
    if (m_code == kFieldMinMax) return QColor(255, 255, 0);
    if (m_code != 0) return QColor(255, 0, 0);
    if (m_ctrl && !m_ctrl->isEnabled()) return m_ctrl->palette().color(QPalette::Button);
    if (m_custom.isValid()) return m_custom;
    return QColor(255, 255, 255);
}

void CMMEditField::Repaint() {
    if (!m_ctrl) return;
    QPalette pal = m_ctrl->palette();
    pal.setColor(QPalette::Base, StateColour());
    m_ctrl->setPalette(pal);
    m_ctrl->update();
}

// ---- text edit

CMMTextEditField::CMMTextEditField(unsigned id, QString* bound, int maxLength, unsigned labelId,
                                   unsigned unitsId, int inputClass)
    : CMMEditField(id, labelId, unitsId), m_bound(bound), m_maxLength(maxLength) {
    // The base constructor doesn't take the input class, so it is set here. A null bound pointer
    // is allowed: the field then starts empty and has nowhere to store its text but the optional
    // buffer.
    m_inputClass = inputClass;
    if (m_bound) m_text = *m_bound;
}

bool CMMTextEditField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!CMMEditField::Attach(view)) return false;
    if (QLineEdit* e = Edit())
        if (m_maxLength > 0) e->setMaxLength(m_maxLength);
    // A bound text with characters the input class refuses is shown and marked as an error, not
    // altered, so opening the form leaves the data as it was.
    if (HasInvalidChar(GetText())) {
        m_code = kFieldRejectedChar;
        LoadErrorText(m_code);
        ShowHelpText();
        Repaint();
    }
    return true;
}

int CMMTextEditField::CheckValue() {
    // Input class 0 turns off both rules below, so even an empty text passes.
    if (m_inputClass == 0) return 0;
    // Blanks at the ends don't count, so a text of nothing but blanks is treated as missing.
    // Commit, however, stores the text untrimmed.
    const QString t = GetText().trimmed();
    if (HasInvalidChar(t)) return kFieldRejectedChar;
    // A required text stays missing however often it is emptied: never commit it empty.
    if (t.isEmpty() && !(m_inputClass & kInputEmptyOk)) return kFieldMissing;
    return 0;
}

bool CMMTextEditField::Commit() {
    const QString t = GetText();
    // A text that only re-states the bound one changes nothing: committing it again (a menu
    // opened, the focus moved on after a save) must not mark the document changed.
    if (m_commitEnabled && m_view && m_bound && t == *m_bound) {
        SetModified(false);
        // The buffer is a separate copy and is filled even when the bound text already matches.
        if (m_buffer) CopyToBuffer(m_buffer, &t, m_maxLength);
        return true;
    }
    // The base has to accept the commit before the bound text or the buffer is written; a refusal
    // leaves both as they were.
    if (!CMMField::Commit()) return false;
    if (m_bound) *m_bound = t;
    if (m_buffer) CopyToBuffer(m_buffer, &t, m_maxLength);
    return true;
}

void CMMTextEditField::Refresh() {
    if (m_bound) SetText(*m_bound);
}

void CMMTextEditField::SetText(const QString& text) {
    WriteOwnText(text);
}

// ---- numeric edit

CMMNumericEditBase::CMMNumericEditBase(unsigned id, unsigned labelId, unsigned unitsId,
                                       bool ownsFormatter)
    : CMMEditField(id, labelId, unitsId), m_owns(ownsFormatter) {}

CMMNumericEditBase::~CMMNumericEditBase() = default;

int CMMNumericEditBase::LengthLimit() const {
    const int width = DisplayWidth();
    if (width <= 0) return 32767;  // a format without a width sets no limit
    int n = width;
    // A width of 4 for a real number gives 4 + 3 = 7 characters, and 15 if an exponent is allowed
    // too.
    if (m_inputClass & (kInputSigned | kInputReal)) n += 3;
    if (m_inputClass & kInputExponent) n += 8;
    // The edit format can show more decimals than the display width holds (a small unit): the
    // limits as the range message shows them must still fit.
    double lo = Minimum(), hi = Maximum();
    // A custom range counts only when its maximum isn't below its minimum; otherwise the
    // formatter's limits stay in force. InRange, SettleAtLimit and LoadErrorText choose their
    // limits by the same rule, so a change here belongs in all four.
    if (m_customRange && m_customMax >= m_customMin) {
        lo = m_customMin;
        hi = m_customMax;
    }
    for (double limit : {lo, hi}) {
        const int shown = static_cast<int>(EditText(limit).trimmed().size());
        // A limit shown as "-1000.000" raises a result of 7 to 9. Limits longer than 32 characters
        // are passed over, so a practically unbounded range doesn't stretch the field.
        if (shown <= 32) n = std::max(n, shown);
    }
    return n;
}

bool CMMNumericEditBase::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!CMMEditField::Attach(view)) return false;
    if (QLineEdit* e = Edit()) {
        e->setAlignment(Qt::AlignRight);
        e->setMaxLength(LengthLimit());
    }
    // A stored value out of range is shown as an error, never clamped and written back: opening
    // an editor must not change the record.
    if (m_code == 0 && HasInvalidChar(GetText())) m_code = kFieldRejectedChar;
    Refresh();
    LoadErrorText(m_code);
    ShowHelpText();
    Repaint();
    return true;
}

bool CMMNumericEditBase::InRange(double v) const {
    double lo = Minimum(), hi = Maximum();
    if (m_customRange && m_customMax >= m_customMin) {
        lo = m_customMin;
        hi = m_customMax;
    }
    if (InFormatterRange(v, lo, hi)) return true;
    // The range message names the limits as the edit format shows them: a value that reads
    // the same is the limit the user was told to type (stored as the limit itself).
    const QString shown = EditText(v).trimmed();
    // With an upper limit of 14.696 shown as "14.70", a typed 14.7 exceeds the limit but reads the
    // same, so it is accepted; SettleAtLimit later turns it into 14.696.
    return shown == EditText(lo).trimmed() || shown == EditText(hi).trimmed();
}

int CMMNumericEditBase::GetTextValue(double& value) {
    const QString t = GetText().trimmed();
    if (t.isEmpty()) return kFieldMissing;
    double parsed = 0;
    if (Parse(t, parsed)) {
        // The value is handed out even when it is out of range, together with the range code; when
        // the text doesn't parse, it is left untouched.
        value = parsed;
        return InRange(parsed) ? 0 : kFieldRange;
    }
    // A text made of permitted characters that still isn't a number is reported with the range
    // code, whose message tells the user what can be entered.
    return HasInvalidChar(t) ? kFieldRejectedChar : kFieldRange;
}

int CMMNumericEditBase::CheckValue() {
    double v = 0;
    return GetTextValue(v);
}

double CMMNumericEditBase::SettleAtLimit(double v) const {
    double lo = Minimum(), hi = Maximum();
    if (m_customRange && m_customMax >= m_customMin) {
        lo = m_customMin;
        hi = m_customMax;
    }
    // Returning early for reversed limits matters because std::clamp is undefined when the lower
    // bound exceeds the upper. A value that is truly out of range comes back unchanged instead of
    // being pulled to a limit.
    if (lo > hi || !InRange(v)) return v;
    return std::clamp(v, lo, hi);
}

void CMMNumericEditBase::LoadErrorText(int code) {
    // Code 0 is handled here as well, so a field without an error also has a message naming its
    // limits. Other codes use the base's texts.
    if (code != 0 && code != kFieldRange) return CMMField::LoadErrorText(code);
    double lo = Minimum(), hi = Maximum();
    if (m_customRange && m_customMax >= m_customMin) {
        lo = m_customMin;
        hi = m_customMax;
    }
    m_message = NameField(
        UiFormat(code == 0 ? 1707 : 1703, {EditText(lo).trimmed(), EditText(hi).trimmed()}));
}

void CMMNumericEditBase::Refresh() {
    // The bound value is read but not written, so refreshing can't change the record, however much
    // the display format rounds.
    WriteOwnText(DisplayText(ReadBound()).trimmed());
    const QString units =
        BaseFormatter().Units().IsEmpty() ? QString() : BaseFormatter().GetUnitsText().ToQString();
    if (!units.isEmpty()) SetUnitsText(units);
    // The text now shows the bound value, perhaps rounded past a limit by a format with fewer
    // decimals (0.0013 atm shown as "0.00"): the value decides, not the rounded text.
    m_code = CheckValue();
    if (m_code == kFieldRange && InRange(ReadBound())) m_code = 0;
    LoadErrorText(m_code);
    ShowHelpText();
    Repaint();
}

bool CMMNumericEditBase::Commit() {
    double parsed = 0;
    const bool ok = Parse(GetText().trimmed(), parsed);
    // Compared as displayed, so stored decimals the user can't see survive: with 1.23456 bound and
    // shown as "1.23", committing "1.23" keeps 1.23456. Any other entry that would display as
    // "1.23" counts as unchanged too.
    if (ok && DisplayText(parsed).trimmed() == DisplayText(ReadBound()).trimmed()) {
        SetModified(false);  // the text only re-states the current value
        return true;
    }
    if (!CMMField::Commit()) return false;
    if (ok) {
        // A value accepted because it reads like a limit is stored as that limit, and the refresh
        // then shows what was really stored.
        WriteBound(SettleAtLimit(parsed));
        Refresh();
    }
    return true;
}

// OnTextChange calls this once CheckValue has passed the text. The control isn't refreshed,
// because reformatting would replace the text while the user is still typing it.
void CMMNumericEditBase::ApplyLiveValue() {
    double parsed = 0;
    if (!Parse(GetText().trimmed(), parsed)) return;
    WriteBound(SettleAtLimit(parsed));
    FireEvent(this, kEvCommitted, static_cast<int>(m_id));
}

void CMMNumericEditBase::SetValue(double value) {
    const bool inRange = InRange(value);
    if (!inRange)
        m_code = kFieldRange;
    else if (m_code == kFieldRange)
        m_code = 0;
    // Within the range as displayed: clamp to the raw limits (removes rounding overshoot).
    if (inRange)
        value = std::clamp(value, std::min(Minimum(), Maximum()), std::max(Minimum(), Maximum()));
    // A value out of range is stored too, with the range code set; it is shown as an error and
    // fires no committed event. Storing has to come before Refresh, which reads the bound value
    // back and works out the code anew.
    WriteBound(value);
    LoadErrorText(m_code);
    Repaint();
    ShowHelpText();
    Refresh();
    if (!HasError()) FireEvent(this, kEvCommitted, static_cast<int>(m_id));
}

void CMMNumericEditBase::SetRange(double min, double max) {
    // A borrowed formatter belongs to the bound number, so the limits are kept in the field and
    // the formatter stays as it is. An owned formatter takes the limits itself, and any earlier
    // custom range is dropped.
    if (!m_owns) {
        m_customMin = min;
        m_customMax = max;
        m_customRange = true;
        return;
    }
    m_customRange = false;
    SetFormatterRange(min, max);
    // Only the range code is set or cleared here; a different error, such as a rejected character,
    // outlasts a change of limits.
    if (!InRange(ReadBound()))
        m_code = kFieldRange;
    else if (m_code == kFieldRange)
        m_code = 0;
    LoadErrorText(m_code);
    Repaint();
    ShowHelpText();
}

bool CMMNumericEditBase::SetUnits(const CUnitsTypeList& units) {
    // A borrowed formatter can't be given other units; false tells the caller nothing changed.
    if (!m_owns || !SetFormatterUnits(units)) return false;
    if (m_ctrl) {
        if (QLineEdit* e = Edit()) e->setMaxLength(LengthLimit());
        Refresh();
        // A value type without units names none.
        if (units.IsEmpty()) SetUnitsText(QString());
    }
    return true;
}

void CMMNumericEditBase::KeepOriginal() {
    KeepBound();
}

void CMMNumericEditBase::RestoreOriginal() {
    RestoreBound();
}

void CMMNumericEditBase::OnUnitChanged(CUnitsType type, int16_t) {
    // Changes to unit types this field doesn't use are ignored, as are all changes before a
    // control is attached, since Attach formats the value anyway.
    if (!UiUnitsAffected(BaseFormatter().Units(), type) || !m_ctrl) return;
    OnUnitsChanged();
}

void CMMNumericEditBase::OnUnitsChanged() {
    if (BaseFormatter().Units().IsEmpty() || !m_ctrl) return;
    // The limit is renewed before the text, because a line edit cuts a new text to its current
    // maximum length and the new unit may need more characters. The bound value keeps its base
    // units; only its text changes.
    if (QLineEdit* e = Edit()) e->setMaxLength(LengthLimit());
    Refresh();
    LoadErrorText(m_code);
    ShowHelpText();
}

// ---- the typed numeric fields

namespace {
template <typename T>
std::unique_ptr<TFormatter<T>> MakeOwnFormatter(SNumberFormat fmt, double min, double max,
                                                const CUnitsType* unitType) {
    // Whole-number types show no decimals, whatever format the caller passes.
    if constexpr (!std::is_floating_point_v<T>) fmt.precision = 0;
    const T lo = static_cast<T>(min), hi = static_cast<T>(max);
    // The default is the value in the range nearest to zero: 5 for 5 to 10, -5 for -10 to -5, and
    // 0 for -1 to 1.
    const T def = lo > T{} ? lo : (hi < T{} ? hi : T{});
    return std::make_unique<TFormatter<T>>(
        lo, hi, def, fmt, fmt,
        unitType ? CUnitsTypeList::CUnitsTypeListOf(*unitType) : CUnitsTypeList());
}

// A double in base units as a T; whole-number values come from whole-number texts.
template <typename T>
T FromDouble(double v) {
    // Whole-number types drop the fraction first and are then held to what T can store: for
    // int16_t, -2.9 becomes -2 and 40000.7 becomes 32767. Without the clamp, converting a value
    // outside T would be undefined.
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(v);
    else
        return static_cast<T>(std::clamp(std::trunc(v),
                                         static_cast<double>(std::numeric_limits<T>::lowest()),
                                         static_cast<double>(std::numeric_limits<T>::max())));
}
}  // namespace

// Owns its formatter and so can change its range and units later. m_fmt is initialised from
// m_ownFormatter, which works only while the class declares m_ownFormatter first.
template <typename T>
CMMNumericEditField<T>::CMMNumericEditField(unsigned id, T* var, unsigned labelId, unsigned unitsId,
                                            SNumberFormat display, double min, double max,
                                            const CUnitsType* unitType)
    : CMMNumericEditBase(id, labelId, unitsId, true),
      m_var(var),
      m_ownFormatter(MakeOwnFormatter<T>(display, min, max, unitType)),
      m_fmt(m_ownFormatter.get()) {
    m_inputClass = NumericInputClass(*m_fmt);
}

template <typename T>
CMMNumericEditField<T>::CMMNumericEditField(unsigned id, T* var, unsigned labelId, unsigned unitsId,
                                            SNumberFormat display, double min, double max,
                                            const CUnitsTypeList& units)
    : CMMNumericEditBase(id, labelId, unitsId, true), m_var(var) {
    if constexpr (!std::is_floating_point_v<T>) display.precision = 0;
    const T lo = static_cast<T>(min), hi = static_cast<T>(max);
    const T def = lo > T{} ? lo : (hi < T{} ? hi : T{});
    // The same format serves for display and editing, after its precision was settled above for
    // whole-number types.
    m_ownFormatter = std::make_unique<TFormatter<T>>(lo, hi, def, display, display, units);
    m_fmt = m_ownFormatter.get();
    m_inputClass = NumericInputClass(*m_fmt);
}

// The value type is copied piece by piece into a formatter of the field's own, so later calls to
// SetRange or SetUnits leave the caller's value type as it was.
template <typename T>
CMMNumericEditField<T>::CMMNumericEditField(unsigned id, T* var, const TFormatter<T>& valueType,
                                            unsigned labelId, unsigned unitsId)
    : CMMNumericEditBase(id, labelId, unitsId, true),
      m_var(var),
      m_ownFormatter(std::make_unique<TFormatter<T>>(
          valueType.GetMinimum(), valueType.GetMaximum(), valueType.GetDefault(),
          valueType.CopyDisplayFormat(), valueType.CopyEditFormat(), valueType.Units())),
      m_fmt(m_ownFormatter.get()) {
    m_inputClass = NumericInputClass(*m_fmt);
}

// Borrows the formatter of the bound number, which must not be null and must outlive the field.
// With no formatter of its own, the field keeps custom limits beside it and refuses new units.
template <typename T>
CMMNumericEditField<T>::CMMNumericEditField(unsigned id, TFormattedNumeric<T>* value,
                                            unsigned labelId, unsigned unitsId)
    : CMMNumericEditBase(id, labelId, unitsId, false), m_number(value), m_fmt(&value->Formatter()) {
    m_inputClass = NumericInputClass(*m_fmt);
}

template <typename T>
CMMNumericEditField<T>::~CMMNumericEditField() = default;

template <typename T>
double CMMNumericEditField<T>::ReadBound() const {
    // A field is bound either to a plain variable or to a formatted number; m_var decides which
    // here and in the three methods that follow.
    return static_cast<double>(m_var ? *m_var : m_number->GetValue());
}

template <typename T>
void CMMNumericEditField<T>::WriteBound(double v) {
    if (m_var)
        *m_var = FromDouble<T>(v);
    else
        m_number->SetValue(FromDouble<T>(v));
}

template <typename T>
void CMMNumericEditField<T>::KeepBound() {
    if (m_var)
        m_original = *m_var;
    else
        m_originalNumber = std::make_unique<TFormattedNumeric<T>>(*m_number);
}

template <typename T>
void CMMNumericEditField<T>::RestoreBound() {
    if (m_var)
        *m_var = m_original;
    else if (m_originalNumber)
        *m_number = *m_originalNumber;  // copies the value as it was: no range rule
}

template <typename T>
QString CMMNumericEditField<T>::DisplayText(double v) const {
    // Converting to T first makes the text show what would be stored: a whole-number field given
    // 2.9 shows 2. EditText works the same way.
    return m_fmt->FormatDisplayText(FromDouble<T>(v)).ToQString();
}

template <typename T>
QString CMMNumericEditField<T>::EditText(double v) const {
    return m_fmt->FormatEditText(FromDouble<T>(v)).ToQString();
}

template <typename T>
bool CMMNumericEditField<T>::Parse(const QString& text, double& value) const {
    T parsed{};
    // On failure the caller's value stays untouched.
    if (!m_fmt->ParseText(CStr::FromQString(text), nullptr, parsed)) return false;
    value = static_cast<double>(parsed);
    return true;
}

template <typename T>
bool CMMNumericEditField<T>::InFormatterRange(double v, double lo, double hi) const {
    // This test has to precede FromDouble, which clamps: in a uint16_t field with a maximum of
    // 65535, an entry of 70000 would become 65535 and pass as in range.
    if constexpr (!std::is_floating_point_v<T>) {
        // Whole numbers outside T cannot be stored at all.
        if (v < static_cast<double>(std::numeric_limits<T>::lowest()) ||
            v > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
    }
    return m_fmt->IsInRange(FromDouble<T>(v), FromDouble<T>(lo), FromDouble<T>(hi));
}

template <typename T>
bool CMMNumericEditField<T>::SetFormatterRange(double min, double max) {
    // Answers false when the formatter is borrowed, since there is none of the field's own to
    // change.
    return m_ownFormatter && m_ownFormatter->SetRange(FromDouble<T>(min), FromDouble<T>(max));
}

template <typename T>
bool CMMNumericEditField<T>::SetFormatterUnits(const CUnitsTypeList& units) {
    if (!m_ownFormatter) return false;
    const TFormatter<T>& was = *m_ownFormatter;
    // The new formatter is built from the old one, limits and formats included, while the old one
    // still exists. The move destroys the old one, so the reference to it is dead from then on and
    // m_fmt must be pointed at the new one.
    auto made =
        std::make_unique<TFormatter<T>>(was.GetMinimum(), was.GetMaximum(), was.GetDefault(),
                                        was.CopyDisplayFormat(), was.CopyEditFormat(), units);
    m_ownFormatter = std::move(made);
    m_fmt = m_ownFormatter.get();
    return true;
}

// The template bodies are in this source file, so other sources can link only against the value
// types instantiated here; a further type needs its own line.
template class CMMNumericEditField<double>;
template class CMMNumericEditField<uint16_t>;
template class CMMNumericEditField<int16_t>;

void StoreFlag(int16_t& dest, bool on) {
    dest = on ? 1 : 0;
}

bool StoreInRange(double& dest, double value, double min, double max) {
    // Both limits belong to the range; on refusal the destination keeps its value.
    if (value < min || value > max) return false;
    dest = value;
    return true;
}

bool CopyToBuffer(char16_t* buffer, const QString* text, int length) {
    if (!text || !buffer || length <= 0) return false;
    // Clearing the whole buffer first removes leftovers of a longer text and supplies the
    // terminator.
    std::fill(buffer, buffer + length, u'\0');
    // One place is kept for the terminator: with a length of 4, "abcdef" is cut to "abc", and with
    // a length of 1 the buffer holds only the terminator.
    const int n = std::min<int>(static_cast<int>(text->size()), length - 1);
    for (int i = 0; i < n; ++i) buffer[i] = (*text)[i].unicode();
    return true;
}
