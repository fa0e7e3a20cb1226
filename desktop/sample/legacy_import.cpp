// The import of sample files of earlier programs: recognition, the fixed records, the gas-data
// files beside them, and the collected data's share of each record.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "desktop/calc/isotherm_conversions.h"
#include "desktop/records/file_spec.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/mm_point.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"

// Joins two 16-bit halves, low half first, so halves 0x0000 and 0x3F80 give 1.0. The bits go
// through memcpy because a pointer cast would break the aliasing rule and could read a misaligned
// address.
float CLegacyRecord::F32(size_t at) const {
    uint32_t bits = static_cast<uint32_t>(U16(at)) | static_cast<uint32_t>(U16(at + 2)) << 16;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The inverse of F32: the low 16 bits go to at and the high 16 to at + 2. The two must keep the
// same order or a written value would not read back.
void CLegacyRecord::SetF32(size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    SetU16(at, static_cast<uint16_t>(bits));
    SetU16(at + 2, static_cast<uint16_t>(bits >> 16));
}

// Ends at the first zero byte or after width bytes, whichever comes first, so a field filled to
// its full width needs no terminator.
std::string CLegacyRecord::Text(size_t at, size_t width) const {
    std::string s;
    for (size_t i = 0; i < width; ++i) {
        uint8_t c = U8(at + i);
        if (c == 0) break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

// Goes by the name alone and never opens the file. The extension is tested before the first two
// letters, so "SINGLE.MGD" is kMgd, while "sm012.dat" is kSm.
ELegacyKind RecogniseLegacyFile(const std::string& path) {
    std::filesystem::path p(path);
    std::string ext = p.extension().string();
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a char above 127 can be.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".MGD") return ELegacyKind::kMgd;
    if (ext == ".HISH") return ELegacyKind::kHish;
    std::string stem = p.stem().string().substr(0, 2);
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "SI") return ELegacyKind::kSi;
    if (stem == "SM") return ELegacyKind::kSm;
    if (stem == "SK") return ELegacyKind::kSk;
    return ELegacyKind::kUnknown;
}

namespace {

// Layout of the pressure points of the 3,072-byte records (old layouts 3, 4 and 5) and of the
// .MGD record (old layout 1).
struct SPointLayout {
    // Byte offsets into the record, with capacity counted in points. Pressures and quantities are
    // 4-byte floats, times 2-byte integers. With desorptionIsCount set, the record has no
    // desorption index of its own, and the point count stands in for it.
    size_t count, desorption, pressure, adsorbed, time, mass, capacity;
    bool desorptionIsCount;
};
// The arrays follow one another without gaps: 200 floats from 0x6D6 end at 0x9F6, where the times
// begin, and 200 times end at 0xB86, where the Po count lies. A larger capacity would read one
// array's bytes as another's.
constexpr SPointLayout kLayoutSi{0x6D2, 0x6D4, 0x2E9, 0x6D6, 0x9F6, 0xC1, 200, false};
constexpr SPointLayout kLayoutSm{0x6CB, 0x6CB, 0x2D9, 0x6CD, 0x9ED, 0xC1, 200, true};
// Here too the arrays adjoin: 1000 floats from 0x219C end at 0x313C, and 1000 more end at 0x40DC.
constexpr size_t kMgdCount = 0x2198, kMgdPressure = 0x219C, kMgdAdsorbed = 0x313C,
                 kMgdTime = 0x40DC, kMgdMass = 0x2148, kMgdCapacity = 1000;

// Old Po arrays hold 20 readings.
constexpr size_t kOldPoCapacity = 20;

// A mass from an old record as a divisor: one that is not a positive number counts as 1 g.
ForeignIsothermReader& ForeignReader() {
    // A function-local static is built on first use, so a reader can be registered during the
    // start-up of another source file whatever the initialization order. Callers test it before
    // calling, as none may be registered.
    static ForeignIsothermReader reader;
    return reader;
}

LegacyPartsImporter& PartsImporter() {
    static LegacyPartsImporter importer;
    return importer;
}

// Fields of the 3,072-byte records that the sample hands to its parts.
constexpr size_t kReportTextAt = 104, kConditionsByteAt = 201, kReportBlockAt = 202,
                 kSmAdsorptiveValueAt = 232;
// Where ImportOldFile finds the conditions block and the gas code, and the two-byte field it
// copies within the record before it hands out the blocks.
struct SLegacyOffsets {
    size_t conditions, gas, copyTarget, copySource;
};
const SLegacyOffsets& LegacyOffsets(ELegacyKind kind) {
    static constexpr SLegacyOffsets kSi{656, 710, 743, 1746}, kSm{612, 655, 727, 1739},
        kSk{655, 717, 743, 1746};
    // Any kind other than kSm and kSk gets the SI offsets. The .MGD import does not come through
    // here.
    return kind == ELegacyKind::kSm ? kSm : kind == ELegacyKind::kSk ? kSk : kSi;
}

constexpr unsigned kTextForeignModel = 8620;
constexpr unsigned kTextNotOldSample = 6603;
// Why an older file is refused, each with the file's path.
constexpr unsigned kTextImportTooShort = 39106;
constexpr unsigned kTextImportNoSample = 39107;
constexpr unsigned kTextImportMarkedUnreadable = 39108;
constexpr unsigned kTextImportKindNotRead = 39109;
constexpr unsigned kTextImportMassAssumed = 39110;
// The adsorptive, a part of the analysis conditions.
constexpr uint16_t kForeignAdsorptiveId = 320;

// Zero, negative, infinite and NaN masses all become 1.0, which leaves the quantities undivided.
// The substitution is noted in messages, or passes silently when that is null.
double UsableMass(float mass, CStr* messages) {
    if (std::isfinite(mass) && mass > 0) return mass;
    if (messages)
        messages->Append(CStr::CStrFromResource(kTextImportMassAssumed)).Append(CStr(u"\r\n"));
    return 1.0;
}

}  // namespace

// Replaces any importer registered before.
void RegisterLegacyPartsImporter(LegacyPartsImporter importer) {
    PartsImporter() = std::move(importer);
}

// Without a registered importer this does nothing, and the import goes on with the sample's parts
// as they stand.
void CGasAdsSample::ImportLegacyParts(const SLegacyPartsInput& parts, CStr& errors) {
    if (PartsImporter()) PartsImporter()(*this, parts, errors);
}

void RegisterForeignIsothermReader(ForeignIsothermReader reader) {
    ForeignReader() = std::move(reader);
}

// Fills the collected data from a file the reader has accepted; ImportHishFile checks valid first.
// The Po is stored as an entered value and the reading lists are emptied, so no earlier
// measurement remains beside it.
void CGasAdsCollectedData::ImportHish(const SForeignIsotherm& file) {
    m_modelId = CStr::CStrFromResource(kTextForeignModel);
    m_serialNumber = CStr(u"NIST REFPROP 8.0");
    m_gasData->m_useFSCorrection = 1;
    // Free space from the helium steps of the companion file.
    CGasCollFreespace& fs = *m_freespace;
    fs.m_type = CGasCollFreespace::kMeasured;
    fs.m_haveMeasuredAmbient = fs.m_haveMeasuredAnalysis = 1;
    fs.m_measuredAmbientStatus = fs.m_measuredAnalysisStatus = 0;
    fs.m_measuredAmbient = file.ambientFreeSpace;
    fs.m_measuredAnalysis = file.analysisFreeSpace;
    // Po at the mean sample temperature, as the reader worked it out.
    CGasCollPoAndT& po = *m_poAndT;
    po.m_interval.Clear();
    po.m_port3.Clear();
    po.m_eachPoint.Clear();
    po.m_havePoOverSample = 0;
    po.m_poOption = CGasCollPoAndT::kEnter;
    // A value that is not finite and positive leaves its field as it was, here and in the two
    // tests below.
    if (std::isfinite(file.saturationPressure) && file.saturationPressure > 0)
        po.m_enteredPo = file.saturationPressure;
    if (std::isfinite(file.sampleTemperature) && file.sampleTemperature > 0)
        po.m_enteredTemperature = file.sampleTemperature;
    if (std::isfinite(file.manifoldTemperature) && file.manifoldTemperature > 0)
        po.m_ambientTemperature = file.manifoldTemperature;
    // Points: only as many as both columns hold; the desorption starts after the last
    // occurrence of the highest pressure.
    const double mass = SampleMass() > 0 ? SampleMass() : 1.0;
    CGasCollPressTable& t = *m_pressureTable;
    t.m_table.RemoveAll();
    // The cap keeps the 16-bit desorption index from wrapping: with 65534 points the highest index
    // is 65533, and one past it still fits.
    const size_t n = std::min(
        {file.pressures.size(), file.quantities.size(), static_cast<size_t>(UINT16_MAX - 1)});
    size_t highest = 0;
    double top = 0;
    for (size_t i = 0; i < n; ++i) {
        const double p = file.pressures[i];
        // Because of >=, equal maxima move the mark forward. Pressures 10, 50, 50, 30 give highest
        // = 2, so desorption starts at 3. A steadily rising run ends with the start equal to n,
        // meaning no desorption points.
        if (p >= top) {
            top = p;
            highest = i;
        }
        t.m_table.Append(CPressureData(p, 0, file.quantities[i] / mass, 0, 0));
    }
    t.m_desorptionStart = static_cast<uint16_t>(n == 0 ? 0 : highest + 1);
}

// Layout 1 is the .MGD record, and 3, 4 and 5 are the SI, SK and SM records. Po and free space are
// filled before the points, because relative pressures need the Po and the final recomputation
// needs all three. Quantities are divided by the sample mass as they are read.
void CGasAdsCollectedData::ImportOldRecord(int layout, const CLegacyRecord& r, CStr* messages) {
    // First byte 4 marks data typed in by hand. Layout 1 does not consult it.
    const bool entered = r.U8(0) == 4;
    // Identification and times.
    m_dataFlag = 0;
    m_applicationText.Empty();
    m_fsFactorStored = 0.0075;
    m_nonIdealityCorrectionStored = 0;
    double mass = 1.0;
    CGasCollPoAndT& po = *m_poAndT;
    CGasCollFreespace& fs = *m_freespace;
    fs.m_reference.Clear();
    fs.m_reserved = 0;
    fs.m_portVolume = 0;
    fs.m_referenceAnalysis = 0;
    const float k = static_cast<float>(CGasCollFreespace::kZeroCelsiusF);
    // Replaces the interval list with at most 20 readings, values in 4-byte steps and times in
    // 2-byte steps. In the SI layout reading 3 takes its value from 0xB88 + 12 = 0xB94 and its
    // time from 0xBD8 + 6 = 0xBDE.
    auto readPoList = [&](size_t countAt, size_t poAt, size_t timeAt) {
        po.m_interval.Clear();
        const size_t n = CLegacyRecord::Clamp(r.I16(countAt), kOldPoCapacity);
        for (size_t i = 0; i < n; ++i)
            po.m_interval.SetAt(static_cast<uint16_t>(i), r.F32(poAt + 4 * i),
                                r.U16(timeAt + 2 * i));
        return n;
    };
    if (layout == 1) {
        mass = UsableMass(r.F32(kMgdMass), messages);
        po.m_interval.Clear();
        po.m_port3.Clear();
        po.m_eachPoint.Clear();
        po.m_havePoOverSample = 0;
        po.m_poOption = CGasCollPoAndT::kEnter;
        fs.m_haveMeasuredAmbient = fs.m_haveMeasuredAnalysis = 1;
        fs.m_measuredAmbient = 0;
        fs.m_measuredAmbientStatus = fs.m_measuredAnalysisStatus = 0;
        // Byte 0x104 says whether the stored free space counts. When it is zero the free space
        // becomes 0, though it is still flagged as measured.
        fs.m_measuredAnalysis = r.U8(0x104) ? r.F32(0x2194) * 760.0 : 0.0;
        fs.m_referenceAnalysis = r.F32(0x20D6);
        // Points: fixed arrays of 1000.
        CGasCollPressTable& t = *m_pressureTable;
        t.m_table.RemoveAll();
        const size_t n = CLegacyRecord::Clamp(r.U16(kMgdCount), kMgdCapacity);
        // The value n doubles as "not found yet": the search below runs only while it stands, and
        // if no point qualifies the whole table counts as adsorption.
        size_t desorption = n;
        for (size_t i = 0; i < n; ++i) {
            const double p = r.F32(kMgdPressure + 4 * i);
            const double q = r.F32(kMgdAdsorbed + 4 * i) / mass;
            CPressureData row(p, 0, q, 0, r.U16(kMgdTime + 2 * i));
            if (i >= 1 && desorption == n) {
                // Row i - 1 exists because each earlier pass appended exactly one row.
                const CPressureData& prev = t.Row(static_cast<uint16_t>(i - 1));
                // Both pressure and quantity must fall. With pressures 100, 99, 120, 80 and
                // quantities 5, 6, 7, 6.5, the dip at index 1 is passed over because the quantity
                // rose, and desorption starts at index 3.
                if (p < prev.ValueAt(0) && q < prev.ValueAt(4)) desorption = i;
            }
            t.m_table.Append(row);
        }
        t.m_desorptionStart = static_cast<uint16_t>(desorption);
    } else {
        // Layouts 3 and 4 share the SI positions; only layout 5 has its own.
        const SPointLayout& L = layout == 5 ? kLayoutSm : kLayoutSi;
        mass = UsableMass(r.F32(L.mass), messages);
        // Po.
        po.m_port3.Clear();
        po.m_eachPoint.Clear();
        po.m_havePoOverSample = 0;
        const size_t poCount = layout == 5 ? 0xB7D : 0xB86;
        const size_t poAt = layout == 5 ? 0xB7F : 0xB88;
        const size_t poTime = layout == 5 ? 0xBCF : 0xBD8;
        // SK records decide by the flag byte 0x2B6, the same byte 694 that LegacyMeanPo tests, and
        // by a positive count. The entered mark plays no part, since ImportOldFile passes no
        // entered SK record to this method.
        if (layout == 4) {
            po.m_psat.Clear();
            if (r.U8(0x2B6) != 0 && r.I16(poCount) > 0) {
                readPoList(poCount, poAt, poTime);
                po.m_poOption = CGasCollPoAndT::kMeasureInterval;
            } else {
                po.m_interval.Clear();
                po.m_poOption = CGasCollPoAndT::kEnter;
            }
        } else if (entered) {
            // Selects the entered Po without writing a value, so whatever m_enteredPo already
            // holds stays in force.
            po.m_interval.Clear();
            po.m_poOption = CGasCollPoAndT::kEnter;
        } else {
            readPoList(poCount, poAt, poTime);
            po.m_poOption = CGasCollPoAndT::kMeasureInterval;
        }
        // Free space.
        fs.m_measuredAmbientStatus = fs.m_measuredAnalysisStatus = 0;
        if (layout == 5) {
            // An SM record needs both signs: it must not be entered data, and its flag byte must
            // be set. Otherwise the type changes to entered and the stored numbers are not read.
            const bool measured = !entered && r.U8(0x2AD) != 0;
            fs.m_haveMeasuredAmbient = fs.m_haveMeasuredAnalysis = measured ? 1 : 0;
            if (measured) {
                fs.m_type = CGasCollFreespace::kMeasured;
                fs.m_measuredAnalysis = r.F32(0xC5) * k;
                fs.m_measuredAmbient = r.F32(0x6C1) * k;
            } else {
                fs.m_type = CGasCollFreespace::kEntered;
            }
        } else {
            // Layouts 3 and 4 keep the measured type even for entered data and only clear the two
            // have-flags. The ambient value is set to 0 because just one number is read from these
            // records.
            fs.m_type = CGasCollFreespace::kMeasured;
            const bool measured = layout == 4 || !entered;
            fs.m_haveMeasuredAmbient = fs.m_haveMeasuredAnalysis = measured ? 1 : 0;
            if (measured) {
                fs.m_measuredAnalysis = r.F32(0xC5) * k;
                fs.m_measuredAmbient = 0;
            }
        }
        // Points. Entered data hold relative pressures: Po makes them absolute.
        const double factor = (layout != 4 && entered) ? GetPo() : 1.0;
        CGasCollPressTable& t = *m_pressureTable;
        t.m_table.RemoveAll();
        const size_t n = CLegacyRecord::Clamp(r.I16(L.count), L.capacity);
        for (size_t i = 0; i < n; ++i) {
            const double p = r.F32(L.pressure + 4 * i) * factor;
            CPressureData row(p, 0, r.F32(L.adsorbed + 4 * i) / mass, 0, r.U16(L.time + 2 * i));
            t.m_table.Append(row);
        }
        // An index beyond the points is cut to n: with 40 points, a stored 65535 becomes 40. SM
        // records give n directly, so all their points count as adsorption.
        const size_t start = L.desorptionIsCount ? n : r.U16(L.desorption);
        t.m_desorptionStart = static_cast<uint16_t>(start < n ? start : n);
        if (layout != 4 && entered) t.m_layoutFlag = 0;
    }
    // Runs last, since it reads back the Po, the free space and the rows just stored, and is given
    // the same mass the quantities were divided by.
    RecomputeQuantitiesDosed(mass);
}

// Derives the dosed quantity of each point from its pressure and adsorbed quantity and overwrites
// that column only. Without a Po source or free space it returns early and the column keeps its
// values.
void CGasAdsCollectedData::RecomputeQuantitiesDosed(double massG) {
    // The free space is built from a raw pointer to this source, so the source is declared first
    // and is destroyed last.
    auto source = m_poAndT->CreatePoSource();
    auto fs = MakeFreeSpace(source.get());
    if (!source || !fs) return;
    const uint16_t n = GetPointCount();
    std::vector<double> pressures(n), adsorbed(n), dosed;
    for (uint16_t i = 0; i < n; ++i) {
        pressures[i] = m_pressureTable->Row(i).ValueAt(kColAbsolutePressure);
        adsorbed[i] = m_pressureTable->Row(i).ValueAt(kColVolumeAdsorbed);
    }
    qvx::DosedFromAdsorbedSplit(dosed, adsorbed, pressures, massG, *fs, *source,
                                GetNonIdealityFactor(), GetNonIdealityCorrection());
    // The second bound guards against a result shorter than the table; rows past its end keep
    // their dosed value.
    for (uint16_t i = 0; i < n && i < dosed.size(); ++i)
        m_pressureTable->Row(i).ValueAt(kColQuantityDosed) = dosed[i];
}

// Sets model, serial number, port, unit and run times from the record. Offsets are decimal here,
// while ImportOldRecord gives most of its own in hexadecimal.
void CGasAdsCollectedData::ImportIdentification(ELegacyKind kind, const CLegacyRecord& r) {
    auto times = [&](size_t startTime, size_t startDate, size_t endTime, size_t endDate,
                     bool dayFirst) {
        // Each field is read as up to 9 characters. A result of zero or less leaves the matching
        // time unset here, so one bad date does not disturb the other. The .MGD dates are parsed
        // day first, the others not.
        int64_t s = ParseOldDateTime(r.Text(startDate, 9), r.Text(startTime, 9), dayFirst);
        int64_t e = ParseOldDateTime(r.Text(endDate, 9), r.Text(endTime, 9), dayFirst);
        if (s > 0) SetStartTime(s);
        if (e > 0) SetEndTime(e);
    };
    switch (kind) {
        case ELegacyKind::kMgd: {
            m_modelId.AssignAscii(r.Text(148, 64).c_str());
            m_serialNumber.AssignAscii(r.Text(8381, 24).c_str());
            m_portNumber = 1;
            const int16_t model = r.I16(144);
            // Codes 0, 1 and 2 map to 21, 20 and 19; every other value, negative ones included,
            // gives 18.
            m_instrumentLetter = static_cast<uint8_t>(model == 0   ? 21
                                                      : model == 1 ? 20
                                                      : model == 2 ? 19
                                                                   : 18);
            m_unitNumber = 0;
            times(8556, 8566, 8576, 8586, true);
            break;
        }
        case ELegacyKind::kSi:
        case ELegacyKind::kSk:
        case ELegacyKind::kSm: {
            const bool entered = r.U8(0) == 4;
            // Entered SI and SM data get fixed identification and leave before the times are read,
            // so start and end times stay as they were.
            if (entered && kind != ELegacyKind::kSk) {
                m_modelId = CStr(u"Earlier control program");
                m_serialNumber = CStr(u"ENTERED");
                m_portNumber = 1;
                m_instrumentLetter = 0;
                m_unitNumber = 9;
                break;
            }
            const char16_t* model = kind == ELegacyKind::kSi   ? u"Earlier analyzer SI"
                                    : kind == ELegacyKind::kSk ? u"Earlier analyzer SK"
                                                               : u"Earlier analyzer SM";
            m_modelId = CStr(model);
            m_serialNumber = CStr(model);
            m_portNumber = kind == ELegacyKind::kSm ? 1 : r.U16(155);
            if (kind == ELegacyKind::kSi) {
                // Byte 201 also goes to the parts importer as conditionsByte. For SI records 2
                // gives 15, 3 gives 14 and anything else 16, while SM records store the byte as it
                // is.
                const uint8_t m = r.U8(201);
                m_instrumentLetter = static_cast<uint8_t>(m == 2 ? 15 : m == 3 ? 14 : 16);
                m_unitNumber = 1;
            } else if (kind == ELegacyKind::kSk) {
                m_instrumentLetter = 17;
                // Relies on m_portNumber having been set from the record just above.
                m_unitNumber = m_portNumber;
            } else {
                m_instrumentLetter = r.U8(201);
                m_unitNumber = 1;
            }
            times(157, 166, 175, 184, false);
            break;
        }
        default:
            break;
    }
}

// Every check that can refuse the file comes before SetDefaults, so a refusal leaves the sample
// unchanged. After that the parts are filled first, then the collected data, then the results are
// recalculated. The text in errors may also hold a mass warning after a successful import, so
// callers must go by the return value.
bool CGasAdsSample::ImportOldFile(CStr& errors, const CFileSpec& source) {
    const std::string path = source.GetFullPath().ToUtf8();
    const ELegacyKind kind = RecogniseLegacyFile(path);
    // Returns false itself, so a check can report and leave in one statement.
    auto fail = [&](unsigned why) {
        errors.Append(CStr(LoadFormat(why) % source.GetFullPath().ToWide()));
        errors.Append(CStr(u"\r\n"));
        return false;
    };
    if (kind == ELegacyKind::kUnknown) {
        errors.Append(CStr(LoadFormat(kTextNotOldSample) % source.GetCompactPath(54).ToWide()))
            .Append(CStr(u"\r\n"));
        return false;
    }
    if (kind == ELegacyKind::kHish) return ImportHishFile(errors, source);
    const size_t size = kind == ELegacyKind::kMgd ? kMgdRecordSize : kSiRecordSize;
    std::vector<uint8_t> bytes = ReadFileBytes(path, size);
    // A file shorter than its record would import zeros as data: it is unreadable.
    if (bytes.size() < size) return fail(kTextImportTooShort);
    if (!m_complete || !m_collected) return fail(kTextImportNoSample);
    CLegacyRecord record(std::move(bytes));
    if (record.U8(0) == 127) return fail(kTextImportMarkedUnreadable);

    SetDefaults();
    // The gas-data files lie in the folder above the imported file; each import reads its own.
    const std::filesystem::path above = std::filesystem::path(path).parent_path().parent_path();
    if (kind == ELegacyKind::kSi)
        GasDataRecord().ReadFile((above / "GASDAT.DAT").string(), m_legacyNames);
    else if (kind == ELegacyKind::kSm)
        GasDataRecordM().ReadFile((above / "GASDATM.DAT").string(), m_legacyNames);

    CGasAdsCollectedData& cd = *m_collected;
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation));
    SLegacyPartsInput parts;
    parts.kind = kind;
    // Points to a local record, so an importer must not keep it after the call.
    parts.record = &record;
    if (kind == ELegacyKind::kMgd) {
        if (info) info->EnteredData = 0;
        ImportLegacyParts(parts, errors);
        SetSampleState(kStateComplete);
        cd.ImportIdentification(kind, record);
        cd.ImportOldRecord(1, record, &errors);
    } else {
        const uint8_t recordKind = record.U8(0);
        const SLegacyOffsets& at = LegacyOffsets(kind);
        parts.meanPo = LegacyMeanPo(record, kind);
        // The source is the point count that ImportOldRecord reads (1746 is 0x6D2), and the target
        // is the two bytes just before the first pressure (743 is 0x2E7). The copy must precede
        // the Tail calls so that the conditions block, which spans the target, carries it. The
        // source itself is not changed.
        if (recordKind != 1) record.SetU16(at.copyTarget, record.U16(at.copySource));
        if (info) info->EnteredData = recordKind == 4 ? 1 : 0;
        parts.recordKind = recordKind;
        parts.reportTitle.AssignAscii(
            record.Text(kReportTextAt, kReportBlockAt - kReportTextAt).c_str());
        parts.reportBlock = record.Tail(kReportBlockAt);
        parts.conditionsBlock = record.Tail(at.conditions);
        parts.conditionsByte = record.U8(kConditionsByteAt);
        // The older files store the gas code as a signed byte.
        const int gasByte = record.U8(at.gas);
        // A stored byte of 255 becomes -1.
        parts.gasCode = gasByte < 128 ? gasByte : gasByte - 256;
        if (kind == ELegacyKind::kSm) parts.adsorptiveValue = record.F32(kSmAdsorptiveValueAt);
        ImportLegacyParts(parts, errors);
        const int layout = kind == ELegacyKind::kSi ? 3 : kind == ELegacyKind::kSk ? 4 : 5;
        // Only kinds 3 and 4 bring collected data. For any other kind the parts are imported, but
        // no points are read and no state is set here. An entered SK record gets its state but no
        // points.
        if (recordKind == 3) {
            SetSampleState(kStateComplete);
            cd.ImportIdentification(kind, record);
            cd.ImportOldRecord(layout, record, &errors);
        } else if (recordKind == 4) {
            SetSampleState(kStateEntered);
            if (kind != ELegacyKind::kSk) {
                cd.ImportIdentification(kind, record);
                cd.ImportOldRecord(layout, record, &errors);
            }
        }
    }
    cd.RecalculateWithReportOptions();
    // The old records flagged the points each report used.
    SyncCollectedReportAssignments(true);
    SettleImportedReportOptions();
    return true;
}

// The adsorptive is imported before the conditions that contain it, and the report options after
// the collected data. A missing part is skipped without failing the import.
bool CGasAdsSample::ImportHishFile(CStr& errors, const CFileSpec& source) {
    // No registered reader and a reader that returns nothing end in the same message.
    std::unique_ptr<SForeignIsotherm> file = ForeignReader() ? ForeignReader()(source) : nullptr;
    if (!file) {
        errors.Append(CStr(LoadFormat(kTextImportKindNotRead) % source.GetFullPath().ToWide()))
            .Append(CStr(u"\r\n"));
        return false;
    }
    // A file the reader rejects is not imported: its message goes to the user and the sample
    // is left as it was.
    if (!file->valid) {
        errors.Append(file->errorText).Append(CStr(u"\r\n"));
        return false;
    }
    if (!m_complete || !m_collected) return false;
    SetDefaults();
    if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation)))
        info->EnteredData = 1;
    CCoordSubset* conditions = GetPart(kSubsetAnalysisConditions);
    if (CCoordSubset* adsorptive =
            conditions ? conditions->FindChild(kForeignAdsorptiveId) : nullptr)
        file->ImportPart(*adsorptive, errors);
    if (conditions) file->ImportPart(*conditions, errors);
    m_collected->ImportHish(*file);
    if (CCoordSubset* reports = GetPart(kSubsetReportOptions)) file->ImportPart(*reports, errors);
    SettleImportedReportOptions();
    SetSampleState(kStateEntered);
    return true;
}

// A result of 0 means no mean is available, either because the flag byte is zero or because there
// are no readings. The count is the one ImportOldRecord reads: 2950 is 0xB86 and 2941 is 0xB7D.
double LegacyMeanPo(const CLegacyRecord& record, ELegacyKind kind) {
    const size_t flagAt = kind == ELegacyKind::kSm ? 660 : kind == ELegacyKind::kSk ? 694 : 695;
    const size_t countAt = kind == ELegacyKind::kSm ? 2941 : 2950;
    const size_t valuesAt = countAt + 2;
    if (record.U8(flagAt) == 0) return 0;
    // The readings run to the end of the record.
    const size_t n = CLegacyRecord::Clamp(record.I16(countAt), (record.Size() - valuesAt) / 4);
    if (n == 0) return 0;
    double sum = 0;
    // Summed as double; readings 758, 760 and 762 give 760.
    for (size_t i = 0; i < n; ++i) sum += record.F32(valuesAt + 4 * i);
    return sum / static_cast<double>(n);
}

// Returns a sample stored at target, or null with the reason appended to errors. The source is
// read once for the check and again by ImportOldFile, which therefore repeats its own tests.
std::unique_ptr<CGasAdsSample> CGasAdsSample::CreateFromOldFile(Hub* hub, const CFileSpec& source,
                                                                const CFileSpec& target,
                                                                CStr& errors) {
    const std::string path = source.GetFullPath().ToUtf8();
    const ELegacyKind kind = RecogniseLegacyFile(path);
    const size_t size = kind == ELegacyKind::kMgd ? kMgdRecordSize : kSiRecordSize;
    // Checked before anything is created: an unreadable file leaves no sample behind.
    bool readable = kind != ELegacyKind::kUnknown;
    if (kind == ELegacyKind::kHish) {
        std::unique_ptr<SForeignIsotherm> file =
            ForeignReader() ? ForeignReader()(source) : nullptr;
        readable = file && file->valid;
    } else if (readable) {
        readable = ReadFileBytes(path, size).size() >= size;
    }
    if (!readable) {
        // The probe has no hub and no file. That is enough, because ImportOldFile meets the same
        // unreadable file and reports it before it looks at the sample's own state.
        CGasAdsSample probe(nullptr, CFileSpec(), 0);
        probe.ImportOldFile(errors, source);  // only to word the message
        return nullptr;
    }
    // Must be asked before the sample is constructed, as from then on the target may exist because
    // of this import.
    const bool existed = target.FileExists();
    auto sample = std::make_unique<CGasAdsSample>(hub, target, kAccessExclusive);
    // The order matters: nothing is imported into an incomplete sample, and Create runs only after
    // a successful import.
    if (!sample->IsComplete() || !sample->ImportOldFile(errors, source) ||
        !sample->Create(CFileSpec())) {
        // The sample goes first, so that its exclusive access to the target has ended before the
        // file is removed.
        sample.reset();
        // Only a file this import made is taken away again.
        if (!existed) target.RemoveFile();
        return nullptr;
    }
    return sample;
}
