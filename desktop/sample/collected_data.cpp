/*
 * Keeps what an analysis collected for one sample and derives values such as Po and free space
 * from it on request. Construct creates the parts before the record is read into them. ReadData
 * accepts older layouts as well as the one WriteData produces, and m_readVersion tells later steps
 * what the file lacked. MergeWithFile combines this record with a copy another holder saved, and a
 * hub notice makes other holders reload. Changes made during a run reach the views through
 * NotifyObservers, which stays silent while an update is open.
 */
#include "desktop/sample/collected_data.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "desktop/calc/isotherm_conversions.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/gas/nist_refprop.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"

namespace {

// One slot serves the whole process. It stays empty until the first Get, which reads the INI file;
// Set and Reload replace its content, so later calculations use the new values.
std::optional<SCollectedDataSettings>& SettingsSlot() {
    static std::optional<SCollectedDataSettings> slot;
    return slot;
}

SCollectedDataSettings LoadSettings() {
    SCollectedDataSettings s;
    CProfileFile ini(ReplaceExtension(GetProgramFilePath(), CStr(u"INI")));
    int32_t flag = 0;
    ini.ReadInt(CStr(u"Testing"), CStr(u"DisableFSFactor"), flag, 0);
    s.disableFSFactor = flag != 0;
    ini.ReadInt(CStr(u"Testing"), CStr(u"OverrideFSFactor"), flag, 0);
    s.overrideFSFactor = flag != 0;
    ini.ReadDouble(CStr(u"Private"), CStr(u"FSFactor"), s.fsFactor, 0.003);
    ini.ReadDouble(CStr(u"Private"), CStr(u"NonidealityCorrection"), s.nonidealityCorrection, 0);
    if (s.overrideFSFactor || s.disableFSFactor) {
        // A test switch that changes every calculation must never act unseen.
        CLogMessage().Log(CStr::FromUtf8(
            std::string("Testing switches set: ") +
            (s.overrideFSFactor ? "OverrideFSFactor (stored free-space factors ignored) " : "") +
            (s.disableFSFactor ? "DisableFSFactor (factor and correction 0)" : "")));
    }
    return s;
}

}  // namespace

const SCollectedDataSettings& SCollectedDataSettings::Get() {
    auto& slot = SettingsSlot();
    if (!slot) slot = LoadSettings();
    return *slot;
}

void SCollectedDataSettings::Set(const SCollectedDataSettings& settings) {
    SettingsSlot() = settings;
}

void SCollectedDataSettings::Reload() {
    SettingsSlot() = LoadSettings();
}

// ---- construction ----

CGasAdsCollectedData::CGasAdsCollectedData(CCoordSubset* parent, const CReportListBase* reports)
    : CollectedDataBase(parent) {
    Construct(reports);
}

CGasAdsCollectedData::CGasAdsCollectedData(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                                           const CReportListBase* reports)
    : CollectedDataBase(hub, fileSpec, mode) {
    Construct(reports);
}

// The parts must exist before Initialize because reading the record fills them. The report list is
// copied first, since the pressure table is built on m_reports.
void CGasAdsCollectedData::Construct(const CReportListBase* reports) {
    if (reports) m_reports = *reports;
    m_pressureTable = std::make_unique<CGasCollPressTable>(&m_reports);
    m_poAndT = std::make_unique<CGasCollPoAndT>(this);
    m_freespace = std::make_unique<CGasCollFreespace>(this);
    m_gasData = std::make_unique<qvx::CCompressibilityDataContainer>();
    CGasAdsCollectedData::SetDefaults();
    Initialize();
    // The record read itself from the file; what older versions kept beside it follows.
    if (IsOpen() && !IsDamaged() && !LoadOlderGasProperties(GetRootFile()))
        m_olderPartsFailed = true;
    CheckFileInUse();
}

CGasAdsCollectedData::~CGasAdsCollectedData() = default;

// m_reports is copied back from the table and not from the argument, so the record and its table
// agree on the list in use.
void CGasAdsCollectedData::SetReportList(const CReportListBase& reports) {
    m_pressureTable->Table().SetReportList(reports);
    m_reports = m_pressureTable->Table().GetReportList();
}

void CGasAdsCollectedData::SetDefaults() {
    CollectedDataBase::SetDefaults();
    if (!m_pressureTable) return;  // during construction of the base
    m_pressureTable->SetDefaults();
    m_poAndT->SetDefaults();
    m_freespace->SetDefaults();
    m_gasData->SetDefaults();
    m_modelId.Empty();
    m_portNumber = 1;
    m_fsFactorStored = GetDefaultFreeSpaceFactor();
    m_nonIdealityCorrectionStored = GetDefaultNonIdealityCorrection();
    m_fpiFileName.Empty();
}

// ---- settings ----

double CGasAdsCollectedData::GetDefaultFreeSpaceFactor() {
    const auto& s = SCollectedDataSettings::Get();
    return s.disableFSFactor ? 0.0 : s.fsFactor;
}

double CGasAdsCollectedData::GetDefaultNonIdealityCorrection() {
    const auto& s = SCollectedDataSettings::Get();
    return s.disableFSFactor ? 0.0 : s.nonidealityCorrection;
}

// With 0.005 stored and 0.003 in the INI file, OverrideFSFactor gives 0.003, and both switches
// together give 0. DisableFSFactor by itself still gives 0.005, because it acts on the default
// that new records and version 3 records take.
double CGasAdsCollectedData::GetFreeSpaceFactor() const {
    return SCollectedDataSettings::Get().overrideFSFactor ? GetDefaultFreeSpaceFactor()
                                                          : m_fsFactorStored;
}

double CGasAdsCollectedData::GetNonIdealityCorrection() const {
    return SCollectedDataSettings::Get().overrideFSFactor ? GetDefaultNonIdealityCorrection()
                                                          : m_nonIdealityCorrectionStored;
}

// ---- stored form ----

uint32_t CGasAdsCollectedData::GetDataSize() const {
    // The sum has to follow WriteData item by item, so a field added there needs its size here.
    // The row count is widened first so that the product is formed in size_t.
    size_t spectra = static_cast<size_t>(m_spectra.GetRows()) * m_spectra.GetCols();
    // Own version byte, the base's version byte and fields, the parts, two factors, the FPI
    // name, the spectra's two counts and values, the channel count and values, the gas data.
    return static_cast<uint32_t>(1 + GetBaseFieldsSize() + m_pressureTable->GetDataSize() +
                                 m_poAndT->GetDataSize() + m_freespace->GetDataSize() + 16 +
                                 m_fpiFileName.GetStreamSize() + 8 + spectra * 8 + 4 +
                                 m_channels.size() * 8 + m_gasData->GetDataSize());
}

// The order is the one ReadData expects. Model id, port number and application text are read at
// this level for versions below 13, so they are not written here.
uint16_t CGasAdsCollectedData::WriteData(COutStream& out) const {
    out.PutU8(1);  // the base's own record version
    WriteBaseFields(out);
    if (!m_pressureTable->Write(out) || !m_poAndT->Write(out) || !m_freespace->Write(out)) return 0;
    out.PutF64(m_fsFactorStored);
    out.PutF64(m_nonIdealityCorrectionStored);
    m_fpiFileName.Write(out);
    m_spectra.Write(out);
    out.PutU32(static_cast<uint32_t>(m_channels.size()));
    for (double c : m_channels) out.PutF64(c);
    return m_gasData->Write(out);
}

// Fields that a layout lacks get a default or are emptied. A version 5 record, for example, has a
// fixed-length model id, a port number and a free-space factor, but no correction, application
// text, FPI name or spectra. Failures of the plain Get calls are left to in.Ok() at the end, while
// parts and strings are tested at once.
uint16_t CGasAdsCollectedData::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    m_readVersion = v;
    if (v == 1 || v == 2) return ReadOldVersion(in) ? 1 : 0;
    uint8_t baseVersion = 0;
    if (!in.Get(baseVersion) || baseVersion != 1 || !ReadBaseFields(in)) return 0;
    // A part that cannot be read is damage, even when the stream itself is still good.
    if (!m_pressureTable->Read(in) || !m_poAndT->Read(in) || !m_freespace->Read(in)) return 0;
    if (v < 13) {
        if (v < 11) {
            if (!ReadFixedAnsiText(in, 62, m_modelId)) return 0;
        } else if (!m_modelId.Read(in)) {
            return 0;
        }
        in.Get(m_portNumber);
    }
    if (v >= 4)
        in.Get(m_fsFactorStored);
    else
        m_fsFactorStored = GetDefaultFreeSpaceFactor();
    if (v >= 8)
        in.Get(m_nonIdealityCorrectionStored);
    else
        m_nonIdealityCorrectionStored = GetDefaultNonIdealityCorrection();
    if (v < 13) {
        if (v >= 6) {
            if (!m_applicationText.Read(in)) return 0;
        } else {
            m_applicationText.Empty();
        }
    }
    // Version 9 has two layouts, one with the FPI name and one with spectra and channels, and the
    // next bytes tell them apart. From version 10 on a record has both, so nameLayout9 is false
    // there and both reads below take place.
    const bool nameLayout9 = v == 9 && IsLegacyStringNext(in);
    if (v >= 10 || nameLayout9) {
        if (!m_fpiFileName.Read(in)) return 0;
    } else {
        m_fpiFileName.Empty();
    }
    if (v >= 9 && !nameLayout9) {
        if (!m_spectra.Read(in) || !qvx::ReadNumVector(in, m_channels)) return 0;
    } else {
        m_spectra.SetDim(0, 0);
        m_channels.clear();
    }
    if (v >= 12 && !m_gasData->Read(in)) return 0;
    return in.Ok() ? 1 : 0;
}

// Reads versions 1 and 2, whose fields come in an order of their own. The header goes into locals
// first, so a damaged one returns false before these members change.
bool CGasAdsCollectedData::ReadOldVersion(CInStream& in) {
    in.Skip(2);
    uint16_t marks = in.GetU16();
    double warm = in.GetF64(), cold = in.GetF64();
    uint8_t letter = in.GetU8();
    uint16_t unit = in.GetU16();
    CStr serial;
    if (!ReadFixedAnsiText(in, 24, serial)) return false;
    uint16_t flag = in.GetU16();
    CDateTime start, end;
    if (!start.Read(in) || !end.Read(in) || !in.Ok()) return false;
    m_freespace->m_haveMeasuredAmbient = m_freespace->m_haveMeasuredAnalysis = marks;
    m_freespace->m_measuredAmbient = warm;
    m_freespace->m_measuredAnalysis = cold;
    m_instrumentLetter = letter;
    m_unitNumber = unit;
    m_serialNumber = serial;
    m_dataFlag = flag;
    SetStartTime(start.GetTime());
    SetEndTime(end.GetTime());
    CGasCollPoAndT& pt = *m_poAndT;
    // Nothing read so far names a Po option, so the one m_poAndT holds when the read begins
    // decides whether the readings are saturation pressures or Po at intervals.
    PoTable& target =
        (pt.m_poOption == CGasCollPoAndT::kCalculateFromPsat && pt.m_temperatureOption == 1)
            ? pt.m_psat
            : pt.m_interval;
    if (!target.Read(in)) return false;
    // Measured intervals without a single reading give no Po, so the option falls back to the
    // entered one.
    if (pt.m_interval.GetCount() == 0 && pt.m_poOption == CGasCollPoAndT::kMeasureInterval)
        pt.m_poOption = CGasCollPoAndT::kEnter;
    if (!m_pressureTable->Read(in)) return false;
    if (m_version == 2) {
        in.Get(m_pressureTable->m_desorptionStart);
    } else {
        // One past the last occurrence of the highest measured pressure.
        double highest = -9999;
        uint16_t start1 = 0;
        for (uint16_t i = 0; i < m_pressureTable->GetRowCount(); ++i) {
            double p = m_pressureTable->Row(i).ValueAt(kColMeasuredPressure);
            // With >= the last of equal maxima wins: pressures 100, 300, 500, 500 and 200 give a
            // start of 4. An empty table gives 0.
            if (p >= highest) {
                highest = p;
                start1 = static_cast<uint16_t>(i + 1);
            }
        }
        m_pressureTable->m_desorptionStart = start1;
    }
    CFileManager* manager = dynamic_cast<CFileManager*>(m_hub);
    m_modelId = manager ? manager->GetFamilyName(kSubsetId) : CStr();
    m_portNumber = 1;
    // These versions get fixed values and not the INI defaults that version 3 takes.
    m_fsFactorStored = 0.003;
    m_nonIdealityCorrectionStored = 0;
    m_applicationText.Empty();
    return in.Ok();
}

// The base reads the record first, since m_readVersion decides what the second step has to fetch.
// A failure in either step makes the whole load return 0.
uint16_t CGasAdsCollectedData::LoadFromFile(CSubsetFile* file) {
    uint16_t result = CollectedDataBase::LoadFromFile(file);
    if (!result) return result;
    return LoadOlderGasProperties(file) ? result : 0;
}

// Versions 12 and up hold the gas data inside the record, and 9 to 11 keep it beside the record in
// the file. Version 8 and below have none, so taking the defaults counts as success.
bool CGasAdsCollectedData::LoadOlderGasProperties(CSubsetFile* file) {
    if (m_readVersion >= 12) return true;
    if (m_readVersion <= 8 || !file) {
        m_gasData->SetDefaults();
        return true;
    }
    // A root (the axes and columns) and segments with the rows of the Z grid.
    qvx::CCompressibilityData older(this, *m_gasData, qvx::CCompressibilityData::kCollectedRootId,
                                    m_readVersion);
    return older.Load(*file);
}

uint16_t CGasAdsCollectedData::SaveToFile(CSubsetFile* file) {
    return CollectedDataBase::SaveToFile(file);
}

// Saves our record together with what another holder wrote to the same file. Under exclusive or
// edit access the measurements come from the file and our settings stay; in mode 5 the file's
// settings are taken over and our measurements stay; in other modes our record is written as it
// is. The result is 0 without a hub or a file, or when the file cannot be opened for the copy.
uint16_t CGasAdsCollectedData::MergeWithFile(CSubsetFile* file) {
    if (!m_hub || !file) return 0;
    const int32_t mode = GetAccessMode();
    // The copy gets our report list so that a flag number means the same report in both records
    // when AssignFlags copies by number.
    CGasAdsCollectedData copy(m_hub, file->GetFileSpec(), kAccessSharedRead, &m_reports);
    if (!copy.IsOpen()) return 0;
    copy.ReloadFromFile();
    uint16_t result = 0;
    if (mode == kAccessExclusive || mode == kAccessEdit) {
        // The file holds what the other holder (the analysis) saved: its points, Po and free
        // space are newer than ours.
        m_pressureTable->AssignPoints(*copy.m_pressureTable);
        m_poAndT->AssignTables(*copy.m_poAndT);
        m_freespace->AssignMeasured(*copy.m_freespace);
        m_instrumentLetter = copy.m_instrumentLetter;
        m_unitNumber = copy.m_unitNumber;
        m_serialNumber = copy.m_serialNumber;
        m_dataFlag = copy.m_dataFlag;
        m_startTime = copy.m_startTime;
        m_endTime = copy.m_endTime;
        m_resultsSampleId = copy.m_resultsSampleId;
        m_resultsModified = copy.m_resultsModified;
        m_modelId = copy.m_modelId;
        m_portNumber = copy.m_portNumber;
        m_fsFactorStored = copy.m_fsFactorStored;
        m_nonIdealityCorrectionStored = copy.m_nonIdealityCorrectionStored;
        // When the merged record is what the file holds already, writing it again would change
        // nothing but the file's blocks. Comparing the whole record (not only what the merge
        // took over) keeps any change of our own from being skipped.
        COutStream mine, theirs;
        Write(mine);
        copy.Write(theirs);
        if (mine.Bytes() == theirs.Bytes()) return 1;
        // The merged record is written as it stands: the base class's save would merge again.
        // NOLINTNEXTLINE(bugprone-parent-virtual-call)
        result = CCoordSubset::SaveToFile(file);
    } else if (mode == 5) {
        // AssignFlags pairs rows by index, so it needs equal point counts.
        if (copy.GetPointCount() == GetPointCount())
            m_pressureTable->AssignFlags(*copy.m_pressureTable);
        m_poAndT->AssignValues(*copy.m_poAndT);
        m_freespace->AssignSettings(*copy.m_freespace);
        // The merged record is written as it stands: the base class's save would merge again.
        // NOLINTNEXTLINE(bugprone-parent-virtual-call)
        result = CCoordSubset::SaveToFile(file);
        SHubKey key = GetFileKey();
        // Holders that receive this notice read the file again, so it is sent after the write has
        // succeeded.
        if (result && !key.IsEmpty()) {
            CBaseRequest notice(kRequestCollectedDataInUse, 0, 0);
            m_hub->Notify(this, GetOwnKey(), notice);
        }
    } else {
        // The merged record is written as it stands: the base class's save would merge again.
        // NOLINTNEXTLINE(bugprone-parent-virtual-call)
        result = CCoordSubset::SaveToFile(file);
    }
    return result;
}

// Takes the notice MergeWithFile sends for this record and does not pass it on, even when the
// access mode calls for no reload. All other requests go to the base.
void CGasAdsCollectedData::OnHubNotify(const SHubKey& key, CBaseRequest& request) {
    if (request.m_kind == kRequestCollectedDataInUse && key == GetOwnKey()) {
        int32_t mode = GetAccessMode();
        if (mode == kAccessExclusive || mode == 8 || mode == kAccessEditShared) ReloadFromFile();
        return;
    }
    CollectedDataBase::OnHubNotify(key, request);
}

// ---- wiring and points ----

void CGasAdsCollectedData::SetSampleTube(const CSampleTubeData* tube) {
    m_tube = tube;
    m_freespace->SetTubeLink(tube);
}

bool CGasAdsCollectedData::ReportCodesCut() const {
    const CGasCollPressTable& table = *m_pressureTable;
    for (uint16_t i = 0; i < table.GetRowCount(); ++i)
        if (table.Row(i).WasCodeListCut()) return true;
    return false;
}

// The Po part keeps a plain pointer to the adsorptive's Psat table, so pass null or another
// adsorptive here before this one goes away. Records read from a version below 10 may lack an FPI
// name and then take the adsorptive's; a name already present stays.
void CGasAdsCollectedData::SetAdsorptive(IAdsorptiveLink* adsorptive) {
    m_adsorptive = adsorptive;
    m_poAndT->SetAnalysisPsatTable(adsorptive ? adsorptive->GetPsatTable() : nullptr);
    if (adsorptive && m_readVersion < 10 && m_fpiFileName.IsEmpty())
        m_fpiFileName = adsorptive->GetFpiFileName();
}

void CGasAdsCollectedData::AddPoPoint(uint16_t index, double po, uint16_t minutes) {
    m_poAndT->SetEachPoint(index, po, minutes);
    NotifyObservers();
}

void CGasAdsCollectedData::AddPoint(uint16_t index, double pressure, double dosed, uint16_t minutes,
                                    bool adsorption) {
    m_pressureTable->SetPoint(index, pressure, dosed, minutes, adsorption);
    NotifyObservers();
}

void CGasAdsCollectedData::SetMeasuredAnalysisFreeSpace(double value, uint16_t flag) {
    m_freespace->SetMeasuredAnalysis(value, flag);
    NotifyObservers();
}

void CGasAdsCollectedData::SetMeasuredAmbientFreeSpace(double value, uint16_t flag) {
    m_freespace->SetMeasuredAmbient(value, flag);
    NotifyObservers();
}

// Updates nest: with two open, the first end tells the observers nothing and the second tells them
// once. An end without an open update is ignored, which keeps the counter from passing below 0.
void CGasAdsCollectedData::EndUpdate() {
    if (m_updateCount == 0) return;
    --m_updateCount;
    NotifyObservers();
}

// Takes the first empty slot and does nothing when all are taken. A view added twice holds two
// slots and needs two removals before it may be destroyed.
void CGasAdsCollectedData::AddObserver(CCollDataView* view) {
    for (auto& slot : m_observers)
        if (!slot) {
            slot = view;
            return;
        }
}

void CGasAdsCollectedData::RemoveObserver(CCollDataView* view) {
    for (auto& slot : m_observers)
        if (slot == view) {
            slot = nullptr;
            return;
        }
}

// Removal empties a slot without moving the others, so a view may remove itself inside its
// callback without disturbing this loop.
void CGasAdsCollectedData::NotifyObservers() {
    if (m_updateCount != 0) return;
    for (CCollDataView* view : m_observers)
        if (view) view->OnCollectedDataChanged(*this);
}

// ---- accessors ----

double CGasAdsCollectedData::SampleMass() const {
    return m_sampleInfo ? m_sampleInfo->GetSampleMassG() : 1.0;
}

double CGasAdsCollectedData::SampleDensity() const {
    return m_sampleInfo ? m_sampleInfo->GetSampleDensityGPerCm3() : 0.0;
}

// Builds a new Po source for each call, so the result follows the current option and tables. A
// result of 0 can mean that no source could be made.
double CGasAdsCollectedData::GetPo() const {
    auto source = m_poAndT->CreatePoSource();
    return source ? source->GetMeanPo() : 0.0;
}

double CGasAdsCollectedData::GetAnalysisTemperature() const {
    auto source = m_poAndT->CreatePoSource();
    return source ? source->GetAnalysisTemperature() : 0.0;
}

double CGasAdsCollectedData::GetNonIdealityFactor() const {
    // With this option the adsorptive supplies the factor, and the one in the free-space part is
    // ignored even when no adsorptive is set.
    if (GetOptionFlags().IsEnabled(kOptCompressibilityFactorModel))
        return m_adsorptive ? m_adsorptive->GetNonIdealityFactor() : 0.0;
    return m_freespace->GetNonIdealityFactor();
}

// The outputs are written on success and left alone otherwise. The Po source stays alive until
// both values have been read, because the free space was made from it.
bool CGasAdsCollectedData::GetFreeSpace(double& warm, double& cold, bool withCorrection) const {
    auto source = m_poAndT->CreatePoSource();
    auto fs = MakeFreeSpace(source.get());
    if (!source || !fs) return false;
    warm = fs->GetWarm(withCorrection);
    cold = fs->GetCold(withCorrection);
    return true;
}

// Gives the free space a chosen type would yield, without changing the record. It goes through
// GetFreeSpaceFactor, so the override switch applies here too.
bool CGasAdsCollectedData::GetFreeSpaceOfType(uint16_t type, double& warm, double& cold,
                                              bool withCorrection) const {
    auto source = m_poAndT->CreatePoSource();
    if (!source) return false;
    auto fs = m_freespace->GetFreeSpaceOfType(type, SampleMass(), SampleDensity(),
                                              GetFreeSpaceFactor(), source.get());
    if (!fs) return false;
    warm = fs->GetWarm(withCorrection);
    cold = fs->GetCold(withCorrection);
    return true;
}

bool CGasAdsCollectedData::IsExternalIsotherm() const {
    CStr external = CStr::CStrFromResource(8620);
    // A missing resource text must not match, or the empty model id that SetDefaults leaves would
    // pass as an external isotherm.
    return !external.IsEmpty() && m_modelId == external;
}

// Replacing m_refProp destroys the former source, so a pointer obtained earlier from
// GetCompressibilitySource has to be fetched again. The result is false when no adsorptive has
// been set.
bool CGasAdsCollectedData::UseRefPropSource(qvx::CAdsorptiveDataSubset* adsorptive) {
    if (!m_adsorptive) return false;
    m_refProp =
        std::make_unique<qvx::CNISTRefPropCompressibility>(m_adsorptive->GetName().ToUtf8());
    if (adsorptive) adsorptive->ApplyPropertySource(*m_refProp, GetAnalysisTemperature());
    return true;
}

CStr CGasAdsCollectedData::FormatCompressibilitySourceText() const {
    const auto* refProp = dynamic_cast<const qvx::CNISTRefPropCompressibility*>(m_refProp.get());
    if (!refProp) return CStr::CStrFromResource(6637);
    return CStr(MakeFormat(u"%s  (%s)") % CStr::FromUtf8(refProp->GetFluidName()).ToWide() %
                L"NIST REFPROP 8.0");
}

CStr CGasAdsCollectedData::FormatPressureTitle(int kind) const {
    switch (kind) {
        case 1: {
            const DPoPress po(GetPo());
            return CStr(LoadFormat(6255) %
                        (po.FormatEdit().ToWide() + L" " + po.GetUnitsText().ToWide()));
        }
        case 2:
            return CStr(LoadFormat(6455) % DPressureAbs::Formatter().GetUnitsText().ToWide());
        case 3:
            return CStr::CStrFromResource(6453);
        default:
            return CStr();
    }
}

// The REFPROP source is returned for external isotherms; other records use their stored table even
// after UseRefPropSource. The result is never null and belongs to this record.
qvx::CGasCompressibilityBase* CGasAdsCollectedData::GetCompressibilitySource() {
    if (IsExternalIsotherm() && m_refProp) return m_refProp.get();
    return &m_gasData->m_table;
}

// An empty text means consistent spectra, with one row per point and one column per channel.
// Missing data is reported first and a wrong row count next, so the last message is reached when
// the columns differ. With 40 rows for 42 points the text is "Mass spectra: 40 spectra for 42
// points".
CStr CGasAdsCollectedData::GetMassSpectraStatus() const {
    const size_t rows = m_spectra.GetRows(), cols = m_spectra.GetCols();
    const size_t channels = m_channels.size(), points = GetPointCount();
    if (channels && rows && cols && rows == points && cols == channels) return CStr();
    if (!channels || !rows || !cols)
        return CStr::CStrFromResource(8181).IsEmpty() ? CStr(u"No mass spectra")
                                                      : CStr::CStrFromResource(8181);
    if (rows != points)
        return CStr::FromUtf8("Mass spectra: " + std::to_string(rows) + " spectra for " +
                              std::to_string(points) + " points");
    return CStr::FromUtf8("Mass spectra: " + std::to_string(cols) + " values for " +
                          std::to_string(channels) + " channels");
}

void CGasAdsCollectedData::ApplyAnalysisConditions(const SCollectedConditions& c, bool atStart) {
    CGasCollPoAndT& po = *m_poAndT;
    po.m_poOption = c.poOption;
    // The family keeps Po at intervals as an entered Po where conditions are only taken over; at
    // the start of a run the analyzer is asked to measure it, and the run's Po is what it
    // measured.
    if (!atStart && GetOptionFlags().IsEnabled(kOptMeasureIntervalIsEnter) &&
        po.m_poOption == CGasCollPoAndT::kMeasureInterval)
        po.m_poOption = CGasCollPoAndT::kEnter;
    po.m_enteredPo = c.enteredPo;
    po.m_temperatureOption = c.temperatureOption;
    po.m_enteredTemperature = c.enteredTemperature;
    // In this case the conditions' interval readings are saturation pressures, so they go to
    // m_psat and m_interval is emptied. Otherwise both tables stay as they are.
    if (po.m_poOption == CGasCollPoAndT::kCalculateFromPsat && po.m_temperatureOption == 1) {
        po.m_psat = c.interval;
        po.m_interval.Clear();
    }
    const bool ownAmbient = GetOptionFlags().IsEnabled(kOptUseAmbientTemperature);
    // Without the option the ambient temperature is 298 K whatever the conditions say. With it, a
    // value such as 0.004 is replaced by 295.15 K, while 0.01 is kept.
    double ambient = ownAmbient ? c.ambientTemperature : CGasCollPoAndT::kFixedAmbientK;
    // An ambient temperature that shows as 0 was never set.
    if (std::fabs(ambient) < 0.005) ambient = CGasCollPoAndT::kDefaultAmbientK;
    po.m_ambientTemperature = ambient;
    m_freespace->CopyFromConditions(c.freeSpaceType, c.enteredAnalysisFreeSpace,
                                    c.enteredAmbientFreeSpace, c.nonIdealityFactor, c.portVolume);
    m_pressureTable->m_poKindFlag = c.poOption == CGasCollPoAndT::kMeasureSample;
    // GetAdsorptionEnd reads this flag: with calculated free space the turning point is not shared
    // by both branches.
    m_pressureTable->m_calculatedFreeSpace = c.freeSpaceType == CGasCollFreespace::kCalculated;
    // At the start of a run the record keeps its own FPI name and gas data. Later, conditions
    // without gas data still leave the present table in place.
    if (!atStart) {
        m_fpiFileName = c.fpiFileName;
        if (c.gasData) *m_gasData = *c.gasData;
    }
}
