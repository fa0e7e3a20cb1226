/*
 * Lets the user edit one pass/fail test of the summary report, working directly on the caller's
 * record. EditSummaryPassFail keeps a copy of the test, runs the dialog and writes the copy back
 * on Cancel, because fields store into the test before OK. OnInitDialog binds the fields and takes
 * the number format of both limits from the tested result; a click on another result takes it
 * again through ApplyLimitFormat. The two verdict texts go another way: they are edited in string
 * members and reach the test only in OnApply.
 */
#include "desktop/editors/surface_area/summary_pass_fail_editor.h"

#include <QWidget>
#include <algorithm>
#include <vector>

#include "desktop/core/units.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/ui_number.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

// A limit of the test: one value edited in the format of the tested result, which changes when
// the user picks another result.
class CPassFailLimitField : public CMMNumericEditBase {
public:
    // The field keeps pointers to the limit and to the format, not copies, so both must outlive
    // it.
    CPassFailLimitField(unsigned id, double* bound, unsigned unitsId,
                        const TFormatter<double>& format)
        : CMMNumericEditBase(id, 0, unitsId, false), m_bound(bound), m_fmt(&format) {
        m_inputClass = NumericInputClass(*m_fmt);
    }
    // The new format has to be in place before OnUnitsChanged, since the overrides below all
    // answer from m_fmt.
    void SetFormat(const TFormatter<double>& format) {
        m_fmt = &format;
        m_inputClass = NumericInputClass(*m_fmt);
        OnUnitsChanged();
    }

protected:
    double ReadBound() const override { return *m_bound; }
    // Writes straight into the test, so a committed limit is in the record before OK is pressed.
    void WriteBound(double v) override { *m_bound = v; }
    // Goes back to the value last saved by KeepBound. Before the first KeepBound that value is 0,
    // not the limit's own.
    void RestoreBound() override { *m_bound = m_original; }
    void KeepBound() override { m_original = *m_bound; }
    const CBaseFormatter& BaseFormatter() const override { return *m_fmt; }
    QString DisplayText(double v) const override { return m_fmt->FormatDisplayText(v).ToQString(); }
    QString EditText(double v) const override { return m_fmt->FormatEditText(v).ToQString(); }
    bool Parse(const QString& text, double& value) const override {
        return m_fmt->ParseText(CStr::FromQString(text), nullptr, value);
    }
    bool InFormatterRange(double v, double lo, double hi) const override {
        return m_fmt->IsInRange(v, lo, hi);
    }
    // A limit of 0 (the test's default, and "no lower bound" for a minimum) is always a limit,
    // also for results whose own values start above 0: otherwise a new test on a surface area
    // could not be confirmed while its limits are still switched off.
    double Minimum() const override { return std::min(0.0, m_fmt->GetMinimum()); }
    // The upper end follows the chosen result, so the same number can be accepted for one result
    // and refused for another.
    double Maximum() const override { return m_fmt->GetMaximum(); }
    // The shared formats of the results are never narrowed by one dialog.
    bool SetFormatterRange(double, double) override { return false; }
    int DisplayWidth() const override { return m_fmt->GetDisplayFormat().width; }

private:
    double* m_bound;
    double m_original = 0;
    // A pointer rather than a reference, so that SetFormat can turn it to another result's format.
    const TFormatter<double>* m_fmt;
};

// Registers the layout once; later calls return at the first line, which lets each dialog's
// constructor call it.
void RegisterSummaryPassFailTemplate() {
    if (FindDialogTemplate(static_cast<int>(kSummaryPassFailTemplate))) return;
    std::vector<SDlgItem> items;
    // The 31 results in two columns; their captions are the results' names, set when the dialog
    // opens so that they follow the language and the names the summary itself prints.
    constexpr int kFirstColumnRows = 16;
    for (int v = 0; v <= static_cast<int>(kCtlPassFailTypeLast - kCtlPassFailTypeFirst); ++v) {
        // Results 0-15 fill rows 0-15 from column 0, results 16-30 start again at row 0 from
        // column 3. Result 29, for example, lands in row 29 - 16 = 13, where the third unit label
        // stands beside it in column 4.
        const bool first = v < kFirstColumnRows;
        items.push_back(DlgItem(static_cast<int>(kCtlPassFailTypeFirst) + v, ECtlKind::Radio, "",
                                first ? v : v - kFirstColumnRows, first ? 0 : 3));
    }
    // The pore-width unit beside the average widths (12-14) and the Dollimore-Heal widths
    // (29, 30).
    items.push_back(DlgItem(kCtlPassFailWidthUnit1, ECtlKind::Static, "", 13, 1));
    items.push_back(DlgItem(kCtlPassFailWidthUnit2, ECtlKind::Static, "", 14, 1));
    items.push_back(DlgItem(kCtlPassFailWidthUnit3, ECtlKind::Static, "", 13, 4));
    items.push_back(DlgItem(kCtlPassFailWidthUnit4, ECtlKind::Static, "", 14, 4));
    // Row 17, which leaves row 16 empty between the results and the settings.
    int row = kFirstColumnRows + 1;
    items.push_back(DlgItem(9710, ECtlKind::Static, "Adsorption at relative pressure:", row, 0));
    items.push_back(DlgItem(kCtlPassFailAdsPressure, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlPassFailAdsPressureUnits, ECtlKind::Static, "", row, 2));
    ++row;
    items.push_back(DlgItem(9711, ECtlKind::Static, "Desorption at relative pressure:", row, 0));
    items.push_back(DlgItem(kCtlPassFailDesPressure, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlPassFailDesPressureUnits, ECtlKind::Static, "", row, 2));
    ++row;
    items.push_back(DlgItem(kCtlPassFailUseMaximum, ECtlKind::Check, "Maximum:", row, 0));
    items.push_back(DlgItem(kCtlPassFailMaximum, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlPassFailMaximumUnits, ECtlKind::Static, "", row, 2));
    items.push_back(DlgItem(9712, ECtlKind::Static, "Text when above:", row, 3));
    items.push_back(DlgItem(kCtlPassFailAboveText, ECtlKind::Edit, "", row, 4, 2));
    ++row;
    items.push_back(DlgItem(kCtlPassFailUseMinimum, ECtlKind::Check, "Minimum:", row, 0));
    items.push_back(DlgItem(kCtlPassFailMinimum, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlPassFailMinimumUnits, ECtlKind::Static, "", row, 2));
    items.push_back(DlgItem(9713, ECtlKind::Static, "Text when below:", row, 3));
    items.push_back(DlgItem(kCtlPassFailBelowText, ECtlKind::Edit, "", row, 4, 2));
    ++row;
    // Ids 1 and 2 are the customary Windows ids for OK and Cancel.
    items.push_back(DlgItem(1, ECtlKind::DefButton, "OK", row, 3));
    items.push_back(DlgItem(2, ECtlKind::Button, "Cancel", row, 4));
    // The %s takes the test number that the constructor passes to the base class.
    RegisterDialogTemplate(
        {static_cast<int>(kSummaryPassFailTemplate), 0, "Pass/Fail Test %s", items});
}

// The caption counts from 1: index 0 opens as "Pass/Fail Test 1". The verdict texts are copied
// into m_above and m_below because the text fields edit QStrings, while the test stores another
// string type.
CSummaryPassFailEditor::CSummaryPassFailEditor(QWidget* parent, CSummaryPassFail& test, int index)
    : CMessageFormDlg(parent, kSummaryPassFailTemplate, false, QString::number(index + 1)),
      m_test(test),
      m_above(test.aboveMaximumText.ToQString()),
      m_below(test.belowMinimumText.ToQString()) {
    RegisterSummaryPassFailTemplate();
}

CSummaryPassFailEditor::~CSummaryPassFailEditor() = default;

bool CSummaryPassFailEditor::OnInitDialog() {
    // The radios name the results as the summary's table does.
    CSummaryPassFail named;
    // A scratch test is given each result type in turn just to ask for its name, so m_test keeps
    // its own choice. An id without a control is skipped.
    for (unsigned id = kCtlPassFailTypeFirst; id <= kCtlPassFailTypeLast; ++id) {
        named.resultType = static_cast<uint16_t>(id - kCtlPassFailTypeFirst);
        if (QWidget* w = FindControl(GetWnd(), static_cast<int>(id)))
            SetWindowText(w, named.GetResultTypeName().ToQString());
    }
    // The selected radio's offset from the first id is the stored result type, so the ids must
    // stay consecutive and in the order of the types.
    m_type = new CMMRadioField(kCtlPassFailTypeFirst, kCtlPassFailTypeLast, &m_test.resultType);
    AddField(m_type);
    // The handler reads the format through m_test, so it relies on the radio having stored the new
    // type before the click is announced.
    m_type->Subscribe(kEvClicked, this, &CSummaryPassFailEditor::OnResultTypeChanged);

    const CUnitsType& relative = GasRelativePressure_T::Instance();
    // The range leaves out both 0 and 1: a total pore volume is taken at a pressure above vacuum
    // and below saturation.
    auto* ads = new CMMNumericEditField<double>(kCtlPassFailAdsPressure, &m_test.adsPressure, 0,
                                                kCtlPassFailAdsPressureUnits, FixedFormat(11, 9),
                                                1e-9, 0.9998, &relative);
    auto* des = new CMMNumericEditField<double>(kCtlPassFailDesPressure, &m_test.desPressure, 0,
                                                kCtlPassFailDesPressureUnits, FixedFormat(11, 9),
                                                1e-9, 0.9998, &relative);
    AddField(ads);
    AddField(des);
    // Each pressure can be edited only while the total pore volume of its own branch is the tested
    // result.
    m_type->EnableWhenSelected(
        ads, kCtlPassFailTypeFirst + unsigned{CSummaryPassFail::kAdsTotalPoreVolume});
    m_type->EnableWhenSelected(
        des, kCtlPassFailTypeFirst + unsigned{CSummaryPassFail::kDesTotalPoreVolume});

    auto* useMaximum = new CRecordCheck(kCtlPassFailUseMaximum, &m_test.useMaximum);
    auto* useMinimum = new CRecordCheck(kCtlPassFailUseMinimum, &m_test.useMinimum);
    const TFormatter<double>& format = m_test.GetLimitFormatter();
    m_maximum = new CPassFailLimitField(kCtlPassFailMaximum, &m_test.maximum,
                                        kCtlPassFailMaximumUnits, format);
    m_minimum = new CPassFailLimitField(kCtlPassFailMinimum, &m_test.minimum,
                                        kCtlPassFailMinimumUnits, format);
    // The verdict texts are stored with at most 80 characters.
    auto* above = new CMMTextEditField(kCtlPassFailAboveText, &m_above, 80);
    auto* below = new CMMTextEditField(kCtlPassFailBelowText, &m_below, 80);
    for (CMMField* f : std::initializer_list<CMMField*>{useMaximum, m_maximum, above, useMinimum,
                                                        m_minimum, below})
        AddField(f);
    // Each check box governs its limit together with that limit's text, so a test can use one
    // limit, both or neither.
    useMaximum->EnableWhenChecked(m_maximum);
    useMaximum->EnableWhenChecked(above);
    useMinimum->EnableWhenChecked(m_minimum);
    useMinimum->EnableWhenChecked(below);

    for (unsigned id : {kCtlPassFailWidthUnit1, kCtlPassFailWidthUnit2, kCtlPassFailWidthUnit3,
                        kCtlPassFailWidthUnit4})
        AddPoreDimensionText(*this, id);
    const bool ok = CMessageFormDlg::OnInitDialog();
    // Applied whatever the base class returned; its result is passed on unchanged.
    ApplyLimitFormat();
    return ok;
}

// Gives both limits the format of the result now stored in the test, then redraws them. No
// conversion is made here: a maximum of 200 entered for one result is not rescaled when another is
// picked. The pointers are null until OnInitDialog has made the fields.
void CSummaryPassFailEditor::ApplyLimitFormat() {
    const TFormatter<double>& format = m_test.GetLimitFormatter();
    if (m_maximum) {
        m_maximum->SetFormat(format);
        m_maximum->Refresh();
    }
    if (m_minimum) {
        m_minimum->SetFormat(format);
        m_minimum->Refresh();
    }
}

int CSummaryPassFailEditor::OnResultTypeChanged(zEvent*) {
    ApplyLimitFormat();
    return 1;
}

bool CSummaryPassFailEditor::OnApply() {
    // The base class goes first because it can refuse the input; the test's texts are then left as
    // they were.
    if (!CMessageFormDlg::OnApply()) return false;
    m_test.aboveMaximumText = CStr::FromQString(m_above);
    m_test.belowMinimumText = CStr::FromQString(m_below);
    return true;
}

void AddPoreDimensionText(CMMBaseView& view, unsigned id) {
    // Each pair joins a value of the pore dimension unit to its word, so the order of the pairs
    // differs from that of the numbers without harm.
    const std::vector<CUnitText::SChoice> names = {
        {30, UiText(kTxtPassFailRadius)},
        {31, UiText(kTxtPassFailDiameter)},
        {29, UiText(kTxtPassFailWidth)},
    };
    view.AddField(new CUnitText(id, BJHPoreDim_T::Instance(), names, {}, {}));
}

bool EditSummaryPassFail(QWidget* parent, CSummaryPassFail& test, int index) {
    // Check boxes and the result choice write into the test while the dialog is open: Cancel
    // puts the whole test back as it was.
    const CSummaryPassFail before = test;
    // The dialog holds a reference to the test, not a copy, so the saved copy must be taken before
    // this line.
    CSummaryPassFailEditor dialog(parent, test, index);
    if (dialog.RunModal()) return true;
    test = before;
    return false;
}
