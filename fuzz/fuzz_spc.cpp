// The process-control records as read from disk: the table of variables (stored in its own file),
// the value cache kept inside a sample file and the sample list of a chart's settings. A record
// that reads must write what it holds and read that back to the same bytes; the cache must also
// answer its queries after any read.
#include "desktop/records/hub.h"
#include "desktop/spc/spc_data.h"
#include "desktop/spc/spc_report.h"
#include "desktop/spc/spc_variable.h"
#include "fuzz_support.h"

namespace {

template <typename Record>
std::vector<uint8_t> WrittenSpc(const Record& record) {
    COutStream out;
    qvxfuzz::Check(record.WriteData(out) != 0, "a record that read does not write");
    return out.Bytes();
}

void VariableTable(const std::vector<uint8_t>& bytes) {
    CGasLibSPCVarTable table;
    CInStream in(bytes);
    if (!table.ReadData(in)) return;
    const std::vector<uint8_t> once = WrittenSpc(table);
    qvxfuzz::Check(once.size() == table.GetDataSize() - 1, "table size is not what it writes");
    CGasLibSPCVarTable again;
    CInStream back(once);
    qvxfuzz::Check(again.ReadData(back) != 0, "a written table does not read back");
    qvxfuzz::Check(WrittenSpc(again) == once, "a table changes on a second round trip");
    // Every variable of the table names itself and formats a value, whatever its code.
    for (size_t i = 0; i < table.GetCount(); ++i) {
        if (const CBaseSPCVariable* v = table.GetAt(i)) {
            CStr name;
            v->GetName(name);
            TFormattedNumeric<double> value = v->GetValueType();
            v->MakeValue(value, 1.5);
        }
    }
}

void ValueCache(const std::vector<uint8_t>& bytes) {
    Hub hub;
    CBaseSPCData cache(&hub, CFileSpec(), std::make_unique<CGasLibSPCVarTable>());
    CInStream in(bytes);
    if (!cache.ReadData(in)) return;
    const std::vector<uint8_t> once = WrittenSpc(cache);
    CBaseSPCData again(&hub, CFileSpec(), std::make_unique<CGasLibSPCVarTable>());
    CInStream back(once);
    qvxfuzz::Check(again.ReadData(back) != 0, "a written cache does not read back");
    qvxfuzz::Check(WrittenSpc(again) == once, "a cache changes on a second round trip");
    // Queries over a cache whose values and variables may differ in number.
    const CSPCVarTable& variables = cache.GetVariables();
    for (size_t i = 0; i < variables.GetCount(); ++i) {
        if (const CBaseSPCVariable* v = variables.GetAt(i)) {
            double value = 0;
            cache.GetValue(*v, value);
        }
    }
    cache.GetAnalysisTime();
}

// The sample files of a chart's settings (version byte and all, as stored): what reads writes
// itself and reads back to the same bytes.
void SampleList(const std::vector<uint8_t>& bytes) {
    CSPCSampleList list(nullptr);
    CInStream in(bytes);
    if (!list.Read(in)) return;
    COutStream once;
    qvxfuzz::Check(list.Write(once) != 0, "a sample list that read does not write");
    qvxfuzz::Check(once.Size() == list.GetDataSize(), "a sample list's size is not what it writes");
    CSPCSampleList again(nullptr);
    CInStream back(once.Bytes());
    qvxfuzz::Check(again.Read(back) != 0, "a written sample list does not read back");
    COutStream twice;
    again.Write(twice);
    qvxfuzz::Check(twice.Bytes() == once.Bytes(), "a sample list changes on a second round trip");
    for (size_t i = 0; i < list.GetSampleCount(); ++i) list.GetFileSpec(i).GetFullPath();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput input(data, size);
    const uint8_t kind = input.U8();
    const std::vector<uint8_t> bytes = input.Rest();
    if (kind % 3 == 0)
        VariableTable(bytes);
    else if (kind % 3 == 1)
        ValueCache(bytes);
    else
        SampleList(bytes);
    return 0;
}
