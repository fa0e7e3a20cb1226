#include "desktop/conditions/free_space_editor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "desktop/conditions/form_controls.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Hours.
constexpr double kEvacTimeMax = 999.99;
// Seconds.
constexpr double kOutgasMin = 60, kOutgasMax = 99999;
// cm3.
constexpr double kVolumeMax = 9999;

void RegisterFreeSpaceTemplate(int templateId, bool type1, bool plain = false) {
    SDlgTemplate t;
    t.templateId = templateId;
    t.caption = "Free space";
    // Each button names the type it selects (the button's position is the type): type 3 is the
    // quasi-equilibrium free space, type 4 the free space calculated from the sample tube.
    // This analyzer measures no quasi-equilibrium reference data: its button says what a run of
    // that type is reduced with, where the analyst chooses it.
    static const char* const kTypes[] = {
        "Measured", "Measured, type 1", "Entered",
        "Quasi-equilibrium (no reference data here: the entered free space is used)", "Calculated"};
    for (int i = 0; i < 5; ++i)
        t.items.push_back(
            {static_cast<int>(kCtlFreeSpaceTypeFirst) + i, ECtlKind::Radio, 0, kTypes[i], i, 0, 2});
    int row = 5;
    // The plain form's analyzer measures the free space after the one evacuation it is sent
    // (the preparation's) and runs no outgas test: the form has no settings of its own for the
    // measured free space, as its report has none.
    if (!plain) {
        t.items.push_back(
            {kCtlMeasuredSwitch, ECtlKind::Check, 0, "Measure the free space", row++, 0, 2});
        t.items.push_back({11537, ECtlKind::Static, 0, "Evacuation time (h)", row, 0});
        t.items.push_back({kCtlFreeSpaceEvacTime, ECtlKind::Edit, 0, "", row++, 1});
        t.items.push_back({kCtlOutgasSwitch, ECtlKind::Check, 0, "Outgas test", row++, 0, 2});
        t.items.push_back({11542, ECtlKind::Static, 0, "Outgas duration (s)", row, 0});
        t.items.push_back({kCtlOutgasDuration, ECtlKind::Edit, 0, "", row++, 1});
    }
    if (plain) {
        // A number of its own, no volume: no unit beside it.
        t.items.push_back(
            {kCtlEnteredAnalysisLabel, ECtlKind::Static, 0, "Analysis free space", row, 0});
        t.items.push_back({kCtlEnteredAnalysis, ECtlKind::Edit, 0, "", row, 1});
        t.items.push_back({kCtlEnteredAnalysisUnits, ECtlKind::Static, 0, "", row++, 2});
    } else {
        t.items.push_back({11530, ECtlKind::Static, 0, "Ambient free space (cm3)", row, 0});
        t.items.push_back({kCtlEnteredAmbient, ECtlKind::Edit, 0, "", row++, 1});
        t.items.push_back(
            {kCtlEnteredAnalysisLabel, ECtlKind::Static, 0, "Analysis free space (cm3)", row, 0});
        t.items.push_back({kCtlEnteredAnalysis, ECtlKind::Edit, 0, "", row++, 1});
    }
    if (type1) {
        t.items.push_back({12516, ECtlKind::Static, 0, "Type 1 evacuation time (h)", row, 0});
        t.items.push_back({kCtlType1EvacTime, ECtlKind::Edit, 0, "", row++, 1});
        t.items.push_back({12519, ECtlKind::Static, 0, "Type 1 ambient (cm3)", row, 0});
        t.items.push_back({kCtlType1Ambient, ECtlKind::Edit, 0, "", row++, 1});
        t.items.push_back({12522, ECtlKind::Static, 0, "Type 1 analysis (cm3)", row, 0});
        t.items.push_back({kCtlType1Analysis, ECtlKind::Edit, 0, "", row++, 1});
    }
    RegisterDialogTemplate(t);
}

// A switch of the measured free space: greyed under another type it shows unticked, as it is
// not carried out then, and it stores nothing; the record keeps its value for when the measured
// type is chosen again.
class CMeasuredTypeCheck : public CMMCheckField {
public:
    CMeasuredTypeCheck(unsigned id, uint16_t* value, const uint16_t& type)
        : CMMCheckField(id, reinterpret_cast<int16_t*>(value)), m_value(*value), m_type(type) {}
    bool Commit() override { return m_type != 0 || CMMCheckField::Commit(); }
    void Refresh() override {
        CMMCheckField::Refresh();
        ShowForType();
    }
    void ShowForType() {
        auto* b = qobject_cast<QAbstractButton*>(GetControl());
        if (!b) return;
        const QSignalBlocker quiet(b);
        b->setChecked(m_type == 0 && m_value != 0);
    }

private:
    const uint16_t& m_value;
    const uint16_t& m_type;
};

}  // namespace

void RegisterFreeSpaceTemplates() {
    RegisterFreeSpaceTemplate(kFreeSpaceTemplate, false);
    RegisterFreeSpaceTemplate(kFreeSpaceType1Template, true);
    RegisterFreeSpaceTemplate(kFreeSpacePlainTemplate, false, true);
}

CGasAdsFreespaceEditor::CGasAdsFreespaceEditor(unsigned templateId, CContainer* container,
                                               CGasAdsFreespace& record, Hub* hub,
                                               const QString& filePath, bool option7178)
    : CMMIEditor(templateId, container, &record, hub, filePath), m_freeSpace(record) {
    const bool plain = templateId == kFreeSpacePlainTemplate;
    // A volume stored before the number took its place is no number of the plain range.
    if (plain && !(std::fabs(m_freeSpace.EnteredAnalysis) <= kPlainLimit))
        m_freeSpace.EnteredAnalysis = 0;
    PushSnapshot();
    const unsigned short mask = option7178 ? 5 : 7;
    auto* type =
        new CMMRadioField(kCtlFreeSpaceTypeFirst, kCtlFreeSpaceTypeLast, &m_freeSpace.Type);
    AddField(type);
    RegisterLockField(type, mask);
    auto addNumber = [&](unsigned id, double* value, double min, double max,
                         int decimals) -> CMMField* {
        auto* f =
            new CMMNumericEditField<double>(id, value, 0, 0, FixedFormat(9, decimals), min, max);
        AddField(f);
        RegisterLockField(f, mask);
        return f;
    };
    const unsigned entered = kCtlFreeSpaceTypeFirst + 2;
    if (plain) {
        type->EnableWhenSelected(addNumber(kCtlEnteredAnalysis, &m_freeSpace.EnteredAnalysis,
                                           -kPlainLimit, kPlainLimit, 4),
                                 entered);
    } else {
        type->EnableWhenSelected(
            addNumber(kCtlEnteredAmbient, &m_freeSpace.EnteredAmbient, 0, kVolumeMax, 4), entered);
        type->EnableWhenSelected(
            addNumber(kCtlEnteredAnalysis, &m_freeSpace.EnteredAnalysis, 0, kVolumeMax, 4),
            entered);
    }
    // The settings of the measured free space, where the form has them: the switches are
    // stored as unsigned words; a check box uses the same bits signed.
    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(templateId));
    CMeasuredTypeCheck* measured = nullptr;
    if (FormHasControl(form, kCtlMeasuredSwitch)) {
        measured = new CMeasuredTypeCheck(kCtlMeasuredSwitch, &m_freeSpace.MeasuredSwitch,
                                          m_freeSpace.Type);
        AddField(measured);
        RegisterLockField(measured, mask);
        type->EnableWhenSelected(measured, kCtlFreeSpaceTypeFirst);
        type->EnableWhenSelected(
            addNumber(kCtlFreeSpaceEvacTime, &m_freeSpace.EvacuationTime, 0, kEvacTimeMax, 2),
            kCtlFreeSpaceTypeFirst);
    }
    CMeasuredTypeCheck* outgas = nullptr;
    if (FormHasControl(form, kCtlOutgasSwitch)) {
        outgas =
            new CMeasuredTypeCheck(kCtlOutgasSwitch, &m_freeSpace.OutgasTest, m_freeSpace.Type);
        AddField(outgas);
        RegisterLockField(outgas, mask);
        type->EnableWhenSelected(outgas, kCtlFreeSpaceTypeFirst);
        outgas->EnableWhenChecked(
            addNumber(kCtlOutgasDuration, &m_freeSpace.OutgasDuration, kOutgasMin, kOutgasMax, 0));
    }
    if (templateId == kFreeSpaceType1Template) {
        const unsigned type1 = kCtlFreeSpaceTypeFirst + 1;
        type->EnableWhenSelected(
            addNumber(kCtlType1EvacTime, &m_freeSpace.Type1EvacuationTime, 0, kEvacTimeMax, 2),
            type1);
        type->EnableWhenSelected(
            addNumber(kCtlType1Ambient, &m_freeSpace.Type1Ambient, 0, kVolumeMax, 4), type1);
        type->EnableWhenSelected(
            addNumber(kCtlType1Analysis, &m_freeSpace.Type1Analysis, 0, kVolumeMax, 4), type1);
    }
    type->Subscribe(kEvClicked, this, [measured, outgas](zEvent*) {
        if (measured) measured->ShowForType();
        if (outgas) outgas->ShowForType();
        return 0;
    });
    FinishConstruction();
    // Asking the file for its lock state as the page finishes enables every value the state
    // leaves unlocked: each value then follows its type (the outgas duration its switch) again,
    // as it does on every later choice.
    type->Refresh();
    if (outgas) {
        outgas->Refresh();
        outgas->ShowForType();
    }
    if (measured) measured->ShowForType();
    // The status line tells a value's range and names its field; the window, narrow for its
    // controls, is made wide enough to show the longest of these whole.
    if (QWidget* wnd = GetWnd()) {
        const QFontMetrics status(QApplication::font("QStatusBar"));
        int widest = 0;
        for (int i = 0; i < FieldCount(); ++i)
            widest = std::max(widest, status.horizontalAdvance(FieldAt(i)->GetMessage()));
        // The status bar keeps 6 pixels before a message and 12 after it.
        wnd->setProperty("minimumContentWidth", widest + 18);
    }
}

CGasAdsFreespaceEditor::~CGasAdsFreespaceEditor() {
    DestroyParts();
}
