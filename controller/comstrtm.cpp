#include "controller/comstrtm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "controller/bootctrl.h"
#include "linklib/bytestream.h"
#include "linklib/comcrc.h"
#include "platform/board/paths.h"

namespace {
void DefaultReboot(bool app) {
    CBootControl::Reboot(app);
}

bool SendAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAt(int fd, uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// The folder of a host path, synced so that a rename in it survives a power cut.
void SyncFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    qvx::board::CUniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) fsync(fd.get());
}
}  // namespace

std::string CCommStartupMass::DownloadPath() {
    return std::string(CBootControl::AppFilename()) + ".download";
}

CCommStartupMass::CCommStartupMass(CCommDataLink* link, bool downloadsEnabled)
    : CLinkChannel(link, 0), m_fDownloadsEnabled(downloadsEnabled), m_fnReboot(DefaultReboot) {}

CCommStartupMass::~CCommStartupMass() {
    EndDownload();
}

unsigned long CCommStartupMass::MaxPayload(unsigned char id) const {
    switch (id) {
        case eReqDownloadOffer:
            return 5;
        case eReqIPData:
            return 8;
        case eReqSessionID:
            return 4;
        case eReqDownloadChunk:
            // Only the piece asked for, and only while a download runs.
            return m_pBlock ? m_ulChunk : 0;
        default:
            return 0;
    }
}

void CCommStartupMass::FillQuery(uint8_t* block, bool downloadsEnabled) {
    qvx::CByteWriter w(kQuerySize);
    w.PutU32(static_cast<uint32_t>(CBootControl::InitState()));
    w.PutU32(downloadsEnabled ? 0 : 1);  // downloads refused
    w.PutU32(CBootControl::GetAppCRC());
    char text[32] = {};
    CBootControl::GetBootVer(text, sizeof text);
    w.PutBytes(text, sizeof text);
    std::memset(text, 0, sizeof text);
    CBootControl::GetAppVer(text, sizeof text);
    w.PutBytes(text, sizeof text);
    uint8_t address[4] = {}, mask[4] = {};
    CBootControl::GetIP(address, mask);
    w.PutBytes(address, 4);
    w.PutBytes(mask, 4);
    std::memcpy(block, w.Bytes().data(), kQuerySize);
}

void CCommStartupMass::OnRequest(unsigned char id, const uint8_t* data, unsigned long size) {
    switch (id) {
        case eReqReset:
            m_fExecutePending = false;
            m_fResetPending = true;
            Reply(eRepReset, nullptr, 0);
            break;
        case eReqExecute:
            m_fResetPending = false;
            m_fExecutePending = true;
            Reply(eRepExecute, nullptr, 0);
            break;
        case eReqQuery: {
            uint8_t block[kQuerySize];
            FillQuery(block, m_fDownloadsEnabled);
            Reply(eRepQuery, block, sizeof block);
            break;
        }
        case eReqDownloadOffer:
            if (!data || size != 5) break;
            StartDownload(data);
            break;
        case eReqDownloadChunk:
            // A chunk without an accepted offer touches nothing.
            if (m_pBlock) DownloadStep(data, size);
            break;
        case eReqQueryError: {
            uint8_t word[4] = {};
            Reply(eRepQueryError, word, sizeof word);
            break;
        }
        case eReqSessionID: {
            if (!data || size != 4) break;
            uint32_t proposed = qvx::CByteReader(data, 4).GetU32();
            if (m_ulSessionID == 0) m_ulSessionID = proposed;
            uint8_t word[4];
            qvx::CByteWriter::Encode(m_ulSessionID, word);
            Reply(eRepSessionID, word, sizeof word);
            break;
        }
        default:
            // IP data and clear errors are taken without effect; other ids are ignored.
            break;
    }
}

void CCommStartupMass::CheckPendingRestart() {
    if (m_fResetPending) {
        m_fResetPending = false;
        m_fExecutePending = false;
        m_fnReboot(false);
    } else if (m_fExecutePending) {
        m_fExecutePending = false;
        m_fnReboot(true);
    }
}

void CCommStartupMass::ResetChannel() {
    CLinkChannel::ResetChannel();
    // A download cut off by the reset is dropped with its temporary file.
    EndDownload();
    CheckPendingRestart();
}

void CCommStartupMass::ReplyStatus(uint8_t status) {
    Reply(eRepDownloadStatus, &status, 1);
}

void CCommStartupMass::ReplyNext() {
    uint8_t next[8];
    qvx::CByteWriter::Encode(m_ulPosition, next);
    qvx::CByteWriter::Encode(m_ulChunk, next + 4);
    Reply(eRepDownloadNext, next, sizeof next);
}

void CCommStartupMass::StartDownload(const uint8_t* offer) {
    // A new offer replaces one still running.
    EndDownload();
    qvx::CByteReader r(offer, 5);
    m_bImageKind = r.GetU8();
    m_ulImageSize = r.GetU32();
    // Only the application image, of a size that can be one, and only where downloads are on.
    if (!m_fDownloadsEnabled || m_bImageKind != kImageApplication || m_ulImageSize == 0 ||
        m_ulImageSize > kMaxImageSize) {
        ReplyStatus(kDownloadRefused);
        return;
    }
    // The image is written beside the application image and takes its place only when whole
    // and checked: an interrupted or damaged download never replaces a working program.
    qvx::board::MakeParentDirs(DownloadPath());
    const std::string temp = qvx::board::BoardPath(DownloadPath());
    m_cFile.reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700));
    if (!m_cFile) {
        ReplyStatus(kDownloadWriteFailed);
        return;
    }
    m_pBlock.reset(new uint8_t[kFlashBlockSize]);
    m_ulPosition = 0;
    m_ulFill = 0;
    m_usCRC = 0;
    m_ulChunk = m_ulImageSize < kComBlockSize ? m_ulImageSize : kComBlockSize;
    ReplyNext();
}

void CCommStartupMass::DownloadStep(const uint8_t* data, unsigned long size) {
    // A piece of another length than asked for leaves the stream out of step: the download ends.
    if (!data || size != m_ulChunk) {
        EndDownload();
        ReplyStatus(kDownloadRefused);
        return;
    }
    std::memcpy(m_pBlock.get() + m_ulFill, data, size);
    m_usCRC = CCommCRC()(reinterpret_cast<const char*>(data), static_cast<unsigned>(size), m_usCRC);
    m_ulPosition += m_ulChunk;
    m_ulFill += m_ulChunk;
    const bool whole = m_ulPosition >= m_ulImageSize;
    if (m_ulFill >= kFlashBlockSize || whole) {
        if (!WriteBlock()) {
            EndDownload();
            ReplyStatus(kDownloadWriteFailed);
            return;
        }
    }
    if (whole) {
        const uint8_t status = CheckDownload();
        EndDownload();
        ReplyStatus(status);
        return;
    }
    const uint32_t left = m_ulImageSize - m_ulPosition;
    const uint32_t room = kFlashBlockSize - m_ulFill;
    m_ulChunk = left < kComBlockSize ? left : kComBlockSize;
    if (m_ulChunk > room) m_ulChunk = room;
    ReplyNext();
}

bool CCommStartupMass::WriteBlock() {
    const bool ok = SendAll(m_cFile.get(), m_pBlock.get(), m_ulFill);
    m_ulFill = 0;
    return ok;
}

uint8_t CCommStartupMass::CheckDownload() {
    const int fd = m_cFile.get();
    if (fsync(fd) != 0) return kDownloadWriteFailed;
    // What is on disk must be what came over the link: same size, same CRC, read back.
    struct stat st {};
    if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != m_ulImageSize)
        return kDownloadWriteFailed;
    const std::string temp = qvx::board::BoardPath(DownloadPath());
    qvx::board::CUniqueFd in(open(temp.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return kDownloadWriteFailed;
    unsigned short crc = 0;
    std::unique_ptr<uint8_t[]> buf(new uint8_t[kFlashBlockSize]);
    for (uint32_t at = 0; at < m_ulImageSize;) {
        const uint32_t n =
            m_ulImageSize - at < kFlashBlockSize ? m_ulImageSize - at : kFlashBlockSize;
        if (!ReadAt(in.get(), buf.get(), n, at)) return kDownloadWriteFailed;
        crc = CCommCRC()(reinterpret_cast<const char*>(buf.get()), n, crc);
        at += n;
    }
    if (crc != m_usCRC) return kDownloadWriteFailed;
    // The image must carry its version text where its own offset word says: that is what the
    // desktop program reads from its copy, and a file without it is no application image.
    uint8_t head[12];
    if (m_ulImageSize < sizeof head || !ReadAt(in.get(), head, sizeof head, 0))
        return kDownloadRefused;
    const uint32_t word = qvx::CByteReader(head + 8, 4).GetU32();
    if (word < kVersionOffsetBase) return kDownloadRefused;
    const uint32_t at = word - kVersionOffsetBase;
    if (at > m_ulImageSize || m_ulImageSize - at < kVersionTextSize) return kDownloadRefused;
    uint8_t text[kVersionTextSize];
    if (!ReadAt(in.get(), text, sizeof text, at)) return kDownloadWriteFailed;
    size_t len = 0;
    while (len < sizeof text && text[len] != 0) {
        if (text[len] < 0x20 || text[len] > 0x7E) return kDownloadRefused;
        ++len;
    }
    if (len == 0 || len == sizeof text) return kDownloadRefused;
    // Whole and checked: it takes the application image's place in one step.
    const std::string target = qvx::board::BoardPath(CBootControl::AppFilename());
    if (rename(temp.c_str(), target.c_str()) != 0) return kDownloadWriteFailed;
    SyncFolderOf(target);
    CBootControl::ResetCaches();
    return kDownloadAccepted;
}

void CCommStartupMass::EndDownload() {
    m_pBlock.reset();
    m_ulFill = 0;
    if (m_cFile) {
        m_cFile.reset();
        // Gone already when the image was renamed into place.
        unlink(qvx::board::BoardPath(DownloadPath()).c_str());
    }
}

void CCommStartupMass::MessageReset(unsigned char id, const char* data, unsigned long size) {
    CLinkChannel::MessageReset(id, data, size);
    CheckPendingRestart();
}
