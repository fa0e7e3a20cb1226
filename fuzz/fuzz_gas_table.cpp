// The gas property table: the binary stream form that travels inside adsorptive and sample
// records, and the ".FPI" text file. A table that reads must read back from what it writes.
#include "desktop/gas/gas_compressibility_table.h"
#include "fuzz_support.h"

using qvxfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput input(data, size);
    const uint8_t kind = input.U8();
    const std::vector<uint8_t> bytes = input.Rest();
    qvx::CGasCompressibilityTable table;
    if (kind & 1) {
        qvx::CByteReader in(bytes);
        if (!table.ReadData(in)) return 0;
        qvx::CByteWriter out;
        table.WriteData(out);
        Check(out.Size() == table.GetDataSize(), "table size is not what it writes");
        qvx::CGasCompressibilityTable again;
        qvx::CByteReader back(out.Bytes());
        Check(again.ReadData(back), "a written table does not read back");
    } else {
        const std::string path = qvxfuzz::CScratch::Get().File("fuzz.FPI");
        qvxfuzz::WriteFile(path, bytes.data(), bytes.size());
        if (table.LoadFromFile(path) >= qvx::CGasCompressibilityTable::kBadKeyOrCount) return 0;
        std::string text = table.SaveToText();
        qvx::CGasCompressibilityTable again;
        Check(again.LoadFromText(text) < qvx::CGasCompressibilityTable::kBadKeyOrCount,
              "a saved table does not load");
    }
    // What the calculations ask of a loaded table.
    if (!table.IsEmpty()) {
        double p = 0, t = 0;
        table.GetCompressibility(760.0, 77.35);
        table.GetSaturationPressure(p, 77.35, false);
        table.GetSaturationTemperature(t, 760.0, false);
        table.GetSaturationPressure(p, 1e9, true);
    }
    return 0;
}
