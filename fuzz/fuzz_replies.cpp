// The desktop's reading of what the controller sends: the query block of the start-up channel,
// the board records of its inventory, the entries of a script log, and the lines of the
// application log it hands over. The first byte chooses the reader; blocks of a fixed size are
// filled from the input and padded with zeros, as a short reply leaves the rest of the buffer.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "desktop/instrument/audit_trail.h"
#include "desktop/instrument/script_log_record.h"
#include "desktop/instrument/startup_fe.h"
#include "fuzz_support.h"

using namespace qvxfuzz;

namespace {

template <size_t N>
std::array<unsigned char, N> Block(CInput& input) {
    std::array<unsigned char, N> block{};
    const std::vector<uint8_t> bytes = input.Bytes(N);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CInput input(data, size);
    switch (input.U8() % 4) {
        case 0: {
            const auto block = Block<CCommStartupFE::kQuerySize>(input);
            const SControllerQuery q = SControllerQuery::FromBlock(block.data());
            Check(q.bootVersion.size() <= 32 && q.appVersion.size() <= 32,
                  "a version text runs past its field");
            break;
        }
        case 1: {
            const auto backplane = Block<CInstInitStartup::kBoardRecordSize>(input);
            const auto slots =
                Block<CInstInitStartup::kBoardRecordSize * CInstInitStartup::kSlotCount>(input);
            CInstInitStartup::FormatBoardInventory(backplane.data(), slots.data(), true);
            CInstInitStartup::FormatBoardInventory(backplane.data(), slots.data(), false);
            break;
        }
        case 2: {
            // A run of entries as a log reply carries them, each read where the last one ended.
            const std::vector<uint8_t> bytes = input.Rest();
            size_t at = 0;
            for (int n = 0; n < 1000 && at < bytes.size(); ++n) {
                SScriptLogRecord record;
                const char* p = reinterpret_cast<const char*>(bytes.data()) + at;
                if (!ParseScriptLogRecord(p, bytes.size() - at, record)) break;
                Check(record.argCount <= SScriptLogRecord::kMaxArgs &&
                          SScriptLogRecord::kHeader + 4 * record.argCount <= bytes.size() - at,
                      "a log entry has arguments beyond the bytes received");
                if (record.size < SScriptLogRecord::kHeader) break;
                at += record.size;
            }
            break;
        }
        default: {
            const std::vector<uint8_t> bytes = input.Rest();
            std::u16string line;
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                line.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
            SAuditRecordStart start;
            ParseAuditLine(line, start);
            break;
        }
    }
    return 0;
}
