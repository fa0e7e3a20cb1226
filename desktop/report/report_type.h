// The interface of everything that produces report output, the report-type base that identifies
// a report type, and the generation base the report generator drives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/formatter.h"
#include "desktop/records/coord_subset.h"
#include "desktop/report/pressure_range.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_results.h"

class GADList;
class CParamXmlDoc;
class CPressureTable;
class CLegacyRecord;
class CReportType;
class QWidget;
struct zEvent;
class CContainer;
class CExportOptions;
class GAD;

// The report-pressures dialog, which lives in the report-dialog library above the model: it is
// registered there at start-up. The dialog edits the range (and with a table and its switch, the
// BET form with the interpolation table) of the report type of `code`; true when accepted.
struct SPressuresDialogRequest {
    QWidget* parent;
    GAD* dataSet;  // may be null: the point grid is then disabled
    uint16_t code;
    CStr title;
    CPressureRange& range;
    CPressureTable* table;
    int16_t* useTable;
};
using PressuresDialogRunner = std::function<bool(const SPressuresDialogRequest&)>;
void RegisterPressuresDialog(PressuresDialogRunner runner);

// Report type codes (100-125) and what they name.
enum EReportCode : uint16_t {
    kCodeSummary = 100,
    kCodeOptions = 101,
    kCodeIsotherm = 102,
    kCodeBet = 103,
    kCodeBjhAdsorption = 106,
    kCodeBjhDesorption = 107,
    kCodeHorvathKawazoe = 108,
    kCodeDubinin = 109,
    kCodeReferenceIsotherm = 111,
    kCodeSampleLog = 112,
    kCodeDhAdsorption = 120,
    kCodeDhDesorption = 121,
    kCodeValidation = 122,
    kCodeFirst = 100,
    kCodeLast = 125,
};

// Page title and report-id text of a report code; 0 when the code has none.
unsigned GetDefaultTitleId(uint16_t code, bool optionFlag8 = false);
unsigned GetReportIdTextId(uint16_t code);

class CReport {
public:
    virtual ~CReport() = default;

    virtual CStr GetClassName() const = 0;
    virtual CStr GetTitle() const = 0;
    virtual bool HasOptionsEditor() const = 0;
    virtual int GetSelectedOutputCount() const = 0;
    virtual CStr GetReportName() const { return CStr(); }
    virtual int GetInteractiveGraphCount() const { return 0; }
    virtual void GetResultValues(SReportResults&, int) const {}

    bool AddError(const CStr& text);
    bool AddErrorRes(unsigned id);
    bool AddMemoryError();
    bool AddNoDataError();
    // The error table of a report whose calculation failed: never blank.
    CReportTableData* DoError(CReportTypeData& section, CReportModel& model,
                              CReportDataItemBase* after);

    uint8_t interactive = 0;
    uint8_t collectErrors = 1;
    std::vector<CStr> errors;
};

// The option flags of the installation that decide which report types are offered.
class CReportOptionFlags {
public:
    static bool IsSet(unsigned index);
    static void Set(unsigned index, bool on);
};

// A report type is also a part of the sample file: a child of the sample's report options whose
// own options are one subset of the same file, keyed by its subset id.
class CReportTypeBase : public CCoordSubset, public CReport {
public:
    // A report type on no file (catalogues, tests).
    explicit CReportTypeBase(unsigned requiredOption = 0)
        : CCoordSubset(nullptr), m_requiredOption(requiredOption) {}
    // A report type as a part of the report options (or another parent subset).
    CReportTypeBase(CCoordSubset* parent, unsigned requiredOption)
        : CCoordSubset(parent), m_requiredOption(requiredOption) {}

    bool HasOptionsEditor() const override { return true; }
    virtual int GetEditorTemplateId() const = 0;
    virtual uint16_t GetReportTypeCode() const = 0;
    CStr GetReportName() const override = 0;
    virtual bool IsCalculationReport() const { return false; }
    // A new report type of the same kind as a part of the parent (none: on no file).
    virtual std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const = 0;
    virtual void WriteOptionsXml(CParamXmlDoc&) const {}
    // The options in a sample's XML export, where the sample's adsorptive is known (the report
    // types with per-adsorptive values write those of that adsorptive).
    virtual void WriteSampleOptionsXml(CParamXmlDoc& doc, const CStr& /*adsorptive*/) const {
        WriteOptionsXml(doc);
    }

    // The subset that holds the report type's own options in the report options' file; 0 when
    // it keeps none. Its record is the CDataContainer side below: a report type without options
    // stores nothing.
    uint16_t GetSubsetId() const override { return 0; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 0; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }

    // Its section of the options report, after the given item; returns the last item it added.
    virtual CReportDataItemBase* AddOptionsSection(CReportTypeData&, CReportModel&,
                                                   const CExportOptions&,
                                                   CReportDataItemBase* after) {
        return after;
    }
    // Opens its options page in the container; false when it has none. By default the page is
    // the one the editors' library registered for the report code.
    virtual bool OpenOptionsEditor(CContainer& container);
    // Whether OpenOptionsEditor has a page to open: an Edit button stays disabled without one.
    virtual bool CanOpenOptionsEditor() const;

    bool IsAvailable() const { return CReportOptionFlags::IsSet(m_requiredOption); }
    unsigned GetRequiredOption() const { return m_requiredOption; }

    // Joins the hub of its parent's open file under its own subset id, without reading: the
    // window that edits a sample then hands the options it shows to a second reader of the
    // file (a report made before Save), as the sample's other parts do.
    void AttachToParentFile() {
        if (GetSubsetId() != 0 && GetParent() && GetRootFile()) Attach();
    }

private:
    unsigned m_requiredOption;
};

// The editors' library lives above the report types: it registers at start-up how a report
// type's options page is opened (none: no report type has a page by default).
using ReportOptionsPageOpener = std::function<bool(CReportTypeBase&, CContainer&)>;
void SetReportOptionsPageOpener(ReportOptionsPageOpener opener);
// And whether it has a page for a report code.
using ReportOptionsPageQuery = std::function<bool(uint16_t code)>;
void SetReportOptionsPageQuery(ReportOptionsPageQuery query);

// Takes a report type's options from the report settings of a sample file of an earlier program.
// One converter serves one conversion: made by the report type, called once, then destroyed.
// The old blocks are only read; a converter with nothing to take from a layout does nothing.
struct SMethodReportPlan;
class COldReportConverter {
public:
    explicit COldReportConverter(CReportType* report) : m_report(report) {}
    virtual ~COldReportConverter() = default;
    COldReportConverter(const COldReportConverter&) = delete;
    COldReportConverter& operator=(const COldReportConverter&) = delete;

    // The whole fixed record of an old ".MGD" file.
    virtual void ConvertLayout1(CStr& messages, const CLegacyRecord& record) = 0;
    // The report-settings block of an "SM" file, and the adsorptive already imported.
    virtual void ConvertLayout2(CStr& messages, const CLegacyRecord& block,
                                const CStr& adsorptive) = 0;
    // The report-settings block of an "SI" or "SK" file.
    virtual void ConvertLayout3(CStr& messages, const CLegacyRecord& block,
                                const CStr& adsorptive) = 0;

protected:
    CReportType* m_report;
};

struct SCurveStyle {
    int32_t color;  // 0x00BBGGRR
    uint8_t marker;
};

class CReportType : public CReportTypeBase {
public:
    explicit CReportType(unsigned requiredOption = 0) : CReportTypeBase(requiredOption) {}
    CReportType(CCoordSubset* parent, unsigned requiredOption)
        : CReportTypeBase(parent, requiredOption) {}

    virtual CReportDataItemBase* GenerateReport(int output, CReportModel& model,
                                                CReportTypeData& section, GADList& dataSets,
                                                CReportDataItemBase* after);
    virtual int GetDataSetCount(const GADList& dataSets) const;
    virtual bool IsAnyGraphSelected() const { return false; }
    virtual CStr GetDefaultTitle(int output) const;
    virtual void EnableOverlays(bool on) { overlaysEnabled = on ? 1 : 0; }
    virtual void EnableImportedData(bool on) { importedDataEnabled = on ? 1 : 0; }
    virtual bool SupportsValidation() const { return false; }
    virtual void SetSummaryFlag(bool) {}
    // The summary report's items from the summary marks of the other report types (the first
    // layout of the report options stored only those marks).
    virtual void TakeItemsFromReportFlags() {}
    // The sample's adsorptive as its analysis starts (report types keeping per-adsorptive
    // values adapt to it).
    virtual void ApplyAdsorptive(const CStr& /*adsorptive*/) {}
    // A new method's plan sets the options that differ by material (t-plot thickness, pore
    // geometry, DFT model); the report types without such options ignore it.
    virtual void TakeMethodPlan(const SMethodReportPlan&) {}
    // The converter of this report type's options in the old layouts; none by default.
    virtual std::unique_ptr<COldReportConverter> CreateOldConverter() { return nullptr; }
    // Settings taken from the record of an older instrument family (a foreign ".HIsh" file):
    // the report options hand it to the isotherm and Langmuir report types, which override this;
    // the others take nothing from it.
    virtual void ImportOldIsothermSettings(const CLegacyRecord& /*record*/) {}
    virtual bool DoPlotReport(GADList& dataSets, int count) = 0;
    // Opens the interactive graph editor with that index on the shared data sets; the context
    // is the caller's, passed through. None by default: our share of the data sets is released
    // and the answer is false.
    virtual bool OpenInteractiveEditor(QWidget* parent, void* context,
                                       std::shared_ptr<GADList> dataSets, int index);

    // The report-pressures dialog of a range (and, with an interpolation table, of the BET
    // variant with its use-table switch) as a button's handler: an event of value 0 does
    // nothing. Cancel puts range, table and switch back; OK writes the point exclusions of this
    // report into the sample and sets the event's param to 1. Returns the event's value.
    int EditPressures(zEvent* event, CPressureRange& range, CPressureTable* table = nullptr,
                      int16_t* useTable = nullptr, QWidget* parent = nullptr);
    int EditOwnPressures(zEvent* event, CPressureTable* table = nullptr,
                         int16_t* useTable = nullptr, QWidget* parent = nullptr) {
        return EditPressures(event, pressureRange, table, useTable, parent);
    }

    CReportDataItemBase* AddNotGeneratedNotice(GADList& dataSets, CReportTypeData& section,
                                               CReportDataItemBase* after);
    // The validation report's check of this report: its table on the validation page (none by
    // default), whether it can check this report, and the calculation with its checks (true when
    // a check fails; nothing to check by default).
    virtual CReportDataItemBase* AddValidationTable(CReportTypeData&, CReportModel&, GADList&,
                                                    CReportDataItemBase* after) {
        return after;
    }
    virtual bool CalculateAndCheck(GADList&) { return false; }
    // Answered by the validation report type: whether its check of the report code is on.
    virtual bool IsValidationCheckOn(uint16_t /*code*/) const { return false; }
    // The sample's report options offer and select this report and the validation report, and
    // the validation report checks this one.
    bool IsValidationOn(const GADList& dataSets) const;
    // The heading above a report whose validation checks failed; returns the given item when
    // validation is off or every check passed.
    CReportDataItemBase* AddWarningsHeading(GADList& dataSets, CReportTypeData& section,
                                            CReportDataItemBase* after);
    // A table column's number format from a value format: width, then by notation fixed,
    // scientific, general or automatic; another notation changes only the width.
    static void ApplyColumnFormat(STableColumnInfo& entry, const SNumberFormat& format);
    // Two new columns and a curve on them, styled by its index in the palette; with a fit line
    // when asked, and with link mode not 0 a second curve linked to it. Returns the first curve.
    CRSGraphCurveData* AddStyledCurve(CReportGraphData& graph, CReportModel& model,
                                      const CStr& title, int32_t xAxis, int32_t yAxis, int index,
                                      int linkMode, bool fitLine, int baseIndex);
    static int32_t GetCurveColor(int index);
    // Low byte the marker (index mod 9), high byte index div 2304.
    static uint16_t GetCurveMarker(uint16_t index);
    // The colour with its saturation scaled by the factor.
    static int32_t LightColor(int32_t color, double factor);

    CPressureRange pressureRange;
    uint8_t overlaysEnabled = 1;
    uint8_t importedDataEnabled = 1;
};

enum EReportTypeMessage : unsigned {
    kMsgBaseReportTitle = 6461,
    kMsgLinkedCurveTitle = 5062,
    kMsgValidationWarnings = 8054,
};
