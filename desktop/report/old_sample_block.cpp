#include "desktop/report/old_sample_block.h"

#include <fstream>

#include "desktop/records/file_spec.h"

SOldSampleFileBlock::SOldSampleFileBlock(const CFileSpec& file) {
    std::ifstream in(file.GetFullPath().ToUtf8(), std::ios::binary);
    if (!in) {
        bytes[0] = kOldSampleReadFailed;
        return;
    }
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The importers read fields anywhere in the block: a file shorter than the block holds no
    // whole old record.
    if (in.bad() || in.gcount() != static_cast<std::streamsize>(bytes.size()))
        bytes[0] = kOldSampleReadFailed;
}
