// A sample's report options: which report types are selected and in which order, the header's
// title and logo, whether the isotherm is smoothed first, the overlay samples, and the report
// type objects whose own options travel in the same file (each as a subset of its own).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/records/coord_subset.h"
#include "desktop/report/overlay_list.h"
#include "desktop/report/report_type.h"
#include "desktop/sample/report_list.h"

class CExportOptions;
class CImportedPoreDataSetList;
class CLegacyRecord;
class COptionTableBuilder;

QVX_DECLARE_VALUE_CLASS(DBitmapHeight, double)
QVX_DECLARE_VALUE_CLASS(DBitmapWidth, double)
QVX_DECLARE_VALUE_CLASS(DDoseAmount, double)
QVX_DECLARE_VALUE_CLASS(DTemperature, double)
QVX_DECLARE_VALUE_CLASS(DGeneric1, double)

// The report type objects offered by a set of options. The sample's code list is its base, so
// the tables that index report types by code (exclusion flags, pressure tables) take it as it is;
// the codes are those of the held report types.
class CReportTypeList : public CReportListBase {
public:
    CReportTypeList() = default;
    CReportTypeList(const CReportTypeList&) = delete;
    CReportTypeList& operator=(const CReportTypeList&) = delete;
    ~CReportTypeList() override;

    int GetCount() const override { return static_cast<int>(m_types.size()); }
    uint16_t GetAt(int i) const override;
    int IndexOfCode(uint16_t code) const override;

    // Null past the end.
    CReportTypeBase* GetTypeAt(int i) const;
    void Add(CReportTypeBase* type);
    void RemoveAt(int i);
    void RemoveAll();
    CReportTypeBase* FindByCode(uint16_t code) const;
    // An owning list deletes what it removes and what it holds when it goes.
    void SetOwnsItems(bool owns) { m_owns = owns; }
    bool OwnsItems() const { return m_owns; }
    // A new list that does not own: the same report types, null entries left out.
    std::unique_ptr<CReportTypeList> Clone() const;
    // Empties the list, makes it owning and fills it with a new instance of every catalogue
    // entry, in order, each a part of the parent (the report options that hold the list).
    void CreateFromCatalogue(const std::vector<const CReportTypeBase*>& catalogue,
                             CCoordSubset* parent = nullptr);

private:
    std::vector<CReportTypeBase*> m_types;
    bool m_owns = false;
};

class CReportOptionsBase : public CCoordSubset {
public:
    static constexpr int kMaxSelected = 30;
    static constexpr int kOverlayCount = OverlayList::kEntries;
    static constexpr uint16_t kSubVersion = 3;
    static constexpr uint16_t kSubsetId = 304;
    // The family's feature option that offers the thermal transpiration correction.
    static constexpr int32_t kOptionThermalTranspiration = 7183;
    static constexpr const char16_t* kDefaultLogoFile = u"qvxlogo.emf";
    // The attributes of a report-options file (".RPO").
    static constexpr const char16_t* kRecordType = u"ROpts";
    static constexpr const char16_t* kFormatVersion = u"V01.00";
    // The warning that names a report type whose stored options could not be read.
    static constexpr unsigned kTxtReportOptionsUnread = 1560;

    // Stand-alone options (no file): what a report run is given in tests and previews.
    CReportOptionsBase();
    explicit CReportOptionsBase(CCoordSubset* parent);
    CReportOptionsBase(Hub* hub, SOnHub);
    ~CReportOptionsBase() override;
    // Registers the reflected description of the record's members (once per process).
    static void RegisterDescription();

    uint16_t GetSubsetId() const override { return kSubsetId; }
    // The stored form is always the newest; a record of a lower version would read it with the
    // oldest field forms.
    uint8_t GetVersion() const override { return 4; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint16_t LoadFromFile(CSubsetFile* file) override;
    // Each report type's own options from its subset of the file (its defaults when the file
    // holds none); 0 when one cannot be read.
    uint16_t LoadReportTypeOptions(CSubsetFile* file);
    // While one lives, report types read as above take the options a window that edits the same
    // file holds, unsaved changes included (a report asked for from a sample's window before
    // Save); otherwise they read the file, which an analysis may have changed since the window
    // read it.
    class CTakeOpenWindowsScope {
    public:
        explicit CTakeOpenWindowsScope(bool on);
        ~CTakeOpenWindowsScope();
        CTakeOpenWindowsScope(const CTakeOpenWindowsScope&) = delete;
        CTakeOpenWindowsScope& operator=(const CTakeOpenWindowsScope&) = delete;

    private:
        bool m_before;
    };
    uint16_t SaveToFile(CSubsetFile* file) override;
    // Reads an options file chosen by the user into these options (mode 3). A file that cannot
    // be read, or one of whose report types fails, leaves the options and every report type's
    // own options as they were; false then.
    bool OpenChosenFile(const CFileSpec& fileSpec);
    CStr GetDescription() const override { return m_description; }
    void SetDescription(const CStr& text) override { m_description = text; }

    // The sample's adsorptive as its analysis starts: every report type adapts to it.
    void ApplyAdsorptive(const CStr& adsorptive);
    // The thermal transpiration switch and the tube's inside diameter (mm) that an editor binds;
    // none in options that keep none.
    virtual uint16_t* GetTranspirationSwitch() { return nullptr; }
    virtual double* GetTubeDiameterValue() { return nullptr; }

    // Hooks of the derived records: old options converted after reading a base part older than
    // sub-version 2, and the derived record's own rows of the options table.
    virtual void ConvertOldOptions() {}
    virtual void AddOptionRows(COptionTableBuilder&) {}

    // The report settings of a sample file of an earlier program: the selection from the old
    // record's flags, then every report type of the list, selected or not, takes over its own
    // settings through its converter. Layout 1 is the whole ".MGD" record; layouts 2 ("SM") and
    // 3 ("SI", "SK") the record's report-settings block with the old report title and the
    // adsorptive already imported. False, changing nothing, when the record is too short to
    // hold what is read from it.
    static constexpr size_t kOldLayout1Size = 19604;
    static constexpr size_t kOldLayout2Size = 91;
    static constexpr size_t kOldLayout3Size = 72;
    bool ImportOldLayout1(CStr& messages, const CLegacyRecord& record);
    bool ImportOldLayout2(CStr& messages, const CStr& title, const CLegacyRecord& block,
                          const CStr& adsorptive);
    bool ImportOldLayout3(CStr& messages, const CStr& title, const CLegacyRecord& block,
                          const CStr& adsorptive);
    // A foreign instrument's file: the isotherm report is selected and takes its defaults from
    // the record, the BET report is selected when the record's relative-pressure byte is set,
    // and the Langmuir report is selected and takes its range from the record. No converter
    // runs.
    static constexpr size_t kOldFamilyRelativeAt = 472;
    // The highest pressure of the file's isotherm (mmHg), a little-endian double.
    static constexpr size_t kOldFamilyHighestPressureAt = 480;
    void ImportOldIsothermSettings(const CLegacyRecord& record);
    // The thermal transpiration switch and tube diameter of an "SM" block, for the records that
    // keep them; these options do not.
    virtual void ImportOldTranspiration(bool, double) {}

    // The pore distributions imported for comparison, kept with a sample's options; none in
    // options that keep none.
    virtual CImportedPoreDataSetList* GetImportedPoreDataSets() { return nullptr; }
    virtual const CImportedPoreDataSetList* GetImportedPoreDataSets() const { return nullptr; }

    // Selection.
    void SelectReport(uint16_t code);
    void DeselectReport(uint16_t code);
    void ClearSelection();
    bool IsSelected(uint16_t code) const;
    bool IsSelectedAt(int index) const;
    // The n-th selected report type in report-list order (not selection order); null past them.
    CReportTypeBase* GetSelectedReport(int n) const;
    // The same, as a report type the generator can run; null when it is not one.
    CReportType* GetSelectedReportType(int n) const;
    // Selected report types that are also available.
    int CountSelectedReports() const;
    uint16_t GetSelectedCount() const { return m_selectedCount; }
    uint16_t GetSelectedCode(int i) const;

    // Adds an owned report type to the list and selects it when asked (building a set of options
    // in code: the generator's tests and the default options).
    CReportType* AddReportType(std::unique_ptr<CReportType> type, bool selected);
    CReportType* FindReportType(uint16_t code) const;
    int IndexOfCode(uint16_t code) const { return m_reportList.IndexOfCode(code); }

    CReportTypeList& GetReportList() { return m_reportList; }
    const CReportTypeList& GetReportList() const { return m_reportList; }
    OverlayList& GetOverlayList() { return m_overlays; }
    const OverlayList& GetOverlayList() const { return m_overlays; }
    CStr GetOverlayFile(int i) const;
    void SetOverlayFile(int i, const CStr& path);

    const CStr& GetHeaderTitle() const { return m_headerTitle; }
    void SetHeaderTitle(const CStr& t) { m_headerTitle = t; }
    bool IsHeaderTitleShown() const { return m_showHeaderTitle != 0; }
    void SetHeaderTitleShown(bool on) { m_showHeaderTitle = on ? 1 : 0; }
    bool IsLogoShown() const { return m_showLogo != 0; }
    const CStr& GetLogoFile() const { return m_logoFile; }
    double GetLogoHeight() const { return m_logoHeight.GetValue(); }
    double GetLogoWidth() const { return m_logoWidth.GetValue(); }
    void SetLogo(bool show, double width, double height, const CStr& file);
    bool IsIsothermSmoothed() const { return m_smoothIsotherm != 0; }
    void SetIsothermSmoothed(bool on) { m_smoothIsotherm = on ? 1 : 0; }
    static CStr GetDefaultLogoFile() { return CStr(kDefaultLogoFile); }

    // The report-selection dialog over these options, under the main window; true when it was
    // closed with OK. The viewer owns the dialog and the program registers it: without one
    // nothing is edited and the answer is false.
    bool EditReportSelection();
    using SelectionEditor = std::function<bool(CReportOptionsBase&)>;
    static void SetSelectionEditor(SelectionEditor editor);

    // The options report: the options table, then one line per report type saying whether it
    // is selected, each selected one followed by its own options section. Returns the last item.
    CReportDataItemBase* AddOptionsReport(CReportTypeData& page, CReportModel& model,
                                          const CExportOptions& exportOptions,
                                          CReportDataItemBase* previous);

    // Bound by the editor's fields.
    uint16_t m_showHeaderTitle = 1;
    uint16_t m_showLogo = 1;
    uint16_t m_smoothIsotherm = 0;
    CStr m_headerTitle;
    CStr m_logoFile;
    DBitmapHeight m_logoHeight;
    DBitmapWidth m_logoWidth;

protected:
    // The family (when the file has none), format version and record type of a file whose root
    // these options are.
    void SetFileKindAttributes(CSubsetFile& file) const;
    // The first layout of the record: the selection, the description and title as narrow
    // fields, the tube diameter and the transpiration switch (handed back), two unused words,
    // the overlays and a dropped list of file names. Every selected report type is marked for
    // the summary, which takes its items from those marks.
    uint16_t ReadVersion1(CInStream& in, double& tubeDiameter, uint16_t& transpiration);

private:
    void RemoveUnknownCodes();
    // The selection to store: the current one, followed by the stored codes of report types
    // this program does not offer; as it was read, byte for byte, when it is unchanged.
    void WriteSelection(COutStream& out) const;

    uint16_t m_selectedCount = 0;
    uint16_t m_selected[kMaxSelected] = {};
    // The selection as read, with codes of report types missing here, and what was left of it;
    // a program without every report type must not lose another program's choices on saving.
    bool m_hasStored = false;
    uint16_t m_storedCount = 0;
    uint16_t m_stored[kMaxSelected] = {};
    uint16_t m_knownCount = 0;
    uint16_t m_known[kMaxSelected] = {};
    CStr m_description;
    OverlayList m_overlays;
    CReportTypeList m_reportList;
};

// Makes the report options the part (304) of every sample and method, with one report type of
// each catalogue entry. A stored selection of report types missing from the catalogue is not
// offered, and is saved back as it was.
using ReportCatalogue = std::function<std::vector<const CReportTypeBase*>()>;
void RegisterReportOptionsSamplePart(const ReportCatalogue& catalogue);
