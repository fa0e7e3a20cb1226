/*
 * Holds the gas properties of one adsorptive and moves them between memory, versioned record
 * files, XML and report rows. Construction sets defaults, may copy values from a file in the
 * adsorptive folder that carries the wanted name, and then reads the record's own file over them.
 * Reading accepts many older layouts chosen by the version byte, while writing produces a single
 * layout. Program options decide which stored values are honoured and which rows are reported. The
 * calculations for dosing limits, density and mixtures work on the same data block, so they depend
 * on what loading left there.
 */
#include "desktop/gas/adsorptive_data.h"
#include "desktop/gas/adsorptive_editor.h"
#include "desktop/gas/gas_meta.h"
#include "desktop/gas/gas_report.h"
#include "desktop/gas/gas_xml.h"
#include "platform/desktop/dialog_template.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "desktop/core/units.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/subset_file.h"

namespace qvx {

namespace {

constexpr char16_t kFormatVersion[] = u"V01.00";
constexpr char16_t kRecordType[] = u"AdsProp";
// These attribute numbers are part of the saved files. The known adsorptives list reads attribute
// 6 by its bare number, so a change here has to be made there too.
constexpr uint16_t kAttrAdsorptiveName = 6;
constexpr uint16_t kAttrIsMixture = 10;
constexpr uint16_t kAttrDosingMode = 11;
constexpr uint32_t kTextInvalidEnum = 3433;

// Set while LoadByName opens another adsorptive file: the record opened there must not go
// looking for files of its own default name in turn (each would open the next for ever).
bool g_loadingByName = false;

CStr DefaultDescription() {
    return CStr::CStrFromResource(CAdsorptiveDataSubset::kDefaultDescriptionId);
}

CStr Number(int value) {
    return CStr::FromUtf8(std::to_string(value));
}

CStr Formatted(const TFormatter<double>& formatter, double value, bool withUnits) {
    CStr text = formatter.FormatEditText(value);
    if (withUnits) {
        CStr units = formatter.GetUnitsText();
        if (!units.IsEmpty()) {
            text.AppendChar(u' ');
            text.Append(units);
        }
    }
    return text;
}

// The limits of plus and minus 1e300 serve just to give the formatter a range wide enough for the
// values shown here.
CStr Fixed(double value, int decimals) {
    TFormatter<double> f(-1e300, 1e300, 0.0, FixedFormat(0, decimals), FixedFormat(0, decimals));
    return f.FormatEditText(value);
}

// The stored size of the nested saturation table at the reader's position, or 0 when what lies
// there is no such record.
size_t StoredPsatSize(CInStream probe) {
    // The reader was passed by value, so looking ahead here leaves the caller's position where it
    // was.
    uint8_t version = 0;
    if (!probe.Get(version)) return 0;
    if (version == 2) {
        uint32_t count = 0;
        if (!probe.Get(count)) return 0;
        // Five bytes cover the version byte and the 32-bit count, and each entry takes 16. A count
        // of 3 gives 5 + 48 = 53 bytes.
        return 5 + static_cast<size_t>(count) * 16;
    }
    if (version == 1) {
        uint16_t count = 0;
        if (!probe.Get(count)) return 0;
        // The older form holds one entry more than its 16-bit count says, at 18 bytes each. A
        // count of 3 gives 5 + 4 * 18 = 77 bytes.
        return 5 + (static_cast<size_t>(count) + 1) * 18;
    }
    return 0;
}

}  // namespace

// ---- SData ----

void CAdsorptiveDataSubset::SData::CopyGasProperties(const SData& o) {
    // The record keeps its own description, adsorptive name, gas constant, thermal conductivity
    // and mixture settings, none of which are assigned here. A new field in SData has to be added
    // by hand if it should be copied.
    dosingMode = o.dosingMode;
    manifoldPressure = o.manifoldPressure;
    nonCondensable = o.nonCondensable;
    nonIdealityFactor = o.nonIdealityFactor;
    densityConversionFactor = o.densityConversionFactor;
    hardSphereDiameter = o.hardSphereDiameter;
    crossSectionalArea = o.crossSectionalArea;
    molecularWeight = o.molecularWeight;
    psatVsT = o.psatVsT;
    fpiFileName = o.fpiFileName;
    compressibilityCorrection = o.compressibilityCorrection;
    vaporPressureRelation = o.vaporPressureRelation;
    vaporParamA = o.vaporParamA;
    vaporParamB = o.vaporParamB;
    vaporParamC = o.vaporParamC;
    vaporTempLow = o.vaporTempLow;
    vaporTempHigh = o.vaporTempHigh;
    massSpecList = o.massSpecList;
    massSpecValues = o.massSpecValues;
    compressibilityData = o.compressibilityData;
    dosingOptionA = o.dosingOptionA;
    dosingOptionB = o.dosingOptionB;
    vaporTempControlled = o.vaporTempControlled;
    vaporTemperature = o.vaporTemperature;
}

// ---- construction ----

CAdsorptiveDataSubset::CAdsorptiveDataSubset(CCoordSubset* parent, uint16_t subsetId,
                                             const CStr& defaultName)
    : CCoordSubset(parent), m_subsetId(subsetId), m_data(std::make_unique<SData>()) {
    Construct(defaultName);
}

CAdsorptiveDataSubset::CAdsorptiveDataSubset(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                                             uint16_t subsetId, const CStr& defaultName)
    : CCoordSubset(hub, fileSpec, mode, false),
      m_subsetId(subsetId),
      m_data(std::make_unique<SData>()) {
    Construct(defaultName);
}

CAdsorptiveDataSubset::CAdsorptiveDataSubset(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                                             uint16_t subsetId, SNoLoad)
    : CCoordSubset(hub, fileSpec, mode, false),
      m_subsetId(subsetId),
      m_data(std::make_unique<SData>()) {
    // Unlike Construct, this path neither registers the gas descriptions nor searches the folder
    // by name, but it still reads the record's own file.
    SetDefaults();
    Attach();
    LoadFromFile(GetRootFile());
}

// The base constructor runs before m_data exists and cannot reach this class's overrides, so
// loading waits until here. The order matters: LoadByName acts only while the description is the
// default one, and the file is read last so that its stored values win over those found by name.
void CAdsorptiveDataSubset::Construct(const CStr& defaultName) {
    RegisterGasDescriptions();
    SetDefaults();
    Attach();
    LoadByName(defaultName);
    LoadFromFile(GetRootFile());
}

CAdsorptiveDataSubset::~CAdsorptiveDataSubset() = default;

CAdsorptiveDataSubset* CAdsorptiveDataSubset::Create(const CFileSpec& fileSpec, int32_t mode) {
    // The caller receives a plain pointer from new and has to see to its deletion.
    return new CAdsorptiveDataSubset(GetProgramFileManager(), fileSpec, mode, kSubsetId,
                                     CStr(u"N2"));
}

void* CAdsorptiveDataSubset::CreateEditor(void* parent) {
    // The editor lives in its container, which owns it.
    if (!parent || !FindDialogTemplate(GetEditorTemplateId())) return nullptr;
    // Both ends pass through void*, so the parent must have been given as a CContainer pointer,
    // and the result must be cast back to the editor type before it is used as any other.
    return new CAdsorptiveDataEditor(static_cast<unsigned>(GetEditorTemplateId()), *this,
                                     static_cast<CContainer*>(parent), false);
}

// ---- defaults ----

void CAdsorptiveDataSubset::SetDefaults() {
    // Puts the density factor back to the stored value until ApplyPropertySource is called again.
    m_usesPropertyLibrary = 0;
    SData& d = *m_data;
    d.description = DefaultDescription();
    d.adsorptiveName = CStr();
    d.dosingMode = 0;
    d.manifoldPressure = DManifoldPress::Formatter().GetDefault();
    d.crossSectionalArea = DAdsorbateCSArea::Formatter().GetDefault();
    d.molecularWeight = DAdsorbateMolWeight::Formatter().GetDefault();
    d.mfcGasConstant = DMFCGasConstant::Formatter().GetDefault();
    d.vaporParamA = DVaporParamA::Formatter().GetDefault();
    d.vaporParamB = DVaporParamB::Formatter().GetDefault();
    d.vaporParamC = DVaporParamC::Formatter().GetDefault();
    d.vaporTempLow = d.vaporTempHigh = DKelvin3::Formatter().GetDefault();
    d.vaporTemperature = DVaporTemperature::Formatter().GetDefault();
    d.thermalConductivity = DThermalConductivity::Formatter().GetDefault();
    d.activeGasPercent = DActiveGasPctConc::Formatter().GetDefault();
    d.nonCondensable = 0;
    d.nonIdealityFactor = 6.2e-05;
    d.densityConversionFactor = 0.0015468;
    d.hardSphereDiameter = 3.86;
    d.psatVsT.SetDefaults();
    d.fpiFileName = CStr();
    // Five values is also the length ReadData brings every record to.
    d.massSpecValues.assign(5, 0.0);
    d.compressibilityCorrection = 0;
    d.vaporPressureRelation = 0;
    d.dosingOptionA = d.dosingOptionB = d.vaporTempControlled = 0;
    d.isMixture = 0;
    d.balanceGasFile = CStr();
    d.activeGasFile = CStr();
    // The component list and the gas property table keep their contents.
    if (Option(NAdsOption::kHighManifold)) d.manifoldPressure = 1050.0;
    // A record without a parent stands for the whole file, so it alone stamps the file's
    // attributes. An existing family name is kept, while the format version and document kind are
    // written each time.
    if (!GetParent()) {
        if (CSubsetFile* file = GetRootFile(); file && IsOpen()) {
            if (file->GetAttribute(kAttrFamily).IsEmpty()) {
                if (auto* manager = dynamic_cast<CFileManager*>(GetHub()))
                    file->SetAttribute(kAttrFamily, manager->GetFamilyName(m_subsetId));
            }
            file->SetAttribute(kAttrFormatVersion, CStr(kFormatVersion));
            file->SetAttribute(kAttrDocumentKind, CStr(kRecordType));
        }
    }
    // Replaces the 0 set above, so the starting value follows the program option.
    d.compressibilityCorrection = Option(NAdsOption::kCompressibilityCorrection) ? 1 : 0;
}

// ---- stored form ----

uint32_t CAdsorptiveDataSubset::GetDataSize() const {
    // The fixed part follows WriteData: 8 two-byte fields, 15 doubles and a four-byte count make
    // 16 + 120 + 4 = 140, and one byte is added that WriteData does not itself write. Five mass
    // spectrometer values add 40, giving 181 before the strings and tables. A field added to
    // WriteData must be counted here as well.
    const SData& d = *m_data;
    return 141 + 8 * static_cast<uint32_t>(d.massSpecValues.size()) +
           d.description.GetStreamSize() + d.adsorptiveName.GetStreamSize() +
           d.fpiFileName.GetStreamSize() + d.balanceGasFile.GetStreamSize() +
           d.activeGasFile.GetStreamSize() + d.psatVsT.GetDataSize() +
           d.massSpecList.GetDataSize() + d.compressibilityData.GetDataSize();
}

int CAdsorptiveDataSubset::GetLegacyNameLength(uint8_t version, CInStream& in) const {
    if (version <= 5) return 4;
    if (version == 7) return 6;
    // Version 6 was written with both widths. With a 6-character name the saturation table
    // starts 50 bytes on, and the table file name behind it is a string in the older form.
    CInStream probe = in;
    // The 50 bytes are the 6-character name, two 16-bit fields and five doubles: 6 + 4 + 40. With
    // a 4-character name the table would start at 48. Whenever the probe does not fit, the answer
    // falls back to 4.
    if (!probe.Skip(50)) return 4;
    const size_t psatSize = StoredPsatSize(probe);
    if (psatSize == 0 || !probe.Skip(psatSize)) return 4;
    return IsLegacyStringNext(probe) ? 6 : 4;
}

uint16_t CAdsorptiveDataSubset::ReadData(CInStream& in) {
    using namespace NAdsOption;
    // Fields are read straight into the live data, so a return of 0 leaves those already read
    // changed. The order of the reads is the stored layout and must match WriteData for the newest
    // version.
    SData& d = *m_data;
    const uint8_t v = m_version;

    if (v >= 8) {
        if (!d.description.Read(in)) return 0;
        if (!d.adsorptiveName.Read(in)) return 0;
    } else {
        // Before version 8 the texts have fixed widths: the description takes 40 characters in
        // version 1 and 41 in versions 2 to 7.
        if (!ReadFixedAnsiText(in, v == 1 ? 40 : 41, d.description)) return 0;
        const int n = GetLegacyNameLength(v, in);
        if (!ReadFixedAnsiText(in, static_cast<size_t>(n), d.adsorptiveName)) return 0;
    }

    uint16_t mode = 0;
    if (!in.Get(mode)) return 0;
    if (v <= 2) {
        // The oldest records know just off and on, so a stored 5 becomes 1. The option checks
        // below are not applied to them.
        mode = mode != 0 ? 1 : 0;
    } else {
        // Value 2 has its present meaning from version 10 on, so older modes above 1 move up by
        // one: a stored 2 becomes 3 and a stored 3 becomes 4. This has to come before the option
        // checks, which test the present numbering.
        if (v <= 9 && mode > 1) ++mode;
        // A mode the program options do not allow falls back to 0. Mode 1 is accepted under either
        // option, mode 2 under one of them.
        if (mode == 1 && !Option(kDosingMode1) && !Option(kDosingModes12)) mode = 0;
        if (mode == 2 && !Option(kDosingModes12)) mode = 0;
    }
    d.dosingMode = mode;

    in.Get(d.manifoldPressure);
    d.nonCondensable = 0;
    if (v >= 4) in.Get(d.nonCondensable);
    in.Get(d.nonIdealityFactor);
    in.Get(d.densityConversionFactor);
    in.Get(d.hardSphereDiameter);
    in.Get(d.crossSectionalArea);
    // Records before version 11 have no molecular weight, so the value already held stays, be it
    // the default or one copied by LoadByName.
    if (v == 11 || v >= 12) in.Get(d.molecularWeight);
    if (v >= 13)
        in.Get(d.mfcGasConstant);
    else
        d.mfcGasConstant = DMFCGasConstant::Formatter().GetDefault();
    // One check covers the run of unchecked reads above, before the nested table is read from this
    // position.
    if (!in.Ok()) return 0;

    d.psatVsT.Read(in);
    d.fpiFileName = CStr();
    if (v >= 5 && !d.fpiFileName.Read(in)) return 0;

    bool skipRelation = false;
    if (v <= 5) {
        // Records up to version 5 store no correction value, so the program option decides, and
        // the property table starts from its defaults when the correction is on.
        const bool corrected = Option(kCompressibilityCorrection);
        d.compressibilityCorrection = corrected ? 1 : 0;
        if (corrected) d.compressibilityData.SetDefaults();
    } else {
        // Remembers where the correction value starts, so that the version 7 case below can go
        // back and read the same bytes as the component list.
        const size_t at = in.Pos();
        if (!in.Get(d.compressibilityCorrection)) return 0;
        if (!Option(kCompressibilityCorrection)) d.compressibilityCorrection = 0;
        if (v == 7 && in.Has(1) && in.Current()[0] == 0) {
            // Some version-7 records have no correction value: those two bytes were the start
            // of the component list.
            in.Seek(at);
            d.compressibilityCorrection = 1;
            skipRelation = true;
        }
    }

    if (v >= 15 && !skipRelation) {
        in.Get(d.vaporPressureRelation);
        in.Get(d.vaporParamA);
        in.Get(d.vaporParamB);
        in.Get(d.vaporParamC);
        in.Get(d.vaporTempLow);
        in.Get(d.vaporTempHigh);
    }

    if (v <= 6) {
        d.massSpecList.Clear();
        d.massSpecValues.assign(5, 0.0);
    } else if (d.massSpecList.Read(in)) {
        uint32_t count = 0;
        if (!in.Get(count)) return 0;
        // The count is checked against both the limit and the bytes left before memory is set
        // aside, so a damaged count such as 4 billion ends the read here.
        if (count > kMaxMassSpecValues || !in.Has(static_cast<size_t>(count) * 8)) return 0;
        d.massSpecValues.assign(count, 0.0);
        for (double& value : d.massSpecValues) in.Get(value);
    } else {
        d.massSpecValues.assign(5, 0.0);
    }
    // Brings the list to exactly five: three stored values gain two zeros, and of seven the last
    // two are dropped.
    d.massSpecValues.resize(5, 0.0);

    // In versions 5 to 8 this table is a subset of its own, which LoadFromFile reads after this
    // method.
    if (v >= 9) d.compressibilityData.Read(in);

    // Version 11 lacks these fields although version 10 has them. Version 10 carries the dosing
    // fields, version 11 the molecular weight, and version 12 both, so the test cannot be
    // shortened to v >= 10.
    if (v == 10 || v >= 12) {
        in.Get(d.dosingOptionA);
        in.Get(d.dosingOptionB);
        in.Get(d.vaporTempControlled);
        if (!Option(kVaporTempControl)) d.vaporTempControlled = 0;
        in.Get(d.vaporTemperature);
    }

    // Older records leave the conductivity and the mixture settings as they were before the read.
    if (v >= 14) {
        in.Get(d.thermalConductivity);
        in.Get(d.isMixture);
        in.Get(d.activeGasPercent);
        if (!d.balanceGasFile.Read(in) || !d.activeGasFile.Read(in)) return 0;
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CAdsorptiveDataSubset::WriteData(COutStream& out) const {
    // Writes one layout without looking at m_version. The sequence has to stay in step with the
    // newest branch of ReadData and with GetDataSize. If a nested table fails, 0 is returned with
    // the earlier fields already in the stream.
    const SData& d = *m_data;
    d.description.Write(out);
    d.adsorptiveName.Write(out);
    out.PutU16(d.dosingMode);
    out.PutF64(d.manifoldPressure);
    out.PutU16(d.nonCondensable);
    out.PutF64(d.nonIdealityFactor);
    out.PutF64(d.densityConversionFactor);
    out.PutF64(d.hardSphereDiameter);
    out.PutF64(d.crossSectionalArea);
    out.PutF64(d.molecularWeight);
    out.PutF64(d.mfcGasConstant);
    if (!d.psatVsT.Write(out)) return 0;
    d.fpiFileName.Write(out);
    out.PutU16(d.compressibilityCorrection);
    out.PutU16(d.vaporPressureRelation);
    out.PutF64(d.vaporParamA);
    out.PutF64(d.vaporParamB);
    out.PutF64(d.vaporParamC);
    out.PutF64(d.vaporTempLow);
    out.PutF64(d.vaporTempHigh);
    if (!d.massSpecList.Write(out)) return 0;
    out.PutU32(static_cast<uint32_t>(d.massSpecValues.size()));
    for (double value : d.massSpecValues) out.PutF64(value);
    if (!d.compressibilityData.Write(out)) return 0;
    out.PutU16(d.dosingOptionA);
    out.PutU16(d.dosingOptionB);
    out.PutU16(d.vaporTempControlled);
    out.PutF64(d.vaporTemperature);
    out.PutF64(d.thermalConductivity);
    out.PutU16(d.isMixture);
    out.PutF64(d.activeGasPercent);
    d.balanceGasFile.Write(out);
    d.activeGasFile.Write(out);
    return 1;
}

// ---- file ----

uint16_t CAdsorptiveDataSubset::LoadFromFile(CSubsetFile* file) {
    const uint16_t result = CCoordSubset::LoadFromFile(file);
    // Without a file there is no second step, and the base result stands.
    if (!file) return result;
    const uint8_t version = GetVersionByte();
    // Records before version 5 have no gas property table in any form, so it is set to defaults
    // instead of keeping what LoadByName may have copied.
    if (version < 5) {
        m_data->compressibilityData.SetDefaults();
        return result;
    }
    if (version <= 8) {
        // These versions kept the gas property table in a subset of its own.
        CCompressibilityData part(this, m_data->compressibilityData,
                                  CCompressibilityData::kAdsorptiveRootId, version);
        const bool loaded = part.Load(*file);
        // The record counts as loaded when both the main part and the separate table were read.
        return result != 0 && loaded ? 1 : 0;
    }
    return result;
}

uint16_t CAdsorptiveDataSubset::SaveToFile(CSubsetFile* file) {
    const uint16_t result = CCoordSubset::SaveToFile(file);
    // A nested record must not overwrite the attributes of the file its parent owns, so only a
    // record without a parent sets them. They repeat values from the record so that the name can
    // be found without reading the whole of it, as LoadByName does.
    if (!GetParent() && file) {
        CStr family;
        if (auto* manager = dynamic_cast<CFileManager*>(GetHub()))
            family = manager->GetFamilyName(m_subsetId);
        // With no family name to offer, the attribute already in the file is left alone.
        if (!family.IsEmpty()) file->SetAttribute(kAttrFamily, family);
        file->SetAttribute(kAttrFormatVersion, CStr(kFormatVersion));
        file->SetAttribute(kAttrDocumentKind, CStr(kRecordType));
        file->SetAttribute(kAttrDescription, m_data->description);
        file->SetAttribute(kAttrAdsorptiveName, m_data->adsorptiveName);
        file->SetAttribute(kAttrIsMixture, Number(m_data->isMixture));
        file->SetAttribute(kAttrDosingMode, Number(m_data->dosingMode));
        // Comes after the attributes so that they are included in the commit.
        file->Commit();
    }
    return result;
}

int32_t CAdsorptiveDataSubset::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    // Answers a request of kind 9 with parameter 1 for this record's own key by writing the
    // adsorptive name. Other requests, and ones that are not data requests, go on to the base
    // class.
    if (key == GetOwnKey() && request.m_kind == 9 && request.m_parameter == 1) {
        if (auto* data = dynamic_cast<CDataRequest*>(&request)) {
            m_data->adsorptiveName.Write(data->GetStream());
            return kHubAccept;
        }
    }
    return CCoordSubset::OnHubRequest(key, request);
}

// ---- accessors with logic ----

DAdsorbateCSArea CAdsorptiveDataSubset::GetCrossSectionalAreaValue() const {
    return DAdsorbateCSArea(m_data->crossSectionalArea);
}

DAdsorbateMolWeight CAdsorptiveDataSubset::GetMolecularWeight() const {
    return DAdsorbateMolWeight(m_data->molecularWeight);
}

double CAdsorptiveDataSubset::GetDensityConversionFactor(double temperatureK,
                                                         CGasCompressibilityBase& source) const {
    if (Option(NAdsOption::kDensityFromSource) || m_usesPropertyLibrary) {
        // Divides the liquid molar volume by the gas molar volume; WriteXml multiplies by the same
        // constant to get back. The test below turns negative and not-a-number results into 0, so
        // 0 means that the source had no usable volume.
        const double factor = source.GetLiquidMolarVolume(temperatureK) / kStpMolarVolume;
        return factor > 0 ? factor : 0.0;
    }
    return m_data->densityConversionFactor;
}

DManifoldPress CAdsorptiveDataSubset::GetDosingPressureLimit(double temperatureK) {
    DManifoldPress limit;
    limit.SetValue(m_data->manifoldPressure);
    CGasCompressibilityTable& table = GetCompressibilityTable();
    // The cap applies just with correction value 0, a filled table and a temperature other than 0;
    // otherwise the manifold pressure stands alone.
    if (m_data->compressibilityCorrection == 0 && !table.IsEmpty() && temperatureK != 0) {
        double psat = 0;
        // The second lookup is tried when the first fails, and if both fail the limit stays as it
        // was. With a manifold pressure of 925, a saturation pressure of 760 lowers the limit to
        // 741, while 1000 would give 975 and leaves 925.
        if (table.GetSaturationPressure(psat, temperatureK, false) ||
            table.GetSaturationPressure(psat, temperatureK, true))
            limit.SetValue(std::min(0.975 * psat, m_data->manifoldPressure));
    }
    return limit;
}

void CAdsorptiveDataSubset::ApplyPropertySource(CGasCompressibilityBase& source,
                                                double analysisTemperatureK) {
    // From here on GetDensityConversionFactor asks the source instead of using the stored factor,
    // even for a gas already marked non-condensable.
    m_usesPropertyLibrary = 1;
    if (m_data->nonCondensable) return;
    double psat = 0;
    // A gas condenses if the temperature is below critical and the source can give a saturation
    // pressure; the pressure itself is not used. The flag is only ever set here, so a later call
    // at a lower temperature does not clear it.
    const bool condensable = analysisTemperatureK < source.GetCriticalTemperature() &&
                             source.GetSaturationPressure(psat, analysisTemperatureK, false);
    if (!condensable) m_data->nonCondensable = 1;
}

void CAdsorptiveDataSubset::ComputeMixtureProperties(const CAdsorptiveDataSubset& active,
                                                     const CAdsorptiveDataSubset& balance) {
    SData& d = *m_data;
    double x = d.activeGasPercent / 100.0;
    if (x > 1) x = 1;
    // Written as a negated test so that a not-a-number percentage also ends up as 0.
    if (!(x > 0)) x = 0;
    const SData& a = *active.m_data;
    const SData& b = *balance.m_data;

    // The reciprocals of the constants mix linearly: 1/k = x/kA + (1 - x)/kB. With kA = 1, kB =
    // 0.5 and x = 0.5 the result is 0.5 / 0.75, about 0.667. If either constant is not positive, a
    // true mixture keeps its former value.
    const double kA = a.mfcGasConstant, kB = b.mfcGasConstant;
    if (x == 1)
        d.mfcGasConstant = kA;
    else if (x == 0)
        d.mfcGasConstant = kB;
    else if (kA > 0 && kB > 0)
        d.mfcGasConstant = kA * kB / (kA * (1 - x) + kB * x);

    // The pure cases are taken first because the ratio r below divides by x, and x = 1 makes r
    // zero, by which termB divides. The clamping above makes the exact comparisons reliable.
    if (x == 1) {
        d.thermalConductivity = a.thermalConductivity;
    } else if (x == 0) {
        d.thermalConductivity = b.thermalConductivity;
    } else {
        const double dA = a.hardSphereDiameter, dB = b.hardSphereDiameter;
        const double mA = a.molecularWeight, mB = b.molecularWeight;
        if (dA > 0 && dB > 0 && mA > 0 && mB > 0) {
            // The ratio of balance gas to active gas. Each gas's conductivity is reduced by the
            // share of the other, weighted by diameters and molecular weights. For gases of equal
            // size and weight the weights become 1, so x = 0.25 gives r = 3 and the sum is 0.25 of
            // A plus 0.75 of B.
            const double r = (1 - x) / x;
            const double sB = (dA + dB) / (2 * dB);
            const double sA = (dA + dB) / (2 * dA);
            const double termB =
                b.thermalConductivity / (1 + sB * sB * std::sqrt((mA + mB) / (2 * mA)) / r);
            const double termA =
                a.thermalConductivity / (1 + sA * sA * std::sqrt((mA + mB) / (2 * mB)) * r);
            d.thermalConductivity = termA + termB;
        }
    }
}

void CAdsorptiveDataSubset::ClearCompressibilityTable() {
    // Replaces the table alone; the free-space setting stored beside it is kept.
    m_data->compressibilityData.m_table = CGasCompressibilityTable();
}

void CAdsorptiveDataSubset::LoadByName(const CStr& name) {
    if (g_loadingByName) return;
    // A description other than the default means that the record already has content, which a
    // search by name must not replace.
    if (m_data->description.Text() != DefaultDescription().Text()) return;
    const CStr folder = GetAdsorptiveFolder();
    if (folder.IsEmpty()) return;
    for (const CFileSpec& itemSpec : ListAdsorptiveFiles(folder)) {
        CStr attribute;
        {
            // The file is opened by itself just to read the attribute, and the inner block closes
            // it before the same file is opened as a full record.
            Hub plain;
            CSubsetFile file(&plain, itemSpec, SHubKey{}, kOpenReadOnlyShared);
            if (!file.IsOpen()) continue;
            attribute = file.GetAttribute(kAttrAdsorptiveName);
        }
        // The comparison is exact, including case. Files come in sorted order, so among several
        // with the same name the first is taken, and the search ends there even if it cannot be
        // opened as a record.
        if (attribute.Text() != name.Text()) continue;
        // The constructor called next runs LoadByName itself; the flag makes that inner call
        // return at once.
        g_loadingByName = true;
        Hub* hub = dynamic_cast<CFileManager*>(GetHub()) ? GetHub() : GetProgramFileManager();
        auto found = std::make_unique<CAdsorptiveDataSubset>(hub, itemSpec, kAccessSharedRead,
                                                             kSubsetId, CStr(u"N2"));
        g_loadingByName = false;
        if (found->IsOpen()) CopyValues(*found);
        return;
    }
}

// ---- XML ----

void CAdsorptiveDataSubset::WriteXml(pugi::xml_node node) const {
    // Callers hand either the document's root or the sample information element itself.
    pugi::xml_node info = std::string_view(node.name()) == "sampleInformation"
                              ? node
                              : node.child("sampleInformation");
    if (!info) info = node.append_child("sampleInformation");
    const SData& d = *m_data;
    AppendGasXmlString(info, "adsorptive", d.adsorptiveName.ToUtf8());
    AppendGasXmlFloat(info, "molecularWeight", d.molecularWeight);
    AppendGasXmlFloat(info, "molecularCrossSectionalArea", d.crossSectionalArea);
    AppendGasXmlFloat(info, "hardSphereDiameter", d.hardSphereDiameter);
    // Writes the bare file name, without folder or extension.
    AppendGasXmlString(info, "fpiFileName", CFileSpec(d.fpiFileName).GetStem().ToUtf8());
    // When densities come from the property source, the stored table and factor are not the ones
    // in use, so both are left out.
    if (!Option(NAdsOption::kDensityFromSource)) {
        pugi::xml_node data = AppendGasXmlData(info, "adsorptivePsatVsT");
        d.psatVsT.WriteXml(data);
        AppendGasXmlFloat(info, "liquidMolarVolume", d.densityConversionFactor * kStpMolarVolume);
    }
}

bool WriteSampleAdsorptiveXml(pugi::xml_node node, const CCoordSubset& sample) {
    // Accepts either the adsorptive record itself or a sample that has one as a child. When
    // neither is found, nothing is written and the result is false.
    const auto* adsorptive = dynamic_cast<const CAdsorptiveDataSubset*>(
        sample.GetSubsetId() == CAdsorptiveDataSubset::kSubsetId
            ? &sample
            : sample.FindChild(CAdsorptiveDataSubset::kSubsetId));
    if (!adsorptive) return false;
    adsorptive->WriteXml(node);
    return true;
}

// ---- texts and report ----

CStr CAdsorptiveDataSubset::CompressibilityCorrectionText(uint16_t value) {
    static constexpr uint32_t kTexts[] = {3466, 3484};
    return CStr::CStrFromResource(value < 2 ? kTexts[value] : kTextInvalidEnum);
}

CStr CAdsorptiveDataSubset::DosingModeText(uint16_t value) {
    // Indexed by the mode value, so the order matters although the resource numbers are not in
    // sequence. ReadData does not limit stored modes to this range, so a value of 5 or more gets
    // the text for an invalid value.
    static constexpr uint32_t kTexts[] = {3472, 3479, 3480, 3473, 3481};
    return CStr::CStrFromResource(value < 5 ? kTexts[value] : kTextInvalidEnum);
}

CStr CAdsorptiveDataSubset::VaporPressureRelationText(uint16_t value) {
    static constexpr uint32_t kTexts[] = {3474, 3495};
    return CStr::CStrFromResource(value < 2 ? kTexts[value] : kTextInvalidEnum);
}

CStr CAdsorptiveDataSubset::GetDosingOptionText() const {
    if (Option(NAdsOption::kDosingOptions))
        return CStr(LoadFormat(3215) % Options().GetValue(NAdsOption::kDosingOptionValue));
    return CStr::CStrFromResource(3216);
}

std::vector<SAdsReportRow> CAdsorptiveDataSubset::GetReportRows() const {
    using namespace NAdsOption;
    // The order in which rows are added is the order of the report. Labels stay resource numbers
    // here and are turned into text by AddReportSection.
    const SData& d = *m_data;
    std::vector<SAdsReportRow> rows;
    auto value = [&rows](uint32_t label, const CStr& text) {
        rows.push_back({label, SAdsReportRow::kValue, text, false});
    };
    auto yesNo = [&rows](uint32_t label, bool yes) {
        rows.push_back({label, SAdsReportRow::kYesNo, CStr(), yes});
    };
    auto header = [&rows](uint32_t label) {
        rows.push_back({label, SAdsReportRow::kHeader, CStr(), false});
    };

    value(3203, CStr(MakeFormat(u"%s (%s)") % d.description.ToWide() % d.adsorptiveName.ToWide()));
    if (!Option(kCorrectionChoice) || Option(kCompressibilityCorrection))
        yesNo(3225, d.nonCondensable != 0);
    value(3206, Formatted(DManifoldPress::Formatter(), d.manifoldPressure, true));
    if (Option(kHardSphereRow))
        value(3209, Formatted(GasReportLengthFormatter(), d.hardSphereDiameter, true));
    value(3210, Formatted(DAdsorbateCSArea::Formatter(), d.crossSectionalArea, true));
    value(3226, Formatted(DAdsorbateMolWeight::Formatter(), d.molecularWeight, false));
    if (Option(kGasConstant))
        value(3227, Formatted(DMFCGasConstant::Formatter(), d.mfcGasConstant, false));
    value(3331, Formatted(DThermalConductivity::Formatter(), d.thermalConductivity, false));
    if (Option(kMixture)) {
        yesNo(3332, d.isMixture != 0);
        // The component files and the percentage are listed for a mixture alone, as they say
        // nothing about a single gas.
        if (d.isMixture) {
            value(3333, d.balanceGasFile);
            value(3334, d.activeGasFile);
            value(3235, Formatted(DActiveGasPctConc::Formatter(), d.activeGasPercent, false));
        }
    }
    auto factorRows = [&] {
        value(3207, Fixed(d.nonIdealityFactor, 7));
        value(3208, Fixed(d.densityConversionFactor, 7));
    };
    // Without the choice option the two factors stand without a heading. With it, value 1 lists
    // them under a heading and value 0 lists the table settings instead; other values add no rows.
    if (!Option(kCorrectionChoice)) {
        factorRows();
    } else if (d.compressibilityCorrection == 1) {
        header(3229);
        factorRows();
    } else if (d.compressibilityCorrection == 0) {
        if (Option(kCompressibilityCorrection)) header(3228);
        if (Option(kFreeSpaceCorrectionRow))
            yesNo(3230, d.compressibilityData.m_useFSCorrection == 1);
        value(3231, d.fpiFileName);
    }
    if (Option(kDosingModeRow)) {
        // Mode 2 would reach resource 3215 by the sum below, but that is the format text which
        // GetDosingOptionText has to fill in. Mode 1 takes the same route when its own option is
        // off; otherwise it uses 3213 + 1 = 3214.
        const bool named = d.dosingMode == 2 || (d.dosingMode == 1 && !Option(kDosingMode1));
        value(3212, named ? GetDosingOptionText() : CStr::CStrFromResource(3213u + d.dosingMode));
        if (Option(kDosingOptions) && (d.dosingMode == 1 || d.dosingMode == 2)) {
            yesNo(3220, d.dosingOptionA != 0);
            yesNo(3221, d.dosingOptionB != 0);
        }
        if (d.dosingMode == 3) {
            value(3223, Formatted(DVaporTemperature::Formatter(), d.vaporTemperature, true));
            yesNo(3222, d.vaporTempControlled != 0);
        }
    }
    return rows;
}

void* CAdsorptiveDataSubset::AddReportSection(IGasReportPage& page, void* after, bool show) const {
    std::unique_ptr<IGasOptionTable> table = page.AddOptionTable(after, CStr(), show);
    for (const SAdsReportRow& row : GetReportRows()) {
        const CStr label = CStr::CStrFromResource(row.label);
        if (row.kind == SAdsReportRow::kYesNo)
            table->AddYesNoRow(label, row.yes);
        else
            table->AddRow(label, row.value);  // a header row has no value
    }
    // Released here and not at the end of the method, so that the option table is finished with
    // before the saturation table is added to the same page.
    table.reset();
    if (Option(NAdsOption::kPsatTableRows)) m_data->psatVsT.AddReportTable(page, after);
    return after;
}

void* CAdsorptiveDataSubset::AddReportSection(void* page, void* model, void* exportOptions,
                                              void* item) {
    std::unique_ptr<IGasReportPage> reportPage = MakeGasReportPage(page, model, exportOptions);
    // If no page could be made, the item passed in is returned unchanged, so the caller can go on
    // from it.
    return reportPage ? AddReportSection(*reportPage, item) : item;
}

// ---- the adsorptive folder ----

CStr GetAdsorptiveFolder() {
    CFileSubsystem* files = GetFileSubsystem();
    // An empty result means that there is no folder yet; LoadByName tests for it before listing
    // files.
    if (!files || !files->IsInitialised()) return CStr();
    return files->GetTypeDirectory(0);
}

std::vector<CFileSpec> ListAdsorptiveFiles(const CStr& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string path = folder.ToUtf8();
    // Errors go to ec instead of being thrown, so a missing or unreadable folder gives an empty
    // list. An error while moving on ends the listing with the files found so far.
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        // Raising the extension to upper case accepts ".adp" and ".Adp" too. The unsigned char
        // parameter matters because toupper is undefined for negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (ext == ".ADP") names.push_back(it->path().string());
    }
    // The file system returns entries in no fixed order. Sorting makes the first match in
    // LoadByName and the positions in the combo repeatable.
    std::sort(names.begin(), names.end());
    std::vector<CFileSpec> specs;
    specs.reserve(names.size());
    for (const std::string& name : names) specs.emplace_back(CStr::FromUtf8(name));
    return specs;
}

}  // namespace qvx
