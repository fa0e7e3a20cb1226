// The new-method wizard's rules: what the material and adsorptive choices offer, and how they
// fill a new method's degas table, analysis conditions and report selection. The pages (Qt
// forms) and the method document sit on top of this; the document side is reached through
// IMethodDocumentSide so that the rules are tested without files or windows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/conditions/analysis_cond.h"

// Adsorptive kind of the selected file: 0 nitrogen, 1 krypton, 2 other or none.
enum EAdsorptiveKind : int { kAdsorptiveN2 = 0, kAdsorptiveKr = 1, kAdsorptiveOther = 2 };

// Appends a segment ending at p; refused (false) when the last row already ends at p as the
// relative-pressure display shows it. The start is the last row's end (0 for the first row).
bool AddPressurePoint(CPressureTable& table, double p, double step, double dose, uint16_t interval);
// The targets of conditions nobody has set up yet: the wizard's surface-area table for a common
// material with nitrogen (0.05 to 0.30 in steps of 0.05), so that new conditions can run at once.
// Only an empty table is filled; false when the table already held rows.
bool GiveDefaultTargets(CPressureTable& table);
// Appends a heating step: soak temperature cut to whole degrees, ramp rate, soak time in minutes.
bool AddDegasStep(CDegasTable& table, double soakTemp, double rampRate, uint16_t soakMinutes);

// What the new method's report options are to hold: the reports to select with their options
// reset, in order (the summary 100 first with all its items off, then the isotherm 102, then each
// chosen report, whose summary items are switched on), and the options that differ by material.
struct SMethodReportPlan {
    std::vector<uint16_t> reports;
    // t-plot (105): the carbon-black thickness equation (2) over 4.5 to 6.5.
    bool carbonBlackThickness = false;
    double thicknessLow = 4.5, thicknessHigh = 6.5;
    // Horvath-Kawazoe (108): the geometry word and the physical-parameter set (used when the
    // table has that many sets).
    uint16_t hkGeometry = 1;
    int hkParameterSet = 1;
    // DFT pore size (118): the first model whose name holds this text; none keeps the reset one.
    const char* dftModelName = "Tarazona";
    // BJH adsorption (106) and desorption (107): a reset BJH report selects no output, so a
    // chosen branch would give no page at all. Each chosen branch reports its table, its
    // cumulative and dV/dlog(D) pore-volume plots (plots 1 and 3 of a reset report) and its
    // summary values: [0] the table, [1]-[6] the plots, [7] the summary.
    std::array<uint16_t, 8> bjhOutputs{1, 1, 0, 1, 0, 0, 0, 1};
};

class CCoordSubset;
// The report library fills a method's report options from the plan (registered at start-up).
// Without one the method keeps the default report options.
using MethodReportSetup =
    std::function<bool(CCoordSubset& reportOptions, const SMethodReportPlan&)>;
void RegisterMethodReportSetup(MethodReportSetup setup);

// What the wizard asks of the method document and the files around it.
class IMethodDocumentSide {
public:
    virtual ~IMethodDocumentSide() = default;
    // A new ".MTH" file name in the method folder; false when there is none.
    virtual bool ChooseNewMethodFile() = 0;
    // Creates and opens the method document for that file; false when it cannot.
    virtual bool CreateMethod() = 0;
    // Fills the created method from the wizard (degas table, conditions, reports); false on
    // failure.
    virtual bool FillMethod(const class CGasMethodWizardModel& wizard) = 0;
    // Writes the filled method to its file; false when it cannot.
    virtual bool SaveMethod() = 0;
    // Opens the saved method in its editor marked as new; false when it cannot.
    virtual bool OpenMethodEditor() = 0;
    // Deletes a method document that was created but could not be completed, with its file.
    virtual void DiscardMethod() = 0;
    // Lets go of the saved method's document; its file stays.
    virtual void ReleaseMethod() = 0;
    virtual void AdvanceSampleIdSequence() = 0;
    // Warning 1397 naming the method file.
    virtual void WarnCannotCreate() = 0;
    // Warning 8294: no result chosen.
    virtual void WarnNoResult() = 0;
};

class CGasMethodWizardModel {
public:
    static constexpr int kMaterialCount = 7;
    static constexpr int kNoMaterial = 7;
    static constexpr int kChoiceCount = 6;

    // Selecting a material sets the soak temperature (190 for 3, 40 for 6, else 300).
    void SelectMaterial(int material);
    void SetAdsorptiveKind(int kind);
    int GetMaterialIndex() const { return m_material; }
    int GetAdsorptiveKind() const { return m_kind; }
    int Morphology = 0;
    double SoakTemperature = 300.0;

    // The result choices the material offers with the current adsorptive, in list order.
    std::vector<int> OfferedChoices() const;
    // Checks survive a choice leaving the list and coming back.
    void SetChoiceChecked(int n, bool on) { m_checked[static_cast<size_t>(n)] = on; }
    // The check a choice keeps whether or not the material offers it now.
    bool IsChoiceChecked(int n) const {
        return n >= 0 && n < kChoiceCount && m_checked[static_cast<size_t>(n)];
    }
    bool IsResultChecked(int n) const;

    bool Validate(IMethodDocumentSide& side) const;
    // Creates the method; the sample-ID sequence moves on only when the method exists, is filled
    // and saved. A failure before the method is saved is reported as failure (the wizard stays
    // open); a saved method whose editor cannot open is kept, said, and the wizard closes.
    bool Finish(IMethodDocumentSide& side) const;

    void SetupDegasConditions(CDegasTable& table) const;
    void SetupAnalysisConditions(CGasAdsAnalysisCond& cond) const;
    // Report codes to select in the new method, in order.
    std::vector<uint16_t> ReportSelection() const;
    SMethodReportPlan ReportPlan() const;
    // Materials whose sample information gets a density of its own.
    static constexpr int kCarbonBlack = 4;
    static constexpr double kCarbonBlackDensity = 1.9;

private:
    int m_material = kNoMaterial;
    int m_kind = kAdsorptiveN2;
    std::array<bool, kChoiceCount> m_checked{true, true, true, true, true, true};
};

class CGasAdsSample;
class CFileManager;

// The wizard's document side over real files: a new ".MTH" in a folder, made as a method
// document (subset 338) on the file manager, its analysis conditions filled from the wizard,
// saved and handed to the opener (the program opens it in its editor as a new record).
class CMethodFileSide : public IMethodDocumentSide {
public:
    CMethodFileSide(CFileManager& manager, CStr folder);
    ~CMethodFileSide() override;

    bool ChooseNewMethodFile() override;
    bool CreateMethod() override;
    bool FillMethod(const CGasMethodWizardModel& wizard) override;
    bool SaveMethod() override;
    bool OpenMethodEditor() override;
    void DiscardMethod() override;
    void ReleaseMethod() override;
    void AdvanceSampleIdSequence() override;
    void WarnCannotCreate() override;
    void WarnNoResult() override;

    // Opens a saved method in its editor; false when it cannot (the saved file is then kept).
    std::function<bool(CGasAdsSample&)> openInEditor;
    // Moves the program's sample-ID sequence on.
    std::function<void()> advanceSampleId;
    // The adsorptive files the method takes: the analysis adsorptive chosen in the wizard and
    // the nitrogen file for the backfill gases and the saturation pressure. Empty: the
    // conditions keep their own.
    CFileSpec analysisAdsorptive;
    CFileSpec nitrogen;

    const CFileSpec& GetMethodFile() const { return m_file; }
    CGasAdsSample* GetMethod() const { return m_method.get(); }

private:
    CFileManager& m_manager;
    CStr m_folder;
    CFileSpec m_file;
    std::unique_ptr<CGasAdsSample> m_method;
};
