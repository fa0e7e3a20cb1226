/*
 * Streams records through segments, blocks of a subset file that carry a temporary id and grow at
 * the end of used space. CSubsetFile opens a segment, checks it and links it into m_segments; the
 * segment then turns its position into file offsets for Read and Write. Each successful Write
 * commits the directory through UpdateSegmentEnd, so the stored length follows the data. The
 * openers return a failed segment, not null, so IsGood must be asked before use.
 * CSeqSegmentStreambuff puts a buffer in front, and the two record functions at the end join it to
 * a record's own Read and Write.
 */
#include "desktop/records/segment.h"

#include <algorithm>
#include <cstring>

#include "desktop/records/records_log.h"

// ---- segments ----

CSeqFileSegment::~CSeqFileSegment() {
    // The file keeps bare pointers in m_segments, so a segment still linked has to leave the list
    // before its memory goes.
    if (m_file) Fail(kSegClosed);
}

void CSeqFileSegment::Fail(int code) {
    // Unlinking needs m_file and so comes before it is cleared. A segment not linked yet has a
    // null m_file, which lets the openers call this early. A second call skips the unlinking but
    // replaces the code.
    if (m_file) m_file->UnlinkSegment(this);
    m_file = nullptr;
    m_owner = nullptr;
    m_active = false;
    m_result.Set(kFailedState, code);
}

SFileResult CSeqFileSegment::Read(void* buffer, uint32_t count, uint32_t* countOut) {
    m_lastTransfer = 0;
    if (countOut) *countOut = 0;
    if (!m_result.IsOk() || !m_file) return m_result;
    // A position at or past the end gives 0 bytes left; the plain unsigned subtraction would wrap.
    uint64_t left = m_position < m_dataLength ? m_dataLength - m_position : 0;
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(count, left));
    int64_t n = want ? m_file->m_file->ReadAt(m_dataStart + m_position, buffer, want) : 0;
    // Fewer bytes than the directory promises is a damaged file, not the end of the data.
    if (n < 0 || static_cast<uint64_t>(n) != want) {
        Fail(kSegStreamFailed);
        return m_result;
    }
    m_position += static_cast<uint64_t>(n);
    m_lastTransfer = static_cast<uint32_t>(n);
    if (countOut) *countOut = static_cast<uint32_t>(n);
    // A short read counts as delivered only when the caller can learn its size through countOut.
    // With 100 bytes left and a count of 4096, a caller with countOut gets 100 and a good result,
    // and the next read ends with kSegEnd; a caller without it gets kSegEnd at once, with the 100
    // bytes already in the buffer.
    bool delivered = static_cast<uint32_t>(n) == count || (countOut && n >= 1);
    if (!delivered) Fail(kSegEnd);
    return m_result;
}

SFileResult CSeqFileSegment::Write(const void* buffer, uint32_t count) {
    m_lastTransfer = 0;
    if (!m_result.IsOk() || !m_file) return m_result;
    // A segment that is not the active writer is refused, and the refusal ends it: Fail also cuts
    // its link to the file.
    if (!m_active) {
        Fail(kSegStreamFailed);
        return m_result;
    }
    uint64_t p0 = m_dataStart + m_position;
    // The limit has to be tested before UpdateSegmentEnd narrows these offsets to 32 bits.
    if (p0 + count > kMaxSubsetFileEnd) {
        Fail(kSegStreamFailed);
        return m_result;
    }
    // The bytes go beyond the segment's committed end, where nothing on disk is named; they
    // are synced before the directory that counts them is written.
    IRecordFile& file = *m_file->m_file;
    // A count of 0 writes and syncs nothing but still commits the directory below; the last round
    // of CopySegment does this.
    int64_t n = count ? m_file->WriteRaw(p0, buffer, count) : 0;
    if (n != static_cast<int64_t>(count) || (count != 0 && !file.Sync())) {
        Fail(kSegStreamFailed);
        return m_result;
    }
    uint64_t p1 = p0 + count;
    uint32_t length = m_file->UpdateSegmentEnd(m_id, p0, p1);
    if (length == UINT32_MAX) {
        Fail(kSegStreamFailed);
        return m_result;
    }
    m_dataLength = length;
    m_position += count;
    m_lastTransfer = count;
    // The bytes are already committed at this point. A position of exactly 40100000 is still good;
    // one byte more ends the segment.
    if (m_position > kMaxPosition) Fail(kSegTooLong);
    return m_result;
}

// ---- the file's side ----

void CSubsetFile::LinkSegment(CSeqFileSegment* segment) {
    segment->m_file = this;
    m_segments.push_front(segment);
}

void CSubsetFile::UnlinkSegment(CSeqFileSegment* segment) {
    m_segments.remove(segment);
}

// Null when no writer is active. OpenWriteSegment asks this first, which keeps a file to one
// active writer at a time.
CSeqFileSegment* CSubsetFile::ActiveWriteSegment() const {
    for (CSeqFileSegment* s : m_segments)
        if (s->m_active) return s;
    return nullptr;
}

// Copies a block's current place and length from the directory into the open segments of that id.
// Their m_position counts from the start of the data, so it stays right when the block has moved.
void CSubsetFile::RefreshSegments(uint16_t id) {
    if (!m_dir) return;
    SDirectoryEntry e = m_dir->m_data.Find(id);
    for (CSeqFileSegment* s : m_segments) {
        // An entry id of 0 means the directory has no such block; the segment then keeps its old
        // values.
        if (s->m_id != id || !s->m_result.IsOk() || e.id == 0) continue;
        s->m_dataStart = static_cast<uint64_t>(e.offset) + SSubsetBlockHeader::kSize;
        s->m_dataLength =
            e.length >= SSubsetBlockHeader::kSize ? e.length - SSubsetBlockHeader::kSize : 0;
    }
}

void CSubsetFile::RefreshAllSegments() {
    // RefreshSegments changes fields of the segments but not the list, so it can walk m_segments
    // inside this walk of it.
    for (CSeqFileSegment* s : m_segments) RefreshSegments(s->m_id);
}

// start and end are file offsets of the bytes just written. The answer is the data length without
// the block header, or UINT32_MAX on failure. For an entry at 8192, a header of H bytes and an end
// of 8192 + H + 100, the directory gets the length H + 100 and the caller gets 100.
uint32_t CSubsetFile::UpdateSegmentEnd(uint16_t id, uint64_t start, uint64_t end) {
    SDirectoryEntry e = m_dir->m_data.Find(id);
    if (e.id == 0 || end < static_cast<uint64_t>(e.offset) + SSubsetBlockHeader::kSize)
        return UINT32_MAX;
    bool ok = ApplyAndCommit([&] {
        // The new bytes may be named by the disk if the commit fails halfway: they stay out of
        // use until a later directory settles it.
        if (end > start)
            m_written.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
        // The whole range from the block's start to its new end leaves the free list, so that no
        // allocation from the list can hand out bytes of the segment.
        m_dir->m_data.GetFreeList().Subtract(e.offset, end);
        m_header.modified = GetTime32(CurrentTimeSeconds());
        m_dir->m_data.Set(id, e.offset, static_cast<uint32_t>(end - e.offset));
        return true;
    });
    // A "FREE" mark that could not be written after the commit fails the segment too: every
    // failed write is reported.
    if (!ok || m_markFailed) return UINT32_MAX;
    return static_cast<uint32_t>(end - e.offset - SSubsetBlockHeader::kSize);
}

bool CSubsetFile::StartSegmentAtEnd(uint16_t id) {
    bool ok = ApplyAndCommit([&] {
        SettleDamagedEntries();
        CFreeList& freeList = m_dir->m_data.GetFreeList();
        uint64_t end = UsedEnd();
        // Nothing listed free may lie where the segment will grow.
        freeList.TruncateFrom(end);
        // The directories written while the segment grows need room before it: when the free
        // list has none, leave a gap for them (nothing on disk names it, so it is free at once).
        uint32_t room = DirectoryTotalBound();
        bool fits = false;
        for (const auto& x : freeList.GetExtents()) fits = fits || x.length >= room;
        uint64_t at = end;
        // Rounds up to a multiple of 4096. With end 10000 and room 500, the sum 10000 + 1000 +
        // 4095 is cut to 12288, and the 2288 bytes in between are listed as free below.
        if (!fits) at = (end + 2u * room + 0xFFF) & ~uint64_t{0xFFF};
        if (at + SSubsetBlockHeader::kSize > kMaxSubsetFileEnd) {
            OnSubsetFileError(EFBIG);
            return false;
        }
        if (at > end) freeList.Free(static_cast<uint32_t>(end), static_cast<uint32_t>(at - end));
        // A segment's entry counts its block header in the length, so an empty one starts at
        // kSize. The header on disk gets the length 0 and Write does not update it: the directory
        // alone knows how long a segment is.
        if (!m_dir->m_data.Set(id, static_cast<uint32_t>(at), SSubsetBlockHeader::kSize))
            return false;
        m_written.push_back({static_cast<uint32_t>(at), SSubsetBlockHeader::kSize});
        COutStream out;
        SSubsetBlockHeader{id, 0}.Write(out);
        return WriteBytes(at, out.Take()) && SyncFile();
    });
    return ok && !m_markFailed;
}

std::shared_ptr<CReadSegment> CSubsetFile::OpenReadSegment(CBaseMMI* owner, uint16_t id,
                                                           bool ownerCheck) {
    auto seg = std::make_shared<CReadSegment>();
    seg->m_owner = owner;
    seg->m_id = id;
    if (ownerCheck && (!m_hub || !m_hub->IsAttached(owner, m_key))) {
        seg->Fail(kSegNotAttached);
        return seg;
    }
    SDirectoryEntry e = m_dir ? m_dir->m_data.Find(id) : SDirectoryEntry{};
    if (e.id == 0 || e.length < SSubsetBlockHeader::kSize || !m_file) {
        seg->Fail(kSegStreamFailed);
        return seg;
    }
    // The entry comes from the file: its block must lie inside the file and carry its id
    // before a byte of it is believed (or a buffer of its size is made).
    int64_t fileSize = m_file->Size();
    // hin is set up over raw before raw is filled. The order of the tests below matters: ReadAt
    // has to succeed before bh takes its fields from those bytes.
    uint8_t raw[SSubsetBlockHeader::kSize];
    SSubsetBlockHeader bh;
    CInStream hin(raw, sizeof raw);
    if (fileSize < 0 ||
        static_cast<uint64_t>(e.offset) + e.length > static_cast<uint64_t>(fileSize) ||
        m_file->ReadAt(e.offset, raw, sizeof raw) != static_cast<int64_t>(sizeof raw) ||
        !bh.Read(hin) || bh.id != id) {
        seg->Fail(kSegStreamFailed);
        return seg;
    }
    seg->m_dataStart = static_cast<uint64_t>(e.offset) + SSubsetBlockHeader::kSize;
    seg->m_dataLength = e.length - SSubsetBlockHeader::kSize;
    // Linked only after every check, so a refused segment never enters m_segments.
    LinkSegment(seg.get());
    return seg;
}

std::shared_ptr<CWriteSegment> CSubsetFile::OpenWriteSegment(CBaseMMI* owner, uint16_t startIndex) {
    auto seg = std::make_shared<CWriteSegment>();
    seg->m_owner = owner;
    if (m_readOnly) {
        seg->Fail(kSegReadOnly);
        return seg;
    }
    if (ActiveWriteSegment()) {
        seg->Fail(kSegWriterActive);
        return seg;
    }
    if ((!m_file && !CreateFile()) || !EnsureWriteLock()) {
        seg->Fail(kSegReadOnly);
        return seg;
    }
    uint16_t id = 0;
    // The counter is wider than an id, so neither the sum with startIndex nor the step past the
    // last id can wrap. A start beyond kLastTemporaryId leaves id at 0, which is answered with
    // kSegNoId.
    for (uint32_t candidate = kFirstTemporaryId + startIndex; candidate <= kLastTemporaryId;
         ++candidate) {
        if (!m_dir->m_data.Has(static_cast<uint16_t>(candidate))) {
            id = static_cast<uint16_t>(candidate);
            break;
        }
    }
    if (id == 0 || m_dir->m_data.IsFull() || !StartSegmentAtEnd(id)) {
        seg->Fail(kSegNoId);
        return seg;
    }
    seg->m_id = id;
    if (!m_hub || !m_hub->IsAttached(owner, m_key)) {
        seg->Fail(kSegNotAttached);
        return seg;
    }
    // The place is read back from the directory because StartSegmentAtEnd may have put the block
    // behind a gap.
    SDirectoryEntry e = m_dir->m_data.Find(id);
    seg->m_dataStart = static_cast<uint64_t>(e.offset) + SSubsetBlockHeader::kSize;
    seg->m_dataLength = e.length - SSubsetBlockHeader::kSize;
    LinkSegment(seg.get());
    // The segment grows at the end of the file, so it must be the last block: it was placed at
    // the end of used space, and every later allocation at the end moves it out.
    if (UsedEnd() != seg->m_dataStart + seg->m_dataLength) {
        seg->Fail(kSegStreamFailed);
        return seg;
    }
    seg->m_active = true;
    return seg;
}

// OpenWriteSegment with index 0 takes the lowest free temporary id, so a given id can be had only
// when it is that one; otherwise the segment returned has failed with kSegNoId. Without a
// directory every id counts as free.
std::shared_ptr<CWriteSegment> CSubsetFile::OpenWriteSegmentAsId(uint16_t id, CBaseMMI* owner) {
    uint16_t first = 0;
    for (uint32_t c = kFirstTemporaryId; c <= kLastTemporaryId; ++c) {
        if (!m_dir || !m_dir->m_data.Has(static_cast<uint16_t>(c))) {
            first = static_cast<uint16_t>(c);
            break;
        }
    }
    if (first != id) {
        auto seg = std::make_shared<CWriteSegment>();
        seg->Fail(kSegNoId);
        return seg;
    }
    return OpenWriteSegment(owner, 0);
}

// Copies in pieces of 4096 until the reader reports kSegEnd, the one reader failure that means
// success. A segment of 5000 bytes takes three rounds: 4096, 904, then 0 with kSegEnd.
bool CSubsetFile::CopySegment(uint16_t id, CBaseMMI* owner, CSubsetFile& destination) {
    auto reader = OpenReadSegment(owner, id, true);
    if (!reader->IsGood()) return false;
    auto writer = destination.OpenWriteSegmentAsId(id, owner);
    if (!writer->IsGood()) return false;
    std::vector<uint8_t> buffer(4096);
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        uint32_t got = 0;
        SFileResult r = reader->Read(buffer.data(), 4096, &got);
        SFileResult w = writer->Write(buffer.data(), got);
        // The writer is tested first, so a failed write is not hidden by the reader reaching its
        // end in the same round.
        if (!w.IsOk()) return false;
        if (!r.IsOk()) return r.GetCode() == kSegEnd;
    }
}

bool CSubsetFile::CopyTemporarySubsets(CBaseMMI* owner, CSubsetFile& destination) {
    for (uint16_t id : GetSubsetIds()) {
        if (id < kFirstTemporaryId || id > kLastTemporaryId) continue;
        if (!CopySegment(id, owner, destination)) {
            // The error is kept in the source file's object, not the destination's. Segments
            // copied before the failure stay in the destination.
            m_lastError = kFileErrCopyTemporary;
            return false;
        }
    }
    return true;
}

// ---- stream buffer ----

CSeqSegmentStreambuff::CSeqSegmentStreambuff(size_t bufferSize)
    : m_buffer(std::max(bufferSize, kMinBuffer), 0) {}

std::unique_ptr<CSeqSegmentStreambuff> CSeqSegmentStreambuff::CSeqSegmentStreambuffRead(
    std::shared_ptr<CReadSegment> segment, size_t bufferSize) {
    std::unique_ptr<CSeqSegmentStreambuff> sb(new CSeqSegmentStreambuff(bufferSize));
    sb->m_read = std::move(segment);
    // The empty get area makes the call to underflow fetch the first buffer at once. On an empty
    // segment that call already ends the segment with kSegEnd, yet the stream buffer is still
    // returned.
    sb->setg(sb->m_buffer.data(), sb->m_buffer.data(), sb->m_buffer.data());
    sb->underflow();
    return sb;
}

std::unique_ptr<CSeqSegmentStreambuff> CSeqSegmentStreambuff::CSeqSegmentStreambuffWrite(
    std::shared_ptr<CWriteSegment> segment, size_t bufferSize) {
    std::unique_ptr<CSeqSegmentStreambuff> sb(new CSeqSegmentStreambuff(bufferSize));
    sb->m_write = std::move(segment);
    sb->setp(sb->m_buffer.data(), sb->m_buffer.data() + sb->m_buffer.size());
    return sb;
}

CSeqSegmentStreambuff::~CSeqSegmentStreambuff() {
    // After a successful Close nothing is pending. After a failed one the bytes are still there,
    // but Write returns at once on a failed segment.
    if (m_write) FlushPut();
}

bool CSeqSegmentStreambuff::Close() {
    if (!m_write) return false;
    // IsGood is asked too, because FlushPut answers true when nothing is pending, even if the
    // segment has failed.
    bool ok = FlushPut() && m_write->IsGood();
    return ok;
}

bool CSeqSegmentStreambuff::FlushPut() {
    std::ptrdiff_t pending = pptr() - pbase();
    if (pending <= 0) return true;
    SFileResult r = m_write->Write(pbase(), static_cast<uint32_t>(pending));
    if (!r.IsOk()) return false;
    m_totalWritten += static_cast<uint64_t>(pending);
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return true;
}

CSeqSegmentStreambuff::int_type CSeqSegmentStreambuff::overflow(int_type ch) {
    if (!m_write || !FlushPut()) return traits_type::eof();
    // FlushPut has emptied the put area, which is at least kMinBuffer long, so there is room for
    // ch. A ch of eof asks for the flush alone.
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return 0;
}

CSeqSegmentStreambuff::int_type CSeqSegmentStreambuff::underflow() {
    if (!m_read) return traits_type::eof();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    uint32_t got = 0;
    // Passing got lets a short last piece through: 2500 bytes of data and a buffer of 1024 give
    // 1024, 1024 and 452, and the next call meets kSegEnd and answers eof.
    SFileResult r = m_read->Read(m_buffer.data(), static_cast<uint32_t>(m_buffer.size()), &got);
    if (!r.IsOk() || got == 0) return traits_type::eof();
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
    return traits_type::to_int_type(*gptr());
}

CSeqSegmentStreambuff::pos_type CSeqSegmentStreambuff::seekoff(off_type, std::ios_base::seekdir,
                                                               std::ios_base::openmode) {
    // The arguments are ignored and nothing moves. A writer's position includes what is still
    // buffered: 1500 bytes handed over and 20 pending give 1520.
    if (m_write) return pos_type(static_cast<off_type>(m_totalWritten + (pptr() - pbase())));
    return pos_type(static_cast<off_type>(gptr() - eback()));
}

CSeqSegmentStreambuff::pos_type CSeqSegmentStreambuff::seekpos(pos_type, std::ios_base::openmode) {
    return pos_type(0);
}

int CSeqSegmentStreambuff::sync() {
    if (m_write) FlushPut();
    return 0;
}

// ---- records through segments ----

bool WriteRecordToSegment(CSubsetFile& file, CBaseMMI* owner, uint16_t startIndex,
                          const CBaseDataContainer& record, uint16_t& id) {
    auto segment = file.OpenWriteSegment(owner, startIndex);
    // Set even when opening failed; it is 0 if the failure came before an id was taken.
    id = segment->GetId();
    if (!segment->IsGood()) return false;
    COutStream out(record.GetDataSize());
    if (!record.Write(out)) return false;
    // A record of 5000 bytes gets a buffer of 5000, so sputn fills it without an overflow and
    // Close makes a single Write, with one directory commit.
    auto sb = CSeqSegmentStreambuff::CSeqSegmentStreambuffWrite(segment, record.GetDataSize());
    std::streamsize n = sb->sputn(reinterpret_cast<const char*>(out.Bytes().data()),
                                  static_cast<std::streamsize>(out.Size()));
    bool ok = n == static_cast<std::streamsize>(out.Size());
    // Close stands first so that it runs even after a short sputn.
    ok = sb->Close() && ok;
    return ok;
}

bool ReadRecordFromSegment(CSubsetFile& file, CBaseMMI* owner, uint16_t id,
                           CBaseDataContainer& record) {
    auto segment = file.OpenReadSegment(owner, id, false);
    if (!segment->IsGood()) {
        // The record is reset so that it does not keep earlier contents after a failed open.
        record.SetDefaults();
        return false;
    }
    std::vector<uint8_t> data(segment->GetDataLength());
    auto sb = CSeqSegmentStreambuff::CSeqSegmentStreambuffRead(segment, data.size());
    std::streamsize n =
        sb->sgetn(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Cut to what arrived, so that the record does not parse the zeros of an unfilled tail.
    data.resize(static_cast<size_t>(std::max<std::streamsize>(n, 0)));
    CInStream in(data);
    return record.Read(in) != 0;
}
