/*
 * Keeps the ambient and analysis free-space volumes of a gas analysis, reads and writes them
 * across record versions, and builds the qvx::CFreeSpace that calculations use. m_type decides the
 * path: CreateFreeSpace hands out measured or entered volumes directly and sends the calculated
 * and reference types to CalculateFreeSpace. For the quasi type, CorrectQuasiQuantities calls
 * CalculateFreeSpace twice, for the sample and for the reference tube, and looks up the reference
 * table by time. The measured setters subtract the port volume as it stands, so it has to be set
 * before them. Options come from the host, which may be null.
 */
#include "desktop/sample/coll_freespace.h"

#include <cmath>
#include <cstdio>

#include "desktop/calc/gas_ads_arithmetic.h"

using qvx::CFreeSpace;

namespace {

// A free-space volume as its display shows it (4 decimals).
bool SameAsDisplayed(double a, double b) {
    // Comparing the printed texts gives the tolerance of the display: 1.00004 prints as 1.0000 and
    // equals 1.0, while 1.00006 prints as 1.0001 and does not.
    char x[64], y[64];
    std::snprintf(x, sizeof x, "%.4f", a);
    std::snprintf(y, sizeof y, "%.4f", b);
    return std::string(x) == y;
}

// The part of a port volume beyond the standard port of 2.77 cm3.
double PortVolumeExcess(double portVolume) {
    // A port of 5.00 gives 2.23; a port of 2.77 or less gives 0, so the result is not negative.
    return portVolume > 2.77 ? portVolume - 2.77 : 0.0;
}

// A null source gives 0, which CalculateFreeSpace takes as "temperature unknown" and tests before
// dividing by it.
double TemperatureFromPo(const qvx::CPoAndT* source) {
    return source ? source->GetAnalysisTemperature() : 0.0;
}

}  // namespace

// The family whose version-5 records already carry the use-non-ideality-factor flag; none of the
// families this program knows wrote such records.
static const char16_t* const kFlagFamilyOfVersion5 = u"";

// Returns the first point at or after the given minute, without interpolating, so the points have
// to be in ascending time. With points at 10, 20 and 30, minute 15 gives the point at 20 and
// minute 45 the one at 30. Null when the table is empty.
const CQuasiKestrinPoint* CQuasiKestrinTable::Find(uint32_t minutes) const {
    const auto& p = Items();
    if (p.empty()) return nullptr;
    // The loop stops before the last point because that one is the answer in any case, whether it
    // matches or the time lies beyond the table.
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (p[i].m_minutes >= minutes) return &p[i];
    return &p.back();
}

double CQuasiKestrinTable::GetReferencePressure(uint32_t minutes) const {
    const CQuasiKestrinPoint* p = Find(minutes);
    return p ? p->m_pressure : 0.0;
}

double CQuasiKestrinTable::GetReferenceQuantity(uint32_t minutes) const {
    const CQuasiKestrinPoint* p = Find(minutes);
    return p ? p->m_quantity : 0.0;
}

CGasCollFreespace::CGasCollFreespace(CCollectedPartsHost* host) : m_host(host) {
    // SetDefaults asks the host for an option, so m_host has to be set by the initializer list
    // before this call.
    CGasCollFreespace::SetDefaults();
}

bool CGasCollFreespace::IsOption(int32_t id) const {
    return m_host && m_host->GetPartOptions().IsEnabled(id);
}

// Resets the stored values but keeps the host and the tube link. The non-ideality flag follows the
// host's option at the moment of the call; a later change of host does not update it.
void CGasCollFreespace::SetDefaults() {
    m_enteredAnalysis = m_enteredAmbient = kDefaultVolume;
    m_measuredAnalysis = m_measuredAmbient = kDefaultVolume;
    m_nonIdealityFactor = kDefaultNonIdeality;
    m_portVolume = 0;
    m_useNonIdealityFactor = IsOption(kOptNonIdealFreeSpace) ? 1 : 0;
    m_tube.SetDefaults();
    m_reference.Clear();
    m_type = kEntered;
    m_haveMeasuredAmbient = m_haveMeasuredAnalysis = 0;
    m_measuredAmbientStatus = m_measuredAnalysisStatus = 0;
    m_useTubeVolumes = 0;
    m_reserved = 0;
    m_referenceAnalysis = 0;
}

// Reads the fields in the order WriteData puts them, with m_version telling which ones the record
// holds: the reference analysis volume came with version 2, the non-ideality factor with 3, the
// port volume with 4. A field the record lacks keeps its present value unless it is set here.
// Types from before version 7 move up by one except 0, so a stored 2 becomes 3, the quasi type.
uint16_t CGasCollFreespace::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    in.Get(m_enteredAnalysis);
    in.Get(m_enteredAmbient);
    if (v >= 3) in.Get(m_nonIdealityFactor);
    // Stays false if the volumes, the tube or the reference table fail to read. The status fields
    // and the port volume are then skipped, just as WriteData leaves them out when one of those
    // two parts fails to write.
    bool tableRead = false;
    if (in.Ok()) {
        in.Get(m_measuredAnalysis);
        in.Get(m_measuredAmbient);
        if (in.Ok() && m_tube.Read(in) && in.Ok()) tableRead = m_reference.Read(in) != 0;
    }
    if (tableRead && in.Ok()) {
        in.Get(m_type);
        in.Get(m_haveMeasuredAmbient);
        in.Get(m_haveMeasuredAnalysis);
        in.Get(m_measuredAmbientStatus);
        in.Get(m_measuredAnalysisStatus);
        in.Get(m_useTubeVolumes);
        in.Get(m_reserved);
    }
    if (v >= 2) in.Get(m_referenceAnalysis);
    if (v >= 4) {
        if (tableRead) in.Get(m_portVolume);
    } else {
        m_portVolume = 0;
    }
    // Version 4 records hold the whole port volume. With the option on it is cut to the excess,
    // and that excess is taken out of the volumes: a port of 5.00 becomes 2.23 and an entered
    // 30.00 becomes 27.77. An entered volume that displays as the default 1.0000 counts as not
    // entered and stays as it is.
    if (v == 4 && IsOption(kOptPortVolumeExcess)) {
        m_portVolume = PortVolumeExcess(m_portVolume);
        if (!SameAsDisplayed(m_enteredAnalysis, kDefaultVolume)) m_enteredAnalysis -= m_portVolume;
        if (!SameAsDisplayed(m_enteredAmbient, kDefaultVolume)) m_enteredAmbient -= m_portVolume;
        m_measuredAnalysis -= m_portVolume;
        m_measuredAmbient -= m_portVolume;
    }
    const bool flagStored = v >= 6 || (v == 5 && kFlagFamilyOfVersion5[0] != 0 && m_host &&
                                       m_host->GetFileFamilyText() == kFlagFamilyOfVersion5);
    // A record without the flag takes it from the host's option, as SetDefaults does, so the host
    // must be set before reading.
    if (flagStored)
        in.Get(m_useNonIdealityFactor);
    else
        m_useNonIdealityFactor = IsOption(kOptNonIdealFreeSpace) ? 1 : 0;
    // Version 7 inserted type 1.
    if (v < 7 && m_type != 0) ++m_type;
    return in.Ok() ? 1 : 0;
}

// Writes the layout of kVersion. The order here and in ReadData must change together, along with
// the fixed part of GetDataSize.
uint16_t CGasCollFreespace::WriteData(COutStream& out) const {
    out.PutF64(m_enteredAnalysis);
    out.PutF64(m_enteredAmbient);
    out.PutF64(m_nonIdealityFactor);
    out.PutF64(m_measuredAnalysis);
    out.PutF64(m_measuredAmbient);
    // If the tube fails, the reference table is not attempted. After a failure the status block
    // and the port volume are left out and the result is 0.
    bool ok = m_tube.Write(out) && m_reference.Write(out);
    if (ok) {
        out.PutU16(m_type);
        out.PutU16(m_haveMeasuredAmbient);
        out.PutU16(m_haveMeasuredAnalysis);
        out.PutU16(m_measuredAmbientStatus);
        out.PutU16(m_measuredAnalysisStatus);
        out.PutU16(m_useTubeVolumes);
        out.PutU16(m_reserved);
    }
    out.PutF64(m_referenceAnalysis);
    if (ok) out.PutF64(m_portVolume);
    out.PutU16(m_useNonIdealityFactor);
    return ok ? 1 : 0;
}

// Builds the free space for the given type, which need not be m_type. The result is not null: a
// type without volumes of its own gets zero volumes. Volumes are passed ambient first, then
// analysis.
std::shared_ptr<CFreeSpace> CGasCollFreespace::CreateFreeSpace(uint16_t type, double massG,
                                                               double densityGPerCm3, double factor,
                                                               const qvx::CPoAndT* source,
                                                               uint16_t substitute) const {
    using namespace qvx;
    // The quasi type has no single free space, so the caller's substitute stands in. The swap is
    // made once; a substitute that is itself kQuasi ends in the default case with zero volumes.
    if (type == kQuasi) type = substitute;
    switch (type) {
        case kMeasured:
        case kMeasuredSecond:
        case kMeasuredThird:
            return std::make_shared<CMeasuredFreeSpace>(m_measuredAmbient, m_measuredAnalysis,
                                                        factor, m_portVolume);
        case kEntered:
            return std::make_shared<CEnteredFreeSpace>(m_enteredAmbient, m_enteredAnalysis, factor,
                                                       m_portVolume);
        case kCalculated:
        case kFromReference:
            return std::make_shared<CFreeSpace>(
                CalculateFreeSpace(massG, densityGPerCm3, factor, source, false));
        default:
            return std::make_shared<CFreeSpace>(0.0, 0.0, factor, m_portVolume);
    }
}

// Works out the free space for m grams of density d, with x passed on as the factor. The cases are
// tried in order: the object's own tube, the reference volume, entered volumes when no tube is
// linked, tube geometry, and last the blank tube's free space. Which of them applies depends on
// m_type and the tube link, not on a type argument.
CFreeSpace CGasCollFreespace::CalculateFreeSpace(double m, double d, double x,
                                                 const qvx::CPoAndT* source, bool useTube) const {
    const double t = TemperatureFromPo(source);
    const double k = kZeroCelsiusF;
    if (useTube && m_useTubeVolumes) {
        if (t == 0) return CFreeSpace(0, 0, x, m_portVolume);
        // The ambient part of the tube is at 298 K and the immersed part at t; both are converted
        // to 273.15 K. With 5 ambient, 10 immersed and t = 77.35, a1 is 4.58 and b1 is 35.31, so
        // the analysis volume is 39.90. For the ambient volume the immersed part is brought to 298
        // K too: 9.17 + 4.58 = 13.75. No sample volume is subtracted.
        const double a = m_tube.GetAmbientTubeVolume(), b = m_tube.GetImmersedTubeVolume();
        const double b1 = b * k / t, a1 = a * k / 298.0;
        return CFreeSpace(b1 * t / 298.0 + a1, b1 + a1, x, m_portVolume);
    }
    if (m_type == kFromReference) {
        // The sample displaces gas at the analysis temperature: 1 g of density 2 at 77.35 K takes
        // 0.5 * 273.15 / 77.35 = 1.77 off the reference volume. An unknown density or temperature
        // takes off nothing.
        const double sampleTerm = (d == 0 || t == 0) ? 0.0 : (m / d) * k / t;
        return CFreeSpace(0, m_referenceAnalysis - sampleTerm, x, m_portVolume);
    }
    if (!m_tubeLink) return CFreeSpace(m_enteredAmbient, m_enteredAnalysis, x, m_portVolume);
    if (m_tubeLink->m_tubeType == CSampleTubeData::kFromGeometry) {
        if (t == 0) return CFreeSpace(0, 0, x, m_portVolume);
        // A density of zero or less counts as 1.0, which keeps the division valid.
        const double density = d > 0 ? d : 1.0;
        const double v = m / density;
        const double a = m_tubeLink->GetAmbientTubeVolume();
        const double b = m_tubeLink->GetImmersedTubeVolume();
        // The sample fills part of the immersed volume, so b - v is what gas can occupy. With b =
        // 10, a = 5, v = 0.5 and t = 77.35 this gives 13.29 ambient and 38.13 analysis.
        return CFreeSpace((b - v) * k / 298.0 + a * k / 298.0, (b - v) * k / t + a * k / 298.0, x,
                          m_portVolume);
    }
    // The blank-tube calculation dereferences the source, so a null one has to be caught here.
    if (!source) return CFreeSpace(0, 0, x, m_portVolume);
    return qvx::CCalculatedFreeSpace(*source, m_tubeLink->m_ambientFreeSpace,
                                     m_tubeLink->m_analysisFreeSpace, m, d, x, m_portVolume);
}

void CGasCollFreespace::CorrectQuasiQuantities(std::vector<double>& results,
                                               const std::vector<double>& quantities,
                                               const std::vector<double>& pressures,
                                               const std::vector<uint32_t>& timesMs, double m,
                                               double d, double x, const qvx::CPoAndT* source,
                                               double k, double e) const {
    // results is emptied before the inputs are read, so it must not be the same vector as
    // quantities or pressures.
    results.clear();
    if (m_type != kQuasi || m_reference.GetCount() == 0) return;
    const double t = TemperatureFromPo(source);
    // The gas in the sample's free space at a pressure, and in the reference (tube) free space.
    const CFreeSpace fs0 = CalculateFreeSpace(m, d, x, source, false);
    // With useTube set, the volumes of m_tube apply if m_useTubeVolumes is on; otherwise this
    // equals fs0.
    const CFreeSpace fs1 = CalculateFreeSpace(m, d, x, source, true);
    results.reserve(quantities.size());
    for (size_t i = 0; i < quantities.size(); ++i) {
        // Shorter pressure or time lists are filled up with 0. Times are cut to whole minutes, so
        // 119999 ms is minute 1.
        const double p = i < pressures.size() ? pressures[i] : 0.0;
        const uint32_t minutes = i < timesMs.size() ? timesMs[i] / 60000u : 0u;
        const double gs = qvx::DosedGasInFreeSpace(0.0, fs0.GetWarm(true), fs0.GetCold(true), p, t,
                                                   k, e, fs0.GetFactor());
        const double pr = m_reference.GetReferencePressure(minutes);
        const double gr = qvx::DosedGasInFreeSpace(0.0, fs1.GetWarm(false), fs1.GetCold(false), pr,
                                                   t, k, e, fs1.GetFactor());
        const double qr = m_reference.GetReferenceQuantity(minutes);
        // A reference pressure of 0 gives no ratio: the reference gas counts for nothing.
        const double denominator = pr * (1.0 + k * pr);
        // Scales the reference from its pressure to the sample's, with non-ideality k. For k =
        // 6.2e-05, p = 380 and pr = 760 it is 388.95 / 795.81 = 0.489.
        const double ratio = denominator != 0.0 ? p * (1.0 + k * p) / denominator : 0.0;
        // qr - gr is what the reference took up beyond its free space. With 50 dosed, gs = 20, qr
        // - gr = 2 and a ratio of 0.5, 29 remain; a mass of 0.5 g makes that 58 per gram. A mass
        // of 0 leaves the total undivided.
        const double adsorbed = quantities[i] - ((qr - gr) * ratio + gs);
        results.push_back(m != 0.0 ? adsorbed / m : adsorbed);
    }
}

// For the calculated type with a blank tube the factor comes from that tube, as its free-space
// volumes do. Otherwise the sample's own factor holds.
double CGasCollFreespace::GetNonIdealityFactor() const {
    if (m_type == kCalculated && m_tubeLink &&
        m_tubeLink->m_tubeType == CSampleTubeData::kBlankTube)
        return m_tubeLink->m_nonIdealityFactor;
    return m_nonIdealityFactor;
}

// Stores the value less the present port volume: 30.00 with a port volume of 2.23 is kept as
// 27.77. Changing m_portVolume later does not adjust it.
void CGasCollFreespace::SetMeasuredAnalysis(double value, uint16_t status) {
    m_measuredAnalysis = value - m_portVolume;
    m_measuredAnalysisStatus = status;
    m_haveMeasuredAnalysis = 1;
}

void CGasCollFreespace::SetMeasuredAmbient(double value, uint16_t status) {
    m_measuredAmbient = value - m_portVolume;
    m_measuredAmbientStatus = status;
    m_haveMeasuredAmbient = 1;
}

// Takes over the free-space choice of the analysis conditions. The volumes are stored as given,
// with no port volume subtracted.
void CGasCollFreespace::CopyFromConditions(uint16_t type, double enteredAnalysis,
                                           double enteredAmbient, double nonIdeality,
                                           double portVolume) {
    m_enteredAnalysis = enteredAnalysis;
    m_enteredAmbient = enteredAmbient;
    m_nonIdealityFactor = nonIdeality;
    m_type = type;
    // CreateFreeSpace reads the measured pair for this type, so the entered volumes are copied
    // there. The "have measured" flags are left alone.
    if (type == kMeasuredSecond) {
        m_measuredAnalysis = enteredAnalysis;
        m_measuredAmbient = enteredAmbient;
    }
    m_conditionsChoseType1 = type == kMeasuredSecond ? 1 : 0;
    if (IsOption(kOptPortVolumeExcess)) m_portVolume = PortVolumeExcess(portVolume);
}

// Copies what the user chooses or enters; AssignMeasured copies the results. Neither touches the
// host, the tube link or m_conditionsChoseType1.
void CGasCollFreespace::AssignSettings(const CGasCollFreespace& o) {
    m_type = o.m_type;
    m_enteredAnalysis = o.m_enteredAnalysis;
    m_enteredAmbient = o.m_enteredAmbient;
    m_useNonIdealityFactor = o.m_useNonIdealityFactor;
    m_nonIdealityFactor = o.m_nonIdealityFactor;
    m_useTubeVolumes = o.m_useTubeVolumes;
    m_tube = o.m_tube;
    m_portVolume = o.m_portVolume;
}

// Replaces the measured volumes together with their flags and statuses, so that they stay
// consistent with one another. The volumes are copied as stored, without a new port correction.
void CGasCollFreespace::AssignMeasured(const CGasCollFreespace& o) {
    m_haveMeasuredAmbient = o.m_haveMeasuredAmbient;
    m_haveMeasuredAnalysis = o.m_haveMeasuredAnalysis;
    m_measuredAnalysis = o.m_measuredAnalysis;
    m_measuredAmbient = o.m_measuredAmbient;
    m_measuredAmbientStatus = o.m_measuredAmbientStatus;
    m_measuredAnalysisStatus = o.m_measuredAnalysisStatus;
    m_reference = o.m_reference;
    m_reserved = o.m_reserved;
    m_referenceAnalysis = o.m_referenceAnalysis;
}
