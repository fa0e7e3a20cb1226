// The degas unit's evacuate/backfill conditions as stored (the evacuation and backfill functions'
// saved states, the older degas samples layout): a version byte, four reals, the gas name.
//
// Input: the stored record.
//
// A record that reads holds only values its fields and the unit take (each within its value
// type's range); written and read again it has the same values and the same bytes. A record
// that does not read is at its defaults.
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/sample/value_formats.h"
#include "fuzz_support.h"
#include "records_fakes.h"

namespace {

using qvxfuzz::Check;

bool SameValues(const NEvacBackfill::CCond& a, const NEvacBackfill::CCond& b) {
    return a.evacRate == b.evacRate && a.unrestrictedEvac == b.unrestrictedEvac &&
           a.vacuumLevel == b.vacuumLevel && a.backfillPressure == b.backfillPressure &&
           a.gasName.Text() == b.gasName.Text();
}

bool Taken(const TFormatter<double>& type, double v) {
    return v >= type.GetMinimum() * (1 - 1e-9) && v <= type.GetMaximum() * (1 + 1e-9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CQuietSink sink;
    NEvacBackfill::CCond cond;
    CInStream in(data, size);
    if (cond.Read(in) == 0) {
        NEvacBackfill::CCond defaults;
        defaults.SetDefaults();
        Check(SameValues(cond, defaults), "a record that does not read is not at its defaults");
        return 0;
    }
    Check(Taken(DHLEvacRate::Formatter(), cond.evacRate), "an evacuation rate out of range read");
    Check(Taken(DHLUnresEvac::Formatter(), cond.unrestrictedEvac),
          "an unrestricted evacuation out of range read");
    Check(Taken(DVacLevelStd::Formatter(), cond.vacuumLevel), "a vacuum level out of range read");
    Check(Taken(DMCServoTarget0::Formatter(), cond.backfillPressure),
          "a backfill pressure out of range read");

    COutStream once(cond.GetDataSize());
    Check(cond.Write(once) != 0, "conditions that read do not write");
    Check(once.Size() == cond.GetDataSize(), "the conditions' size is not what they write");
    NEvacBackfill::CCond again;
    CInStream back(once.Bytes());
    Check(again.Read(back) != 0, "written conditions do not read back");
    Check(SameValues(again, cond), "the conditions' values change when written and read");
    COutStream twice(again.GetDataSize());
    again.Write(twice);
    Check(twice.Bytes() == once.Bytes(), "the conditions change when written and read");
    return 0;
}
