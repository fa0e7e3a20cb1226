// Segments: records of arbitrary length streamed into and out of a subset file under a
// temporary id, and a standard stream buffer over a segment.
#pragma once

#include <cstdint>
#include <memory>
#include <streambuf>
#include <vector>

#include "desktop/records/subset_file.h"

// Failure codes of a segment (state 1).
enum ESegmentCode : int {
    kSegClosed = 0,
    kSegNotAttached = 1,
    kSegWriterActive = 2,
    kSegEnd = 4,
    kSegStreamFailed = 5,
    kSegNoId = 6,
    kSegTooLong = 8,
    kSegReadOnly = 9,
};

class CSeqFileSegment {
public:
    static constexpr uint64_t kMaxPosition = 40100000;
    static constexpr int kGoodState = 5;
    static constexpr int kFailedState = 1;

    virtual ~CSeqFileSegment();
    CSeqFileSegment(const CSeqFileSegment&) = delete;
    CSeqFileSegment& operator=(const CSeqFileSegment&) = delete;

    SFileResult Read(void* buffer, uint32_t count, uint32_t* countOut = nullptr);
    SFileResult Write(const void* buffer, uint32_t count);

    const SFileResult& GetResult() const { return m_result; }
    bool IsGood() const { return m_result.IsOk(); }
    uint16_t GetId() const { return m_id; }
    uint64_t GetPosition() const { return m_position; }
    uint32_t GetDataLength() const { return m_dataLength; }
    uint32_t GetLastTransfer() const { return m_lastTransfer; }
    bool IsActive() const { return m_active; }
    CBaseMMI* GetOwner() const { return m_owner; }

    // Leaves the file's list and forgets owner and file; later transfers return the result.
    void Fail(int code);

protected:
    CSeqFileSegment() { m_result.SetState(kGoodState); }

private:
    friend class CSubsetFile;

    CBaseMMI* m_owner = nullptr;
    CSubsetFile* m_file = nullptr;
    uint64_t m_dataStart = 0;
    uint32_t m_dataLength = 0;
    uint64_t m_position = 0;
    uint32_t m_lastTransfer = 0;
    SFileResult m_result;
    uint16_t m_id = 0;
    bool m_active = false;
};

class CReadSegment : public CSeqFileSegment {};
class CWriteSegment : public CSeqFileSegment {};

// A stream buffer over one segment: reads fetch whole buffers, writes collect a buffer full
// before handing it to the segment (every hand-over rewrites the file's directory, so the
// buffer is made as large as the record to write).
class CSeqSegmentStreambuff : public std::streambuf {
public:
    static constexpr size_t kMinBuffer = 1024;

    static std::unique_ptr<CSeqSegmentStreambuff> CSeqSegmentStreambuffRead(
        std::shared_ptr<CReadSegment> segment, size_t bufferSize);
    static std::unique_ptr<CSeqSegmentStreambuff> CSeqSegmentStreambuffWrite(
        std::shared_ptr<CWriteSegment> segment, size_t bufferSize);
    ~CSeqSegmentStreambuff() override;

    // Hands the pending bytes to the segment; false when the segment failed. The destructor
    // does the same, but cannot report it: writers call Close and check it.
    bool Close();
    size_t GetBufferSize() const { return m_buffer.size(); }
    uint64_t GetTotalWritten() const { return m_totalWritten; }

protected:
    int_type overflow(int_type ch) override;
    int_type underflow() override;
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type, std::ios_base::openmode) override;
    int sync() override;

private:
    CSeqSegmentStreambuff(size_t bufferSize);
    bool FlushPut();

    std::shared_ptr<CWriteSegment> m_write;
    std::shared_ptr<CReadSegment> m_read;
    std::vector<char> m_buffer;
    uint64_t m_totalWritten = 0;
};

// Writes a record into a new segment through a stream buffer as large as the record; true when
// every byte reached the file. The id is the segment's.
bool WriteRecordToSegment(CSubsetFile& file, CBaseMMI* owner, uint16_t startIndex,
                          const CBaseDataContainer& record, uint16_t& id);
// Reads a record from the segment of the id (no owner check).
bool ReadRecordFromSegment(CSubsetFile& file, CBaseMMI* owner, uint16_t id,
                           CBaseDataContainer& record);
