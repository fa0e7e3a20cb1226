// The report types that list rather than calculate: the validation page (which report types'
// plausibility checks passed, with the check tables of those that failed), the options page (the
// sample's settings as the sample's parts write them) and the sample log.
#pragma once

#include <array>
#include <memory>

#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

// The values are ids passed to Text(), so the enumerators may be reordered freely, but changing a
// value changes the words on the page.
enum EListingText : unsigned {
    kTxtValidationTitle = 7989,
    kTxtValidationName = 7991,
    kTxtValidationChecks = 1893,
    kTxtValidationFailed = 3108,
    kTxtValidationPassed = 1061,
    kTxtValidationNone = 8055,
    kTxtOptionsName = 6202,
    kTxtOptionsTitle = 3039,
    kTxtOptionsSampleInfo = 1821,
    kTxtOptionsTube = 6961,
    kTxtOptionsDegas = 8323,
    kTxtOptionsAnalysis = 1835,
    kTxtOptionsAdsorptive = 3240,
    kTxtOptionsTranspiration = 1898,
    kTxtOptionsTranspirationTable = 6972,
    kTxtOptionsTubeDiameter = 6715,
    kTxtOptionsMillimetres = 1455,
};

// Holds one on/off flag per report code and turns the chosen ones into a page of checks. The flags
// belong to this report, while the report types that carry out the checks are found through the
// first data set's report options.
class CValidationReportType : public sa::TReportType<CValidationReportType> {
public:
    static constexpr uint16_t kCode = kCodeValidation;
    static constexpr uint16_t kSubsetId = 330;
    static constexpr int kEditorTemplate = 5356;
    // Raise this whenever the layout written by WriteData changes, and add a branch to ReadData:
    // it refuses higher numbers and uses lower ones to pick the older layouts.
    static constexpr uint8_t kVersion = 3;
    // Covers codes 100 to 121, the highest code that can be validated. It sets both the array's
    // length and the record's, so a larger value makes current records unreadable unless the
    // version changes too.
    static constexpr size_t kFlags = 22;
    // The codes that can be validated, in the order the options list them.
    static const std::array<uint16_t, 16>& ValidatableCodes();
    // The name text of a code that can be validated; 0 for another code.
    static unsigned ValidatableNameId(uint16_t code);

    CValidationReportType();
    explicit CValidationReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"CValidationReportType"); }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCode; }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    // Comes to 45: the 44 bytes of flags that WriteData puts out, plus one byte that WriteData
    // does not write itself.
    uint32_t GetDataSize() const override { return 1 + 2 * kFlags; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // True when the code can be validated and its flag is set.
    bool IsValidatedCode(uint16_t code) const;
    // Lets code that knows only the base class ask about a check; codes that cannot be validated
    // answer false.
    bool IsValidationCheckOn(uint16_t code) const override { return IsValidatedCode(code); }
    bool DoPlotReport(GADList& dataSets, int count) override;
    // One output whatever the flags are: with none set, the page still appears and says so.
    int GetSelectedOutputCount() const override { return 1; }
    // Uses the name text, whereas the page heading uses the title text, a separate id.
    CStr GetDefaultTitle(int) const override { return sa::Text(kTxtValidationName); }
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;

    // Element k belongs to report code 100 + k.
    std::array<uint16_t, kFlags> flags{};
};

// Prints the settings of the first data set's sample by letting each sample part, and then each
// selected report type, write its own section. Its only stored state is whether the page is
// wanted.
class COptionsReportType : public sa::TReportType<COptionsReportType> {
public:
    static constexpr uint16_t kCode = kCodeOptions;
    static constexpr uint16_t kSubsetId = 305;
    // Versions 1 and 2 remain readable; they differ in what ReadData must skip before reaching the
    // flag.
    static constexpr uint8_t kVersion = 3;

    COptionsReportType();
    explicit COptionsReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"OptionsReportType"); }
    // There is nothing to edit beyond the selection itself, hence also the template id of 0.
    bool HasOptionsEditor() const override { return false; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return kCode; }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override { selected = 1; }
    // The two bytes of selected plus one that WriteData does not write.
    uint32_t GetDataSize() const override { return 3; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool DoPlotReport(GADList& dataSets, int count) override;
    // The selection decides the number of outputs; GenerateReport itself does not test it.
    int GetSelectedOutputCount() const override { return selected ? 1 : 0; }
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // Stored as a word but kept to 0 or 1: ReadData turns any other value into 1.
    uint16_t selected = 1;
};

// Prints the sample log as a three-column table of date, time and text. It derives from
// CReportType rather than the sa::TReportType template the other two use, since its title depends
// on an option flag and is worked out in GetTitle.
class CSmpLogReportType : public CReportType {
public:
    static constexpr uint16_t kCode = kCodeSampleLog;
    static constexpr uint16_t kSubsetId = 323;
    // Numbered separately from the other report types: here the old header was dropped with
    // version 2, not 3.
    static constexpr uint8_t kVersion = 2;

    CSmpLogReportType();
    explicit CSmpLogReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"SmpLogReportType"); }
    // The sample-log title: its own wording when option flag 8 is set.
    CStr GetTitle() const override;
    // Name and title are the same text here, so both change with option flag 8.
    CStr GetReportName() const override { return GetTitle(); }
    bool HasOptionsEditor() const override { return false; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    // Gives a new report with default settings under the given parent; the selection of this
    // object is not copied. The caller owns the result.
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override {
        return std::make_unique<CSmpLogReportType>(parent);
    }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override { selected = 1; }
    uint32_t GetDataSize() const override { return 3; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool DoPlotReport(GADList& dataSets, int count) override;
    // A deselected log counts as no output; a selected one counts as one even if the sample turns
    // out to have no log.
    int GetSelectedOutputCount() const override { return selected ? 1 : 0; }
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // Starts at 1, so the log is printed unless a record or the user's choice clears it.
    uint16_t selected = 1;
};
