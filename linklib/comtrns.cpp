/*
 * Carries whole messages over one link channel in both directions. SendMessage puts a message in a
 * ring and signals the data link, which fetches its packets through HasDataToSend and
 * GetDataToSend and reports each acknowledged one through DataSent; the last report takes the
 * message off the ring. Incoming packets go through DataRecieved, which rebuilds one message at a
 * time in memory from the GetMemory hook. When the data link is in socket mode, messages bypass
 * the ring and use the terminal connection, where a different framing applies. Reset and flush
 * first take messages off the ring and only then call the hooks.
 */
#include "linklib/comtrns.h"

#include <cstdio>
#include <cstring>

#include "linklib/bytestream.h"
#include "linklib/qvx_assert.h"

namespace {

// A static inside a function is built on first use, so a factory can be registered even while
// other static objects are still being constructed.
CCommTransport::TerminalFactory& Factory() {
    static CCommTransport::TerminalFactory factory;
    return factory;
}

std::function<void(const std::string&)>& ErrorSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

// The message header: the id, then the size as a little-endian u32.
inline uint32_t ReadHeaderU32(const unsigned char* p) {
    return qvx::CByteReader::Decode<uint32_t>(p);
}

// Needs room for 5 bytes: the id at index 0 and the size at 1 to 4. GetDataToSend fills all five
// but sends only the first for a short message.
inline void WriteHeader(unsigned char* header, unsigned char id, uint32_t size) {
    header[0] = id;
    qvx::CByteWriter::Encode(size, header + 1);
}

template <typename... Args>
void AppendTransportLine(std::string& text, const char* format, Args... args) {
    char line[160];
    // snprintf returns the length the full text would have had, so a result of 160 or more means
    // the line was cut to 159 characters. A negative result appends nothing.
    int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) text.append(line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
}

}  // namespace

// The constructor reads the factory, so a change affects only channels created afterwards.
void CCommTransport::SetTerminalFactory(TerminalFactory factory) {
    Factory() = std::move(factory);
}

void CCommTransport::SetErrorSink(std::function<void(const std::string&)> sink) {
    ErrorSink() = std::move(sink);
}

CCommTransport::CCommTransport(CCommDataLink* link, int channel, bool bConnect)
    : CCommDataLinkChannel(link, channel) {
    CCommDataLinkChannel::Register();
    CCommPhysical* physical = link ? link->GetPhysical() : nullptr;
    // Without a link, on a local layer or with no factory the channel has no terminal, and all its
    // traffic goes through the data link.
    if (physical && !physical->IsLocal() && Factory()) {
        m_pTerminal = Factory()(physical->GetInstAddr(),
                                static_cast<uint16_t>(kTerminalBasePort + GetChannel()));
        if (m_pTerminal) {
            // Observing starts before connecting, so that no connection event is missed. The port
            // follows the channel number: channel 3 uses 51003.
            m_pTerminal->AddObserver(this);
            if (bConnect) {
                m_fConnecting = true;
                m_pTerminal->StartConnect();
            }
        }
    }
}

CCommTransport::~CCommTransport() {
    if (m_pTerminal) {
        // Removed first, so that closing the connection raises no events into a channel that is
        // being destroyed.
        m_pTerminal->RemoveObserver(this);
        m_pTerminal.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Hooks: by default nothing is done and nothing is supplied.

void CCommTransport::MessageSent(unsigned char, const char*, unsigned long) {}
void CCommTransport::MessageReset(unsigned char, const char*, unsigned long) {}
// A class that queues messages with null data and a size above zero has to override this, because
// GetDataToSend takes their bytes from here.
const char* CCommTransport::GetNextPacket(unsigned char, unsigned long) {
    return nullptr;
}
void CCommTransport::DiscardPacket(unsigned char, const char*) {}
char* CCommTransport::GetMemory(unsigned char, unsigned long) {
    return nullptr;
}
void CCommTransport::MessageRecieved(unsigned char, char*, unsigned long) {}
void CCommTransport::DiscardMemory(unsigned char, char*, unsigned long) {}
void CCommTransport::NextPacketRecieved(unsigned char, const char*, unsigned long) {}

// ---------------------------------------------------------------------------------------------
// Sending

bool CCommTransport::IsSendQueueFull() const {
    // One of the 65 slots stays unused, since equal indexes already mean an empty queue.
    return (m_uiNextQueueItem + 1) % kQueueSize == m_uiCurrentItem;
}

uint16_t CCommTransport::SendQueueRoom() const {
    // Adding kQueueSize keeps the unsigned difference right after the ring wraps: next 3 and
    // current 60 give (3 + 65 - 60) % 65 = 8 queued, so there is room for 56.
    const unsigned queued = (m_uiNextQueueItem + kQueueSize - m_uiCurrentItem) % kQueueSize;
    return static_cast<uint16_t>(queued >= kMaxQueued ? 0 : kMaxQueued - queued);
}

bool CCommTransport::SendMessage(unsigned char id, const char* data, unsigned long size) {
    if (m_pDataLink && m_pDataLink->IsSocketCom() && m_pTerminal) {
        if (size > 0x7FFFFFFFul) {  // more than one write can take; nothing was sent
            ++m_ulRefused;
            return false;
        }
        unsigned char header[5];
        // A stream has no packet boundaries to show a message's length, so the size is sent here
        // even for short messages.
        WriteHeader(header, id, static_cast<uint32_t>(size));
        bool ok = m_pTerminal->Send(reinterpret_cast<const char*>(header), 5);
        if (ok && size > 0) ok = m_pTerminal->Send(data, static_cast<int>(size));
        if (ok) {
            // In socket mode this hook runs before SendMessage returns, so the caller must be
            // ready for it by then.
            MessageSent(id, data, size);
        } else {
            // The header may already be on the stream without its data, which would leave the peer
            // out of step.
            m_pDataLink->Reset(true);
        }
        return ok;
    }
    if (IsSendQueueFull() || size > 0xFFFFFFFFul) {
        ++m_ulRefused;
        return false;
    }
    SQueueItem& item = m_aQueue[m_uiNextQueueItem];
    // Clears what the slot's previous message left behind, such as packet handles and the handle
    // index.
    item = SQueueItem{};
    item.ubID = id;
    item.uiSize = static_cast<uint32_t>(size);
    item.data = data;
    item.uiSent = kNotStarted;
    item.iOutstanding = 0;
    m_uiNextQueueItem = (m_uiNextQueueItem + 1) % kQueueSize;
    // Called only once the item is complete and counted in the ring, because the link may ask for
    // data at once.
    if (m_pDataLink) m_pDataLink->DataReadyToSend();
    return true;
}

bool CCommTransport::HasDataToSend() const {
    // Only the oldest message not yet fully handed out may send, so that packets of one channel
    // stay in message order; one fed packet by packet waits while three of its packets are out.
    for (unsigned i = m_uiCurrentItem; i != m_uiNextQueueItem; i = (i + 1) % kQueueSize) {
        const SQueueItem& item = m_aQueue[i];
        // Fully handed out and only waiting for acknowledgement. An empty message is not skipped
        // at first, since its uiSent is kNotStarted rather than 0, so its header still goes out.
        if (item.uiSent == item.uiSize) continue;
        return !UsesPackets(item) || item.iOutstanding < 3;
    }
    return false;
}

void CCommTransport::GetDataToSend(const char** part1, int* size1, const char** part2, int* size2) {
    *part1 = nullptr;
    *size1 = 0;
    *part2 = nullptr;
    *size2 = 0;
    for (unsigned i = m_uiCurrentItem; i != m_uiNextQueueItem; i = (i + 1) % kQueueSize) {
        SQueueItem& item = m_aQueue[i];
        if (item.uiSent == item.uiSize) continue;
        if (item.uiSent == kNotStarted) {
            // The header is built in the queue item, not in a local, because the caller receives a
            // pointer to it that must outlive this call.
            WriteHeader(item.header, item.ubID, item.uiSize);
            *part1 = reinterpret_cast<const char*>(item.header);
            *size1 = item.uiSize > kPacketData ? 5 : 1;
            item.uiSent = 0;
            item.iOutstanding = 0;
            item.uiHandleIndex = 0;
        }
        const unsigned long left = item.uiSize - item.uiSent;
        // A message of 2,500 bytes goes out as 1,024, 1,024 and 452 bytes; the header comes on top
        // of the first packet.
        const unsigned long chunk = left < kPacketData ? left : kPacketData;
        *size2 = static_cast<int>(chunk);
        if (UsesPackets(item)) {
            const char* packet = GetNextPacket(item.ubID, chunk);
            // Three slots are enough because HasDataToSend holds the message back while three of
            // its packets are outstanding.
            item.apHandle[item.uiHandleIndex] = packet;
            item.uiHandleIndex = (item.uiHandleIndex + 1) % 3;
            *part2 = packet;
        } else {
            *part2 = item.data ? item.data + item.uiSent : nullptr;
        }
        item.uiSent += static_cast<uint32_t>(chunk);
        ++item.iOutstanding;
        return;
    }
}

// Acknowledgements carry no message id. They are credited to the oldest message, which works
// because packets are handed out in message order.
void CCommTransport::DataSent() {
    if (IsSendQueueEmpty()) return;
    SQueueItem& item = m_aQueue[m_uiCurrentItem];
    if (item.iOutstanding <= 0) return;
    const char* handle = nullptr;
    const bool packets = UsesPackets(item);
    // Finds the oldest outstanding packet by stepping back from the next free slot. With index 2
    // and two outstanding it is (2 + 3 - 2) % 3 = 0; with three outstanding it is the slot at the
    // index itself.
    if (packets) handle = item.apHandle[(item.uiHandleIndex + 3 - item.iOutstanding % 3) % 3];
    --item.iOutstanding;
    if (item.iOutstanding == 0 && item.uiSent == item.uiSize) {
        const unsigned char id = item.ubID;
        const char* data = item.data;
        const unsigned long size = item.uiSize;
        // The message leaves the ring before its hooks run, so a hook that sends again finds the
        // place free. The values the hooks need were copied out above.
        m_uiCurrentItem = (m_uiCurrentItem + 1) % kQueueSize;
        if (packets) DiscardPacket(id, handle);
        MessageSent(id, data, size);
        return;
    }
    if (packets) DiscardPacket(item.ubID, handle);
}

// ---------------------------------------------------------------------------------------------
// Receiving

void CCommTransport::AcceptBytes(const char* data, unsigned long count) {
    // Never more than the announced size: what lies beyond came from a damaged or hostile peer.
    const unsigned long room = m_RcvHeader.uiSize - m_uiRecieved;
    if (count > room) {
        m_ulSurplusDropped += count - room;
        count = room;
    }
    if (count > 0) {
        if (m_pRcvMemory) {
            std::memcpy(m_pRcvMemory + m_uiRecieved, data, count);
        } else {
            NextPacketRecieved(m_RcvHeader.ubID, data, count);
        }
    }
    m_uiRecieved += count;
    // Also true at once for an empty message, which completes with its header.
    if (m_uiRecieved == m_RcvHeader.uiSize) {
        m_fRecieving = false;
        m_uiRecieved = 0;
        char* memory = m_pRcvMemory;
        // The receive state is cleared before the hook, and the memory now belongs to the derived
        // class; a later reset will not hand it to DiscardMemory.
        m_pRcvMemory = nullptr;
        MessageRecieved(m_RcvHeader.ubID, memory, m_RcvHeader.uiSize);
    }
}

void CCommTransport::RecieveLinkPacket(const char* data, int count) {
    if (count <= 0) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    int offset = 0;
    // Only a message's first packet has a header; in later packets every byte is data.
    if (!m_fRecieving) {
        m_RcvHeader.ubID = bytes[0];
        // The packet length tells which header form was used. A 1,024-byte message arrives as
        // 1,025 bytes and has the short form; a longer one starts with 5 + 1,024 = 1,029 bytes, so
        // 1,028 exceeds the limit and the size is read.
        if (count - 1 > static_cast<int>(kPacketData)) {
            m_RcvHeader.uiSize = ReadHeaderU32(bytes + 1);
            offset = 5;
        } else {
            m_RcvHeader.uiSize = static_cast<uint32_t>(count - 1);
            offset = 1;
        }
        // GetMemory is not asked for an empty message, so MessageRecieved then gets null.
        m_pRcvMemory =
            m_RcvHeader.uiSize > 0 ? GetMemory(m_RcvHeader.ubID, m_RcvHeader.uiSize) : nullptr;
        m_uiRecieved = 0;
        m_fRecieving = true;
    }
    AcceptBytes(data + offset, static_cast<unsigned long>(count - offset));
}

void CCommTransport::RecieveStream(const char* data, int count) {
    int pos = 0;
    // One delivery may hold the end of one message and several more, so the loop runs until all
    // its bytes are used.
    while (pos < count) {
        if (!m_fRecieving) {
            // The 5-byte header may arrive split over deliveries; it is gathered first.
            while (m_uiStreamHeaderBytes < 5 && pos < count)
                m_abStreamHeader[m_uiStreamHeaderBytes++] = static_cast<unsigned char>(data[pos++]);
            if (m_uiStreamHeaderBytes < 5) return;
            m_uiStreamHeaderBytes = 0;
            m_RcvHeader.ubID = m_abStreamHeader[0];
            m_RcvHeader.uiSize = ReadHeaderU32(m_abStreamHeader + 1);
            m_pRcvMemory =
                m_RcvHeader.uiSize > 0 ? GetMemory(m_RcvHeader.ubID, m_RcvHeader.uiSize) : nullptr;
            m_uiRecieved = 0;
            m_fRecieving = true;
        }
        const unsigned long left = m_RcvHeader.uiSize - m_uiRecieved;
        const unsigned long avail = static_cast<unsigned long>(count - pos);
        // Stops at the end of the current message; what follows is the next header.
        const unsigned long take = avail < left ? avail : left;
        if (take > 0 && m_pRcvMemory) std::memcpy(m_pRcvMemory + m_uiRecieved, data + pos, take);
        m_uiRecieved += take;
        pos += static_cast<int>(take);
        // Checked even when nothing was taken, so an empty message completes although its header
        // ended the delivery.
        if (m_uiRecieved == m_RcvHeader.uiSize) {
            m_fRecieving = false;
            m_uiRecieved = 0;
            char* memory = m_pRcvMemory;
            m_pRcvMemory = nullptr;
            MessageRecieved(m_RcvHeader.ubID, memory, m_RcvHeader.uiSize);
        }
    }
}

void CCommTransport::DataRecieved(const char* data, int size) {
    if (m_pDataLink && m_pDataLink->IsSocketCom()) {
        RecieveStream(data, size);
    } else {
        RecieveLinkPacket(data, size);
    }
}

// ---------------------------------------------------------------------------------------------
// Reset and flush

void CCommTransport::NoteMessage(const SQueueItem& item, std::vector<SNote>& notes) {
    if (UsesPackets(item) && item.uiSent != kNotStarted) {
        // Walks from the oldest outstanding packet to the newest with the same index formula as
        // DataSent. The discards are noted before the message's own reset.
        for (int k = item.iOutstanding; k > 0; --k) {
            // 64 messages with three packets each need at most 64 * 4 = 256 notes, which fits the
            // limit of 260.
            if (notes.size() >= kMaxNotes) {
                QvxAssertFailed(kQvxAssertLevel, __FILE__, __LINE__);
                return;
            }
            const char* handle = item.apHandle[(item.uiHandleIndex + 3 - k % 3) % 3];
            notes.push_back({false, item.ubID, handle, 0});
        }
    }
    if (notes.size() >= kMaxNotes) {
        QvxAssertFailed(kQvxAssertLevel, __FILE__, __LINE__);
        return;
    }
    notes.push_back({true, item.ubID, item.data, item.uiSize});
}

// Runs after the ring has been updated and works on the caller's own list, so a hook may queue new
// messages without disturbing it.
void CCommTransport::CallNotes(const std::vector<SNote>& notes) {
    for (const SNote& note : notes) {
        if (note.fReset) {
            MessageReset(note.ubID, note.data, note.size);
        } else {
            DiscardPacket(note.ubID, note.data);
        }
    }
}

void CCommTransport::ResetChannel() {
    if (m_pTerminal) {
        m_pTerminal->Close();
        m_pTerminal->ClearSendBuffer();
        // Set after Close, because Close reports the disconnection and TermDisconnected clears
        // this flag.
        m_fConnecting = true;
        m_pTerminal->StartConnect();
    }
    std::vector<SNote> notes;
    notes.reserve(kMaxNotes);
    while (m_uiCurrentItem != m_uiNextQueueItem) {
        NoteMessage(m_aQueue[m_uiCurrentItem], notes);
        m_uiCurrentItem = (m_uiCurrentItem + 1) % kQueueSize;
    }
    // The receive state is cleared before any hook runs, so a hook that sends or receives starts
    // from a clean channel.
    const bool wasRecieving = m_fRecieving;
    const SRcvHeader header = m_RcvHeader;
    char* memory = m_pRcvMemory;
    m_fRecieving = false;
    m_uiRecieved = 0;
    m_pRcvMemory = nullptr;
    m_uiStreamHeaderBytes = 0;

    CallNotes(notes);
    // Only memory that GetMemory really supplied is given back; a message received without memory
    // is dropped with no call.
    if (wasRecieving && memory) DiscardMemory(header.ubID, memory, header.uiSize);
}

void CCommTransport::FlushSendQueue() {
    std::vector<SNote> notes;
    notes.reserve(kMaxNotes);
    const unsigned oldestNext = (m_uiCurrentItem + 1) % kQueueSize;
    // With no message or just one there is nothing to drop.
    if (IsSendQueueEmpty() || m_uiNextQueueItem == oldestNext) return;
    while (m_uiNextQueueItem != oldestNext) {
        // Steps back from the newest message, so resets are reported newest first and the oldest
        // message keeps its slot and progress.
        m_uiNextQueueItem = (m_uiNextQueueItem + kQueueSize - 1) % kQueueSize;
        NoteMessage(m_aQueue[m_uiNextQueueItem], notes);
    }
    CallNotes(notes);
}

// ---------------------------------------------------------------------------------------------
// Terminal connection (desktop program)

void CCommTransport::Connect() {
    // StartConnect closes an open connection, so it is not called while one is up or being set up.
    if (m_pTerminal && !m_pTerminal->IsConnected() && !m_fConnecting) {
        m_fConnecting = true;
        m_pTerminal->StartConnect();
    }
}

void CCommTransport::TermDataRecieved(const char* data, int count) {
    DataRecieved(data, count);
}

void CCommTransport::TermConnected() {
    m_fConnecting = false;
    // From here on SendMessage writes to the terminal, and DataRecieved expects the 5-byte stream
    // header.
    if (m_pDataLink) m_pDataLink->SetSocketCom(true);
}

void CCommTransport::TermDisconnected() {
    // Lets a later Connect try again.
    m_fConnecting = false;
}

void CCommTransport::TermError(const std::string& text) {
    // Without a registered sink the text is dropped.
    if (!text.empty() && ErrorSink()) ErrorSink()(text);
}

// ---------------------------------------------------------------------------------------------
// State dump

void CCommTransport::FillDebugStatus(std::string& text) const {
    AppendTransportLine(text, "m_uiNextQueueItem = %d\r\n", static_cast<int>(m_uiNextQueueItem));
    AppendTransportLine(text, "m_uiCurrentItem = %d\r\n", static_cast<int>(m_uiCurrentItem));
    // Lists all 65 slots, so free ones show their last message. A message not yet started shows
    // Sent as 4294967295, or as -1 where long has 32 bits.
    for (unsigned i = 0; i < kQueueSize; ++i) {
        const SQueueItem& item = m_aQueue[i];
        AppendTransportLine(text, "QueueItem  %d: ID = %d  Size = %ld Sent = %ld\r\n",
                            static_cast<int>(i), static_cast<int>(item.ubID),
                            static_cast<long>(item.uiSize), static_cast<long>(item.uiSent));
    }
    AppendTransportLine(text, "m_fRecieving = %s\r\n", m_fRecieving ? "true" : "false");
    AppendTransportLine(text, "m_RcvHeader.ubID = %d\r\n", static_cast<int>(m_RcvHeader.ubID));
    AppendTransportLine(text, "m_RcvHeader.uiSize = %ld\r\n",
                        static_cast<long>(m_RcvHeader.uiSize));
    AppendTransportLine(text, "m_uiRecieved = %ld\r\n", static_cast<long>(m_uiRecieved));
}
