// Versioned records of the store as read from a file: the subset file header, block header, free
// list, directory body, and the stored tables of plain values and of records. A record that reads
// must write exactly GetDataSize() bytes and read back to the same bytes.
#include "desktop/records/file_attr.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/subset_format.h"
#include "fuzz_support.h"

namespace {

template <typename Record>
void RoundTrip(const std::vector<uint8_t>& bytes) {
    CInStream in(bytes);
    Record record;
    if (!record.Read(in)) return;
    COutStream out;
    qvxfuzz::Check(record.Write(out) != 0, "a record that read does not write");
    qvxfuzz::Check(out.Size() == record.GetDataSize(), "record size is not what it writes");
    Record again;
    CInStream back(out.Bytes());
    qvxfuzz::Check(again.Read(back) != 0, "a written record does not read back");
    COutStream out2;
    again.Write(out2);
    qvxfuzz::Check(out2.Bytes() == out.Bytes(), "a record changes on a second round trip");
    // Undo snapshots of what was read.
    record.PushSnapshot();
    record.SetDefaults();
    record.RestoreSnapshot();
    COutStream out3;
    record.Write(out3);
    qvxfuzz::Check(out3.Bytes() == out.Bytes(), "a snapshot does not restore the record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput input(data, size);
    const uint8_t kind = input.U8();
    const uint8_t arg = input.U8();
    const std::vector<uint8_t> bytes = input.Rest();
    switch (kind % 6) {
        case 0: {
            CInStream in(bytes);
            SSubsetFileHeader h;
            if (h.Read(in) && h.IsValid()) {
                COutStream out;
                h.Write(out);
                qvxfuzz::Check(out.Size() == SSubsetFileHeader::kSize, "header size");
            }
            break;
        }
        case 1: {
            CInStream in(bytes);
            SSubsetBlockHeader h;
            if (h.Read(in)) {
                COutStream out;
                h.Write(out);
                qvxfuzz::Check(out.Size() == SSubsetBlockHeader::kSize, "block header size");
            }
            break;
        }
        case 2:
            RoundTrip<CFreeList>(bytes);
            break;
        case 3: {
            // The directory body after its version byte, and what the store derives from it.
            CInStream in(bytes);
            CDirectoryData dir;
            SSubsetFileHeader header;
            header.Init();
            if (bytes.size() >= 40) {
                CInStream h(bytes.data(), 8);
                header.dirOffset = h.GetI32();
                header.dirLength = h.GetI32();
            }
            if (!dir.ReadBody(in, arg & 1 ? 1 : 2, arg & 2)) break;
            dir.GetUsedEnd(header, kFirstTemporaryId);
            dir.DropFreeSpaceInUse(header, kFirstTemporaryId);
            for (uint16_t id : dir.GetIds()) dir.Find(id);
            COutStream out;
            dir.WriteBody(out);
            qvxfuzz::Check(out.Size() == dir.GetBodySize(), "directory size is not what it writes");
            break;
        }
        case 4:
            RoundTrip<TDynamicTable<double, 0>>(bytes);
            break;
        case 5:
            RoundTrip<CFAttrTable>(bytes);
            break;
    }
    return 0;
}
