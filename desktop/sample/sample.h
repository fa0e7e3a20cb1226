// The sample document: one subset file per sample ("*.SMP"), whose root subset (300) carries the
// sample's state in the file's attributes and whose parts are child subsets of the same file.
// Parts whose record class another library provides are made through the part registry; until
// then a part keeps its stored bytes exactly as read and writes them back unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "desktop/records/coord_subset.h"
#include "desktop/records/subset_format.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/mm_point.h"

// Subset ids of a sample file.
enum ESampleSubsetId : uint16_t {
    kSubsetSampleIdControl = 250,
    kSubsetSample = 300,
    kSubsetSampleInformation = 301,
    kSubsetAnalysisConditions = 302,
    kSubsetCollectedData = 303,
    kSubsetReportOptions = 304,
    kSubsetCollectedPsatAdsorptive = 337,
    kSubsetMethod = 338,
    kSubsetSampleLog = 705,
    kSubsetDegasConditions = 725,
    kSubsetSampleTube = 1021,
};

// Sample states (file attribute 3).
enum ESampleState : uint16_t {
    kStateComplete = 1,
    kStateRunning = 2,
    kStateEntered = 4,
    kStateNoData = 8,
    kStatePrepTaken = 32,
    kStatePrepDone = 64,
};

// Access modes of the sample's save rules beyond those the record store names.
enum ESampleAccessMode : int32_t {
    kAccessAnalysisSave = 5,  // saves only collected data, sample log and report options
    kAccessWholeInPlace = 8,  // saves the whole sample in place
};

// Hub code requests about a sample's state.
enum ESampleCodeRequest : int32_t {
    kCodeQueryState = 4,
    kCodeSetState = 5,
    kCodeStateChanged = 10,
};

// A part whose record class is not built here: its stored bytes, version byte first, kept as
// read and written back unchanged.
class CRawSamplePart : public CCoordSubset {
public:
    CRawSamplePart(CCoordSubset* parent, uint16_t id);
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    uint16_t Read(CInStream& in) override;
    uint16_t Write(COutStream& out) const override;
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 0; }
    uint16_t WriteData(COutStream&) const override { return 0; }
    // A part that holds nothing (a new sample) writes nothing.
    uint16_t SaveToFile(CSubsetFile* file) override;
    // Holding nothing, it has no data of its own to hand a reader: the reader reads the file.
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    uint16_t m_id;
    std::vector<uint8_t> m_bytes;
};

// Makes the part of a subset id for a sample (registered by the libraries of the parts).
using SamplePartFactory = std::function<std::unique_ptr<CCoordSubset>(CCoordSubset& sample)>;
void RegisterSamplePartFactory(uint16_t id, SamplePartFactory factory);
// Also forgets the collected-conditions reader.
void ClearSamplePartFactories();

// Reads what the collected data takes from a sample's analysis-conditions part: the conditions'
// Po-and-temperature and free-space groups and the adsorptive's settings. The conditions' library
// registers it with its part; false when the part is not the conditions'.
using CollectedConditionsReader =
    std::function<bool(CCoordSubset& conditions, SCollectedConditions& out)>;
void RegisterCollectedConditionsReader(CollectedConditionsReader reader);

// Told about the sample files of the program: one saved (after its parts and attributes are
// in the file), one saved under another name.
class ISampleEventListener {
public:
    virtual ~ISampleEventListener() = default;
    virtual void OnSampleFileSaved(const CFileSpec& /*fileSpec*/, CSubsetFile* /*file*/) {}
    virtual void OnSampleFileRenamed(const CFileSpec& /*oldFile*/, const CFileSpec& /*newFile*/) {}
};
// A listener registered twice is told once; it removes itself before it goes.
void AddSampleEventListener(ISampleEventListener* listener);
void RemoveSampleEventListener(ISampleEventListener* listener);
// Tells the listeners that a sample file was saved under another name (also by a document
// window's Save As, which writes the record to the new file itself).
void NotifySampleFileRenamed(const CFileSpec& oldFile, const CFileSpec& newFile);

class NewSampleIDControl;
class QWidget;

class CSampleBase : public CCoordSubset {
public:
    CSampleBase(Hub* hub, const CFileSpec& fileSpec, int32_t mode);
    ~CSampleBase() override;

    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;
    uint16_t Create(const CFileSpec& fileSpec) override;
    uint16_t SaveToFile(CSubsetFile* file) override;
    void OnFileAttached(CSubsetFile* file) override { TakeFileAttributes(file); }

    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream&) override;
    uint16_t WriteData(COutStream&) const override { return 1; }

    uint16_t GetSampleState() const { return m_state; }
    virtual void SetSampleState(uint16_t state);
    void TakeFileAttributes(CSubsetFile* file);
    void WriteHeaderAttributes(CSubsetFile* file);
    // Lets a reader (analysis-side save) share the file with an open editor.
    void SetSharing(bool on) { m_flagByte = on ? 1 : 0; }

    virtual CStr GetSampleDescription() const { return CStr(); }
    virtual CStr GetMethodText() const { return CStr(); }

    // Another holder of the file refused it: 2 (the sample was to be read beside a writer) or 3
    // (the sample was to be written).
    const SFileResult& GetFileResult() const { return m_fileResult; }
    // Callers test this before they use the sample; the refusal is shown by ReportFileError.
    bool HasFileError() const { return !m_fileResult.IsOk(); }
    int32_t ReportFileError() override;

protected:
    // The parts' save into the file (the derived document's).
    virtual uint16_t SaveParts(CSubsetFile* file) = 0;
    virtual uint16_t SaveAnalysisParts(CSubsetFile* file) = 0;

    uint16_t m_state = 0;
    uint16_t m_savedState = 0;
    SFileResult m_fileResult;
};

class CGasAdsSample : public CSampleBase {
public:
    // Opens (or creates) the sample file in an access mode and builds its parts.
    CGasAdsSample(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                  const CReportListBase* reports = nullptr, uint16_t subsetId = kSubsetSample);
    ~CGasAdsSample() override;

    uint16_t GetSubsetId() const override { return m_subsetId; }
    // Methods and the default sample keep the sample-ID control in their file.
    bool StoresSampleIdControl() const { return m_subsetId == kSubsetMethod || m_isDefault; }
    // The program-wide template sample of the file subsystem.
    bool IsDefaultSample() const { return m_isDefault; }
    // Copies the set-up parts of another sample or method file (not the collected data and the
    // log); only a sample without data takes one unless forced.
    bool CopyFromFile(const CFileSpec& source, bool force);
    // The collected data's record of the run (nothing without collected data).
    CDateTime GetStartTime() const;
    CDateTime GetEndTime() const;
    uint16_t GetUnitNumber() const;
    char GetInstrumentLetter() const;
    CStr GetSerialNumber() const;
    uint16_t GetDataFlag() const;
    void SetStartTime(int64_t seconds);
    void SetEndTime(int64_t seconds);
    void SetUnitNumber(uint16_t unit);
    void SetInstrumentLetter(uint8_t letter);
    void SetSerialNumber(const CStr& text);
    void SetDataFlag();

    // An entry in the sample log; with option flag 8 also a line "<file>: <text>" in the
    // application log (the file's path compacted to 54 characters).
    void AddLogEntry(const CDateTime& time, const CStr& text, bool optionFlag8 = false);
    // The next ID in a text ("$" stands for it; an empty text means the name template); with
    // `advance` the sequence moves on and the sample saves itself in place to keep it.
    CStr MakeSampleId(bool advance, const CStr& text);
    // Every "$" in user descriptions 1-3 becomes the ID; an empty ID is the generator's current
    // one, the sequence unchanged.
    void ApplySampleId(const CStr& id);
    void SetDescription2(const CStr& text);
    void SetDescription3(const CStr& text);
    // File attribute 0 (family) or 8 (first family) is the text.
    bool IsFamily(const CStr& family) const;
    // A sample made from the default sample: the default document's method text, and the ID
    // sequence of the default document of its kind.
    void ResetToDefaultTemplate();

    // The descriptions and the mass as the sample's set-up last gave them: when the sample was
    // opened, or took a method or another file's set-up. What differs from them now was typed.
    struct SSetUpValues {
        std::array<CStr, 4> descriptions;
        uint32_t massType = 0;
        double mass = 0, emptyTube = 0, tubePlusSample = 0;
    };
    // The information's values now, in that form.
    SSetUpValues CurrentSetUpValues() const;
    const SSetUpValues& SetUpValues() const { return m_setUpValues; }

    // Takes a method: its set-up (`CopyFromFile` without force) and its sample-ID settings; the
    // sample information then names the method (the default document's text for the default
    // method, else the method file's stem). False, and no name recorded, when the copy fails.
    bool ApplyMethod(const CFileSpec& method, bool isDefaultMethod);
    // Takes the set-up of a sample or method file (the information editor's browse button and
    // a new sample's template): `CopyFromFile`; 1 when every part could be read, else 0.
    int32_t CheckInstrumentModel(const CFileSpec& source, bool force);
    // Prepares a sample made from a method or from the default sample: the template's set-up,
    // its name as the method text (the default text for the default sample), the sample-ID
    // settings the template decides, and the new ID in the descriptions. With `newName` a
    // template met for the first time numbers the sample by its next sequence number. False,
    // and nothing changed, when the template's set-up cannot be read.
    bool InitFromTemplate(const CFileSpec& source, bool newName);
    // The sample-ID settings of a new sample made from `source`, in `control`, and the name
    // proposed for it in `fileSpec`: from a method, its own folder and sequence when it says so,
    // else those of the default sample; from the default sample, a free name in the sample
    // folder. False, `fileSpec` empty and `control` unchanged, for any other file or a method
    // that cannot be read.
    bool MakeNewSampleId(NewSampleIDControl& control, CFileSpec& fileSpec, const CFileSpec& source);
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;
    uint16_t LoadFromFile(CSubsetFile* file) override;
    // Thickness (".THK") and alpha-S (".ALS") tables, opened while the sample is active.
    void RegisterFileTypes() override;
    void SetDefaults() override;
    void SetSampleState(uint16_t state) override;

    CGasAdsCollectedData* GetCollectedData() { return m_collected.get(); }
    CCoordSubset* GetPart(uint16_t id) const;
    // Every part exists and is open.
    bool IsComplete() const { return m_complete; }
    // The sample or one of its parts could not be read from its file: it is not saved over it.
    bool IsSampleDamaged() const;
    // The subset ids of the parts that could not be read from the file and hold their defaults,
    // in the order the sample reads them (every part when the sample's own record failed); empty
    // for a sample read whole.
    std::vector<uint16_t> UnreadPartIds() const;
    // The same parts by name, as the user is told of them.
    std::vector<CStr> UnreadPartNames() const;
    bool MatchesStateFilter(uint16_t mask) const;
    // Writes the sample as an XML document; false when the stream fails.
    bool WriteXml(std::ostream& out);
    // Imports a sample file of an earlier program into this sample; false (messages in
    // `errors`) when the file is not of a known kind or cannot be read.
    bool ImportOldFile(CStr& errors, const CFileSpec& source);
    const CLegacyGasNames& GetLegacyGasNames() const { return m_legacyNames; }
    // Opens the interactive graph editor with that index, counted across the report types of the
    // sample's report options, through the opener the report library registers. False without
    // one, or when no editor opened.
    bool OpenInteractiveEditor(QWidget* parent, void* context, int index);
    // Makes a new sample file from a file of an earlier program. The older file is checked
    // first: when it is not of a known kind or cannot be read, no sample file is made and null
    // is returned (messages in `errors`).
    static std::unique_ptr<CGasAdsSample> CreateFromOldFile(Hub* hub, const CFileSpec& source,
                                                            const CFileSpec& target, CStr& errors);
    // Another holder announced a state change of the file: states 4 and 8 empty the collected
    // data shown (4 with a single empty row).
    void OnStateNotice(uint16_t state);
    // Conversions of collected data read from older versions, applied after opening when the
    // family's feature 1031 is set.
    void ConvertOlderCollectedData(uint16_t freeSpaceOption);
    // Brings the collected points' report assignments into the form the report types read
    // (points flagged by an older record become a pressure range): for a pressure table of a
    // record older than version 2, or whatever its version with `force` (after an import).
    // False when nothing was done.
    bool SyncCollectedReportAssignments(bool force);
    // After an import from an older program's file: every report type's options are settled to
    // what their readers take back, so that the values the conversion gave are the ones the
    // first save writes and every later open reads.
    void SettleImportedReportOptions();

    CStr GetSampleDescription() const override;
    CStr GetMethodText() const override;

    // The state a sample in state 2 is recorded with when saved to another file.
    uint16_t StateForCopy() const;

protected:
    uint16_t SaveParts(CSubsetFile* file) override;
    uint16_t SaveAnalysisParts(CSubsetFile* file) override;

private:
    void Wire();
    // The analysis conditions as the collected data takes them when the sample is read: a
    // sample not analysed yet follows its conditions; then the conversions of collected data of
    // older versions when `convert` (once for each reading of the collected data).
    void ApplyConditionsToCollectedData(bool convert);
    void TakeOlderAdsorptiveWeight();
    // A foreign instrument's file through the registered reader: entered data (state 4), not
    // recalculated.
    bool ImportHishFile(CStr& errors, const CFileSpec& source);
    // The parts of other libraries read an older record through the registered importer.
    void ImportLegacyParts(const SLegacyPartsInput& parts, CStr& errors);

    uint16_t m_subsetId;
    bool m_isDefault = false;
    std::vector<std::unique_ptr<CCoordSubset>> m_parts;  // in creation order, without 303
    std::unique_ptr<CGasAdsCollectedData> m_collected;
    bool m_complete = false;
    bool m_loadFailed = false;
    SSetUpValues m_setUpValues;
    CLegacyGasNames m_legacyNames;
    const CReportListBase* m_reports = nullptr;

    friend class CGasAdsDefaultSample;
};

// A sample used as a template ("*.MTH", subset id 338).
class CGasAdsMethod : public CGasAdsSample {
public:
    CGasAdsMethod(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                  const CReportListBase* reports = nullptr)
        : CGasAdsSample(hub, fileSpec, mode, reports, kSubsetMethod) {}
};

// The program-wide template sample the file subsystem keeps as the default document of 300.
class CGasAdsDefaultSample : public CGasAdsSample {
public:
    CGasAdsDefaultSample(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                         const CReportListBase* reports = nullptr);
};

// Fills the stem of `fileSpec` with a new sample name made by the sample-ID generator of the
// default document of `subsetId` (the general default document when it has none). A name whose
// file exists makes the sequence advance (the default document saves itself to keep it) until
// a free name comes; a template without "~" gives the same name again, and then " (2)", " (3)"
// ... are tried, so an existing file is never proposed (the stem is emptied when every one is
// taken). Yields the sequence number used (0 without a default document).
uint32_t MakeNewSampleFileSpec(CFileSpec& fileSpec, uint16_t subsetId);

// Finds the document already open in the program for a file (the main frame's containers), so
// that a method being edited is used as it stands rather than opened a second time. Null
// clears it.
void SetOpenSampleFinder(std::function<CGasAdsSample*(const CFileSpec&)> finder);

// Opens a sample's interactive editor by index (registered by the report library at start).
using InteractiveEditorOpener =
    std::function<bool(CGasAdsSample& sample, QWidget* parent, void* context, int index)>;
void RegisterInteractiveEditorOpener(InteractiveEditorOpener opener);

// Registers the sample (300, rank 3) and the method (338, rank 4) with the document types.
void RegisterSampleDocTypes();
