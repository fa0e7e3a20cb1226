/*
 * Keeps the desktop's calibration record of a degas unit in memory and in the unit's file, merges
 * it with the record the unit sends, and turns it into report sections and dialog lines. Fields
 * are reached by byte offset, dates as integers and values as floats. The date beside a value
 * governs it: which copy wins in a merge, whether the unit counts as calibrated, and whether the
 * value is shown or replaced by None. A merge ends by writing the file.
 */
#include "desktop/prep/halvicon/hlv_cal_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/records/file_manager.h"
#include "desktop/ui/base_view.h"
#include "desktop/ui/button_fields.h"

namespace {

std::string CalDateText(uint32_t seconds) {
    CDateTime time;
    time.SetTime(static_cast<int64_t>(seconds));
    return time.GetDateTimeText().ToUtf8();
}

std::string CalPercentText(const char* format, double value) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

// A section: the title, the date line and the values when the date is set, "None" otherwise,
// and one blank line to end it.
std::string CalSection(const char* title, uint32_t date, const std::string& values) {
    std::string out = std::string(title) + "\n";
    // Both 0 and 0xFFFFFFFF count as no date, so a calibration the unit made but could not date
    // prints None and its values are dropped.
    if (SCalRecord941::IsDateSet(date))
        out += "    Date:              " + CalDateText(date) + "\n" + values;
    else
        out += "    None\n";
    return out + "\n";
}

// Dates compare as signed 32-bit numbers.
int32_t CalSigned(uint32_t date) {
    // Turns 0xFFFFFFFF into -1, so an undated item ranks below 0 (never calibrated) and below any
    // date up to 0x7FFFFFFF.
    return static_cast<int32_t>(date);
}

}  // namespace

float SCalRecord941::F32(size_t offset) const {
    const uint32_t bits = U32At(offset);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

void SCalRecord941::SetF32(size_t offset, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    SetU32At(offset, bits);
}

SCalRecord941 SCalRecord941::Defaults() {
    SCalRecord941 r;
    // With this offset and scale 64424508 counts read as 0 and 268435456 counts as about 1000;
    // these are the two servo counts set below.
    r.SetF32(kPressureOffset, kNominalOffset);
    r.SetF32(kPressureScale, kNominalScale);
    r.SetF32(kVacuumCounts, 252329328.0f);
    r.SetF32(kAtmosphereCounts, 7717519.5f);
    r.SetF32(kVacuumActual, 0.001f);
    r.SetF32(kAtmosphereActual, 760.0f);
    r.SetF32(kServoLowPoint, 982.0f);
    r.SetF32(kServoHighPoint, 4095.0f);
    r.SetF32(kServoLowCounts, 64424508.0f);
    r.SetF32(kServoHighCounts, 268435456.0f);
    return r;
}

// The base classes are built before the members, so config is still filled when they read it; it
// is then moved into m_pConfig, which the body has to use. m_Record gets its defaults after the
// bases as well, so loading has to wait for Initialize in the body.
CCalData941::CCalData941(std::shared_ptr<CInstConfig941> config)
    : CCoordSubset(GetProgramFileManager(),
                   CFileSpec(CStr::FromUtf8(config->GetCalibrationFileSpec())), kAccessExclusive,
                   false),
      CInstConfigData(config.get()),
      m_pConfig(std::move(config)),
      m_Record(SCalRecord941::Defaults()) {
    if (GetRootFile() != nullptr) Initialize();
    if (!IsOpen() && !m_pConfig->IsDemo())
        CLogMessage().ShowWarning(
            CStr(LoadFormat(kMsgCannotOpen) % CStr::FromUtf8(m_pConfig->GetCalibrationFileSpec())));
    Register();
}

CCalData941::~CCalData941() = default;

void CCalData941::SetDefaults() {
    m_Record = SCalRecord941::Defaults();
}

uint16_t CCalData941::ReadData(CInStream& in) {
    // Read into a local copy first, so a failed read cannot leave m_Record half filled. On failure
    // the record goes back to the defaults, not to what it held before.
    SCalRecord941 read;
    if (!in.GetBytes(read.data(), SCalRecord941::kSize) || !in.Ok()) {
        SetDefaults();
        return 0;
    }
    m_Record = read;
    return 1;
}

uint16_t CCalData941::WriteData(COutStream& out) const {
    out.PutBytes(m_Record.data(), SCalRecord941::kSize);
    return 1;
}

// Five dates are needed; the atmosphere date is not among them. A date of 0xFFFFFFFF fails like 0,
// so an undated calibration does not count until it is stamped with a time.
bool CCalData941::IsCalibrated() const {
    using R = SCalRecord941;
    return m_Record.IsDateSetAt(R::kOffsetDate) && m_Record.IsDateSetAt(R::kScaleDate) &&
           m_Record.IsDateSetAt(R::kVacuumDate) && m_Record.IsDateSetAt(R::kServoLowDate) &&
           m_Record.IsDateSetAt(R::kServoHighDate);
}

CCalData941::SMerge CCalData941::MergeFromUnit(const SCalRecord941& unit, bool replaceAll,
                                               uint32_t now) {
    SMerge result;
    if (replaceAll) {
        // Taken bit for bit, undated dates included. The three flags stay false, so the caller
        // sees nothing to send back.
        m_Record = unit;
    } else {
        using R = SCalRecord941;
        struct SItem {
            size_t date, value, second;
        };
        // The offset and the scale of the pressure pair are merged each by its own date.
        constexpr size_t kNone = SIZE_MAX;
        // Each row names a date and the one or two values it covers. The atmosphere date, counts
        // and actual have no row, so a merge by date leaves ours as they are.
        const SItem items[] = {{R::kOffsetDate, R::kPressureOffset, kNone},
                               {R::kScaleDate, R::kPressureScale, kNone},
                               {R::kVacuumDate, R::kVacuumCounts, R::kVacuumActual},
                               {R::kServoLowDate, R::kServoLowPoint, R::kServoLowCounts},
                               {R::kServoHighDate, R::kServoHighPoint, R::kServoHighCounts}};
        for (const SItem& item : items) {
            uint32_t theirs = unit.U32At(item.date);
            if (theirs == R::kUndated) {
                // A calibration the unit could not date is treated as made now: with now at
                // 1700000000 it beats our 1600000000 but loses to 1800000000.
                theirs = now;
                result.stamped = true;
            }
            const uint32_t ours = m_Record.U32At(item.date);
            const auto copyValues = [&] {
                m_Record.SetU32At(item.value, unit.U32At(item.value));
                if (item.second != kNone) m_Record.SetU32At(item.second, unit.U32At(item.second));
            };
            // An older unit item leaves ours alone, a newer one brings its values and date, and
            // equal dates (0 on both sides too) copy differing values without setting a flag. If
            // ours is 0xFFFFFFFF, that is -1, a unit date of 0 counts as newer.
            if (CalSigned(theirs) < CalSigned(ours)) {
                result.oursNewer = true;
            } else if (CalSigned(theirs) > CalSigned(ours)) {
                copyValues();
                m_Record.SetU32At(item.date, theirs);
                result.tookUnit = true;
            } else if (unit.U32At(item.value) != m_Record.U32At(item.value) ||
                       (item.second != kNone &&
                        unit.U32At(item.second) != m_Record.U32At(item.second))) {
                copyValues();  // the same calibration: the unit's values stand
            }
        }
    }
    // Runs in both modes. A failed write warns but does not undo the merge: the record in memory
    // keeps the merged values.
    SaveToUnitFile();
    return result;
}

bool CCalData941::SaveToUnitFile(bool warn) {
    const CFileSpec file(CStr::FromUtf8(m_pConfig->GetCalibrationFileSpec()));
    if (Create(file) == 0) {
        if (warn) CLogMessage().ShowWarning(CStr(LoadFormat(kMsgCannotWrite) % file.GetFullPath()));
        return false;
    }
    Flush();
    return true;
}

float CCalData941::ServoNominal(float setting) {
    // Setting to counts, then counts to pressure at the nominal scale. Setting 4095 gives
    // 4096.0527 * 65535.15625 = 268435456 counts, 204010948 above the zero point, and so 1000;
    // setting 982 comes out at practically 0.
    const double counts = (static_cast<double>(setting) + 1.0527350539432518) * 65535.15625;
    return static_cast<float>((counts - 64424508.0) * 4.901698048342951e-6);
}

float CCalData941::NominalVacuum(float counts) {
    // Linear in counts on a logarithmic scale: 0.001 at 252329328 counts, 760 at 244611808
    // counts fewer; worked in single precision as the unit does.
    const float a = 4.0f - std::log10(0.001f);
    const float b = 4.0f - std::log10(760.0f);
    const float d = (a - b) / 244611808.0f;
    const float base = 252329328.0f - a / d;
    // Limited so that a point near the vacuum end prints as 1 (10^(4 - 4)) at most and the
    // other end stays finite.
    const float c = std::clamp((counts - base) * d, -1.0f, 4.0f);
    // At 7717520 counts c is about 1.12 and the result 760. At 252329328 counts c would be 7 but
    // is held at 4, giving 1, a limit reached from about 127.5 million counts up. The lower limit
    // of -1 caps the result at 100000.
    return static_cast<float>(std::pow(10.0f, 4.0f - c));
}

float CCalData941::PressureFromCounts(float counts) const {
    return (counts - m_Record.F32(SCalRecord941::kPressureOffset)) *
           m_Record.F32(SCalRecord941::kPressureScale);
}

std::string CCalData941::WriteVacuumGaugeReport() const {
    using R = SCalRecord941;
    const TFormatter<double>& f = DHLCalVac::Formatter();
    const std::string values =
        "    Nominal    = " +
        f.FormatDisplayText(NominalVacuum(m_Record.F32(R::kVacuumCounts))).ToUtf8() +
        ", Actual = " + f.FormatDisplayText(m_Record.F32(R::kVacuumActual)).ToUtf8() + "\n\n";
    return CalSection("Vacuum Gauge:", m_Record.U32At(R::kVacuumDate), values);
}

std::string CCalData941::WritePressureOffsetReport() const {
    using R = SCalRecord941;
    // Shows the offset as a pressure, not as counts: 64628520 counts lie 204012 above nominal,
    // which is about 1.
    const double nominal =
        (static_cast<double>(m_Record.F32(R::kPressureOffset)) - 64424508.0) * 4.901698e-6;
    const std::string values =
        "Nominal=" + DCalPressure1000Scale::Formatter().FormatDisplayText(nominal).ToUtf8() +
        "\n\n";
    return CalSection("Pressure Offset:", m_Record.U32At(R::kOffsetDate), values);
}

std::string CCalData941::WritePressureScaleReport() const {
    using R = SCalRecord941;
    // The nominal scale prints as 100.00, a scale of 4.95e-6 as 100.99.
    const double percent =
        static_cast<double>(m_Record.F32(R::kPressureScale)) * 100.0 / 4.901698e-6;
    return CalSection("Pressure Scale:", m_Record.U32At(R::kScaleDate),
                      "    Percent of Nominal = " + CalPercentText("%.2f", percent) + "\n");
}

std::string CCalData941::WriteServoValveReport() const {
    using R = SCalRecord941;
    const TFormatter<double>& f = DServoTarget::Formatter();
    const auto text = [&](float v) { return f.FormatDisplayText(v).ToUtf8(); };
    // The nominal pressure follows from the point's setting alone; the actual one runs its counts
    // through this record's offset and scale, so a new transducer calibration shifts it.
    const std::string values =
        "    Low Point:  " + std::string("    Nominal = ") +
        text(ServoNominal(m_Record.F32(R::kServoLowPoint))) + "  " +
        "    Actual = " + text(PressureFromCounts(m_Record.F32(R::kServoLowCounts))) + "  " +
        "    High Point: " + "    Nominal = " +
        text(ServoNominal(m_Record.F32(R::kServoHighPoint))) + "  " +
        "    Actual = " + text(PressureFromCounts(m_Record.F32(R::kServoHighCounts))) + "  " + "\n";
    const uint32_t low = m_Record.U32At(R::kServoLowDate);
    const uint32_t high = m_Record.U32At(R::kServoHighDate);
    // The later of the two points dates the section; an undated point does not count.
    uint32_t date = 0;
    for (uint32_t d : {low, high})
        if (SCalRecord941::IsDateSet(d) &&
            (!SCalRecord941::IsDateSet(date) || CalSigned(d) > CalSigned(date)))
            date = d;
    return CalSection("Servo Valve:", date, values);
}

void CCalData941::AddConfigFields(CMMBaseView* form) {
    if (!form) return;
    // Relies on the ids running from 164 to 169 without a gap. The form owns a field once AddField
    // returns true.
    for (unsigned id = kFieldOffsetDate; id <= kFieldServoDate; ++id) {
        auto* field = new CMMStaticField(id);
        field->SetText(ConfigFieldText(static_cast<int>(id)).ToQString());
        // A form that lists the id already keeps its own field.
        if (!form->AddField(field)) delete field;
    }
}

CStr CCalData941::ConfigFieldText(int id) const {
    using R = SCalRecord941;
    const auto dated = [&](size_t at) {
        return m_Record.IsDateSetAt(at) ? CStr::FromUtf8(CalDateText(m_Record.U32At(at))) : CStr();
    };
    switch (id) {
        case kFieldOffsetDate:
            return dated(R::kOffsetDate);
        case kFieldOffset:
            if (!m_Record.IsDateSetAt(R::kOffsetDate)) return CStr(u"None");
            return DCalPressure1000Scale::Formatter().FormatDisplayText(
                (static_cast<double>(m_Record.F32(R::kPressureOffset)) - 64424508.0) * 4.901698e-6);
        case kFieldScaleDate:
            return dated(R::kScaleDate);
        case kFieldScale:
            if (!m_Record.IsDateSetAt(R::kScaleDate)) return CStr(u"None");
            return CStr::FromUtf8(CalPercentText(
                "%0.2f %%",
                static_cast<double>(m_Record.F32(R::kPressureScale)) / 4.901698e-6 * 100.0));
        case kFieldVacuumDate:
            return dated(R::kVacuumDate);
        case kFieldServoDate: {
            const uint32_t low = m_Record.U32At(R::kServoLowDate);
            const uint32_t high = m_Record.U32At(R::kServoHighDate);
            // By signed value an undated point (-1) loses to a date up to 0x7FFFFFFF. With neither
            // point dated the line stays blank.
            const size_t at =
                CalSigned(high) > CalSigned(low) ? R::kServoHighDate : R::kServoLowDate;
            return dated(at);
        }
        default:
            return CStr();
    }
}
