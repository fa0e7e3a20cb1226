/*
 * Packs whole files into a ZIP archive in the order they are added. Add loads a file into memory,
 * compresses it, writes a local header and the data, and then records an entry; Close turns the
 * recorded entries into the directory at the end, which ZIP readers use to find them. The running
 * offset links the two: it gives the position of each entry's header and, finally, where the
 * directory starts.
 */
#include "desktop/scripts/zip_writer.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

#include "linklib/bytestream.h"

namespace {

constexpr uint16_t kDeflate = 8;
constexpr uint16_t kStored = 0;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kUtf8Names = 1u << 11;
// Without the 64-bit extension an archive and each entry stay below 4 GiB.
constexpr uint64_t kMaxSize = 0xFFFFFFFFull;

bool Deflate(const std::string& in, std::vector<uint8_t>& out) {
    z_stream z{};
    // Negative window bits give a raw deflate stream without the zlib header and checksum, the
    // form a ZIP entry holds.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    // Sized for the worst case, so one call with Z_FINISH can complete the stream.
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

}  // namespace

CZipWriter::CZipWriter(const std::string& path) : m_pFile(std::fopen(path.c_str(), "wb")) {}

CZipWriter::~CZipWriter() {
    Close();
}

bool CZipWriter::Add(const std::string& name, const std::string& file) {
    if (!m_pFile || name.empty() || name.size() > 0xFFFF || m_Entries.size() >= 0xFFFF)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in.eof() && in.fail()) return false;
    if (bytes.size() >= kMaxSize) return false;
    std::vector<uint8_t> packed;
    uint16_t method = kDeflate;
    // Data that does not shrink is stored plain. An empty file still deflates to a few bytes,
    // which is not below 0, so it is stored with length 0.
    if (!Deflate(bytes, packed) || packed.size() >= bytes.size()) {
        packed.assign(bytes.begin(), bytes.end());
        method = kStored;
    }
    SEntry e{name,
             static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
                                         static_cast<uInt>(bytes.size()))),
             static_cast<uint32_t>(packed.size()),
             static_cast<uint32_t>(bytes.size()),
             m_uiOffset,
             method};
    qvx::CByteWriter header;
    header.PutU32(0x04034B50);
    header.PutU16(kVersion);
    header.PutU16(kUtf8Names);
    header.PutU16(e.method);
    header.PutU16(0);     // time
    header.PutU16(0x21);  // 1 January 1980
    header.PutU32(e.crc);
    header.PutU32(e.packed);
    header.PutU32(e.size);
    header.PutU16(static_cast<uint16_t>(name.size()));
    header.PutU16(0);
    header.PutBytes(name.data(), name.size());
    // Tested before the first byte is written, so a refused entry leaves the archive as it was.
    if (m_uiOffset + header.Size() + packed.size() >= kMaxSize) return false;
    const bool ok =
        std::fwrite(header.Bytes().data(), 1, header.Size(), m_pFile) == header.Size() &&
        std::fwrite(packed.data(), 1, packed.size(), m_pFile) == packed.size();
    if (!ok) {
        // Part of the entry may be written already, so Close has to report failure even if its own
        // writes succeed.
        m_fFailed = true;
        return false;
    }
    m_uiOffset += static_cast<uint32_t>(header.Size() + packed.size());
    m_Entries.push_back(std::move(e));
    return true;
}

bool CZipWriter::Close() {
    if (!m_pFile) return false;
    qvx::CByteWriter dir;
    for (const SEntry& e : m_Entries) {
        dir.PutU32(0x02014B50);
        dir.PutU16(kVersion);
        dir.PutU16(kVersion);
        dir.PutU16(kUtf8Names);
        dir.PutU16(e.method);
        dir.PutU16(0);
        dir.PutU16(0x21);
        dir.PutU32(e.crc);
        dir.PutU32(e.packed);
        dir.PutU32(e.size);
        dir.PutU16(static_cast<uint16_t>(e.name.size()));
        dir.PutU16(0);  // extra
        dir.PutU16(0);  // comment
        dir.PutU16(0);  // disk
        dir.PutU16(0);  // internal attributes
        dir.PutU32(0);  // external attributes
        dir.PutU32(e.offset);
        dir.PutBytes(e.name.data(), e.name.size());
    }
    dir.PutU32(0x06054B50);
    dir.PutU16(0);
    dir.PutU16(0);
    dir.PutU16(static_cast<uint16_t>(m_Entries.size()));
    dir.PutU16(static_cast<uint16_t>(m_Entries.size()));
    // The 12 bytes of the end record put so far are taken off, leaving the directory's own size: 0
    // for an archive with no entries.
    dir.PutU32(static_cast<uint32_t>(dir.Size() - 4 - 2 - 2 - 2 - 2));
    dir.PutU32(m_uiOffset);
    dir.PutU16(0);
    bool ok = std::fwrite(dir.Bytes().data(), 1, dir.Size(), m_pFile) == dir.Size();
    // fclose comes first so that the file is closed even after a failed write; buffered data may
    // fail only here.
    ok = std::fclose(m_pFile) == 0 && ok && !m_fFailed;
    m_pFile = nullptr;
    return ok;
}
