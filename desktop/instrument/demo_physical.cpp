/*
 * Simulates the instrument end of the communication link inside the process, so a host can talk to
 * it with no hardware attached. A request reaches a channel through MessageRecieved, which passes
 * it to that channel's OnRequest; answers go out through Reply, which queues them until the send
 * queue has room. The channels share one CCommDataLink on the peer end, and the operation and
 * script channels also advance on timer ticks. Device state is held mostly as byte records read
 * and written at fixed offsets with Get and Put, so many replies are plain copies of a record.
 * CDemoPhysical6573 owns the channels and the link, and pumps the two ends from the Qt event loop.
 */
#include "desktop/instrument/demo_physical.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "linklib/bytestream.h"
#include "linklib/comcrc.h"
#include "linklib/scrdata.h"

namespace {

// There is no bounds check here, so the caller must know that enough bytes for a T follow p; the
// request handlers check the message size first for that reason.
template <class T>
T Get(const char* p) {
    return qvx::CByteReader::Decode<T>(reinterpret_cast<const uint8_t*>(p));
}

// The type decides how the value is encoded. Where a plain literal or a promoted expression would
// deduce the wrong type, callers must name it, as in Put<uint16_t>.
template <class T>
void Put(char* p, T value) {
    qvx::CByteWriter::Encode(value, reinterpret_cast<uint8_t*>(p));
}

template <class T>
std::vector<char> Body(T value) {
    std::vector<char> b(sizeof(T));
    Put(b.data(), value);
    return b;
}

// The bytes are copied, so a reply waiting in the queue keeps the state of the moment it was made,
// whatever later requests or ticks write into the record.
template <size_t N>
std::vector<char> RecordBody(const SWireRecord<N>& r) {
    return std::vector<char>(r.bytes.begin(), r.bytes.end());
}

// Fixed-width fields of the records: the text without its terminator.
void PutText(char* p, const char* text) {
    // The width of the field is not checked, and a shorter text leaves the tail of an older one in
    // place, so a field that is reused has to be zeroed first.
    std::copy(text, text + std::strlen(text), p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Channel ends

void CDemoChannel::Reply(unsigned char id, std::vector<char> body) {
    // New replies join the back of the queue even when the link could send at once, so they leave
    // in the order they were made.
    m_Waiting.emplace_back(id, std::move(body));
    SendWaiting();
}

// Moves replies from m_Waiting to the link until the link is full or refuses one. It runs after
// each new reply and again from MessageSent, when room may have come free.
void CDemoChannel::SendWaiting() {
    while (!m_Waiting.empty() && !IsSendQueueFull()) {
        auto [id, body] = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        if (body.empty()) {
            SendMessage(id, nullptr, 0);
            continue;
        }
        // The link is given only a pointer, so the body has to live in m_Sending until MessageSent
        // or MessageReset names that pointer. Moving a vector keeps its buffer, so the address
        // stays valid as the key for that search.
        m_Sending.push_back(std::move(body));
        const std::vector<char>& held = m_Sending.back();
        if (!SendMessage(id, held.data(), held.size())) {
            // A refused reply goes back to the front, not the back, which keeps the order; the
            // loop stops so that the same reply is not tried again at once.
            m_Waiting.emplace_front(id, std::move(m_Sending.back()));
            m_Sending.pop_back();
            break;
        }
    }
}

// Supplies the receive buffer for an incoming message. One buffer, m_In, serves the whole channel,
// so the data passed to OnRequest must be copied if it is needed after the call.
char* CDemoChannel::GetMemory(unsigned char, unsigned long size) {
    if (size > MaxRequest()) return nullptr;
    m_In.assign(size, 0);
    return m_In.data();
}

void CDemoChannel::MessageRecieved(unsigned char id, char* data, unsigned long size) {
    if (size > 0 && !data) return;  // refused as too large
    OnRequest(id, data, size);
}

void CDemoChannel::DiscardMemory(unsigned char, char*, unsigned long) {
    m_In.clear();
}

// The buffer is found by address, since several replies with the same id may be under way. Empty
// replies were sent with a null pointer and have no buffer to release.
void CDemoChannel::MessageSent(unsigned char, const char* data, unsigned long) {
    auto it = std::find_if(m_Sending.begin(), m_Sending.end(),
                           [data](const auto& b) { return b.data() == data; });
    if (it != m_Sending.end()) m_Sending.erase(it);
    SendWaiting();
}

void CDemoChannel::MessageReset(unsigned char, const char* data, unsigned long) {
    auto it = std::find_if(m_Sending.begin(), m_Sending.end(),
                           [data](const auto& b) { return b.data() == data; });
    if (it != m_Sending.end()) m_Sending.erase(it);
}

void CDemoChannel::ResetChannel() {
    // Replies to requests of a link that was reset are not wanted any more.
    m_Waiting.clear();
    CCommTransport::ResetChannel();
}

// Start-up arm ---------------------------------------------------------------------------------

CSimulateStartupArm::CSimulateStartupArm(CCommDataLink* link)
    : CDemoChannel(link, 0), m_Query(84, 0) {
    // Layout of the 84-byte answer to request 4: the application flag is at 4, the running CRC at
    // 8, and two 32-byte text fields start at 12 and 44.
    Put<uint32_t>(m_Query.data(), 1);
    PutText(m_Query.data() + 12, "Demo Boot Block");
    PutText(m_Query.data() + 44, "Demo Application");
}

uint32_t CSimulateStartupArm::ApplicationFlag() const {
    return Get<uint32_t>(m_Query.data() + 4);
}

uint16_t CSimulateStartupArm::Crc() const {
    return static_cast<uint16_t>(Get<uint32_t>(m_Query.data() + 8));
}

// Asks the host for the next piece of the file: offset in the first four bytes, length in the next
// four. The download is driven from this end, one piece at a time.
void CSimulateStartupArm::RequestChunk() {
    std::vector<char> req(8);
    Put(req.data(), m_uiOffset);
    Put(req.data() + 4, m_uiChunk);
    Reply(7, std::move(req));
}

void CSimulateStartupArm::OnRequest(unsigned char id, const char* data, unsigned long size) {
    switch (id) {
        case 0:
            Put<uint32_t>(m_Query.data() + 4, 0);
            Reply(1, {});
            break;
        case 2:
            Put<uint32_t>(m_Query.data() + 4, 1);
            Reply(3, {});
            break;
        case 4:
            Reply(14, m_Query);
            break;
        case 6:
            if (size != 5) return;
            m_uiFileSize = Get<uint32_t>(data + 1);
            m_uiOffset = 0;
            // The last piece may be short, and a file size of 0 still asks for one piece of length
            // 0. The CRC is cleared next because each download starts its own.
            m_uiChunk = std::min(kChunk, m_uiFileSize);
            Put<uint32_t>(m_Query.data() + 8, 0);
            RequestChunk();
            break;
        case 8: {
            // A piece must have exactly the length asked for. Any other size is dropped without an
            // answer, and offset and CRC stay as they were.
            if (size != m_uiChunk) return;
            CCommCRC crc;
            // The CRC so far is the seed for this piece, so the result runs over the whole file
            // without the file being kept.
            const unsigned short value =
                crc(data, static_cast<unsigned>(size), static_cast<unsigned short>(Crc()));
            Put<uint32_t>(m_Query.data() + 8, value);
            // The piece was cut to what remained, so the sum reaches the file size exactly and
            // never passes it. With a file of two and a half kChunk, the third piece is half a
            // kChunk long and ends the download.
            if (m_uiOffset + m_uiChunk >= m_uiFileSize) {
                std::fill(m_Query.begin() + 44, m_Query.begin() + 76, 0);
                PutText(m_Query.data() + 44, "Demo Application");
                Reply(9, std::vector<char>(1, 0));
            } else {
                m_uiOffset += m_uiChunk;
                m_uiChunk = std::min(kChunk, m_uiFileSize - m_uiOffset);
                RequestChunk();
            }
            break;
        }
        case 11:
            Reply(15, std::vector<char>(4, 0));
            break;
        case 17:
            if (size == 4) Reply(18, std::vector<char>(data, data + 4));
            break;
        default:
            break;
    }
}

// Init end -------------------------------------------------------------------------------------

CComInitDemo::CComInitDemo(CCommDataLink* link) : CDemoChannel(link, 1) {
    config.SetU32At(0, 1);
    PutText(config.data() + 4, "DEMO");
    PutText(config.data() + 36, "vDEMO");
    PutText(config.data() + 68, "p");
    char* c = calibration.data();
    Put<uint32_t>(c + 64, 887000);
    Put<float>(c + 68, 0.0001252f);
    Put<uint32_t>(c + 80, 3200000);
    Put<float>(c + 84, 32.5f);
    Put<float>(c + 88, 32.5f);
    Put<uint32_t>(c + 100, 9469000);
    Put<float>(c + 108, 50.0f);
    Put<float>(c + 112, 760.0f);
    Put<uint32_t>(c + 136, 33600);
    Put<uint32_t>(c + 144, 887000);
    Put<float>(c + 148, 0.0001252f);
    Put<uint32_t>(c + 160, 3200007);
    Put<uint32_t>(c + 168, 887010);
    Put<uint32_t>(c + 176, 887012);
    Put<uint32_t>(c + 184, 9469015);
}

void CComInitDemo::OnRequest(unsigned char id, const char* data, unsigned long size) {
    switch (id) {
        case 0:
            if (size == 0) Reply(100, RecordBody(config));
            break;
        case 1:
            // The size must match the whole record before the copy; otherwise the calibration
            // stays unchanged. No answer is sent either way, and request 2 reads the record back.
            if (size == CComInitTypes::SCalibration::kSize)
                std::memcpy(calibration.data(), data, size);
            break;
        case 2:
            if (size == 0) Reply(101, RecordBody(calibration));
            break;
        case 4:
            if (size != 0) break;
            // Puts two pairs back to 0 and 0.0001252, at 64 and 68 and at 144 and 148. The rest of
            // the record, including values written by request 1, is kept.
            Put<uint32_t>(calibration.data() + 64, 0);
            Put<float>(calibration.data() + 68, 0.0001252f);
            Put<uint32_t>(calibration.data() + 144, 0);
            Put<float>(calibration.data() + 148, 0.0001252f);
            Reply(101, RecordBody(calibration));
            break;
        default:
            break;
    }
}

// Manual end -----------------------------------------------------------------------------------

CComManualDemo::CComManualDemo(CCommDataLink* link) : CDemoChannel(link, 2) {
    char* s = state.data();
    s[1] = 1;  // the elevator at its lower end
    Put<uint32_t>(s + 8, 1);
    Put<float>(s + 12, 760.0f);
    Put<uint32_t>(s + 16, 1);
    Put<uint32_t>(s + 24, 1);
    Put<float>(s + 28, 760.0f);
    Put<uint32_t>(s + 32, 1);
    Put<uint32_t>(s + 36, 12345);
    Put<float>(s + 40, 755.1f);
    Put<uint32_t>(s + 44, 123);
    Put<float>(s + 48, 1000.0f);
    Put<uint32_t>(s + 52, 45);
    Put<float>(s + 56, -5.1f);
    Put<uint32_t>(s + 60, 1234);
    Put<float>(s + 64, 25.0f);
    Put<uint32_t>(s + 68, 12345);
    Put<float>(s + 72, 812.22f);
    for (unsigned v = 0; v < kValves; ++v) Put<uint32_t>(s + 76 + 4 * v, 1);
}

void CComManualDemo::OnRequest(unsigned char id, const char* data, unsigned long size) {
    // Expected body size, indexed by request id. The id is tested first because it is the index,
    // and the size test is what lets the cases below read their fields without further checks.
    static constexpr unsigned long kSizes[] = {0, 8, 8, 8, 4, 4, 4, 4, 4, 4, 0};
    if (id > 10 || size != kSizes[id]) return;
    char* s = state.data();
    switch (id) {
        case 0:
            Reply(100, RecordBody(state));
            break;
        case 1:
        case 2: {
            const uint32_t v = Get<uint32_t>(data);
            const uint32_t pair = Get<uint32_t>(data + 4);
            const uint32_t open = id == 1 ? 1 : 0;
            // The valve number comes from outside: only the eight valves exist.
            if (v >= kValves) return;
            // With the pair word set, naming either valve of 3 and 4, or of 5 and 6, switches
            // both. For example, valve 4 with the pair word writes offsets 88 and 92; without it,
            // only 76 + 4 * 4 = 92.
            if (pair && (v == 3 || v == 4)) {
                Put(s + 76 + 12, open);
                Put(s + 76 + 16, open);
            } else if (pair && (v == 5 || v == 6)) {
                Put(s + 76 + 20, open);
                Put(s + 76 + 24, open);
            } else {
                Put(s + 76 + 4 * v, open);
            }
            break;
        }
        case 4: {
            const uint32_t flag = Get<uint32_t>(data);
            Put(s + 32, flag);
            // The word at 24 is nonzero only while both words at 8 and 32 are. This case and the
            // next keep that rule from either side, so a change to one needs the matching change
            // in the other.
            Put<uint32_t>(s + 24, flag && Get<uint32_t>(s + 8) ? 1 : 0);
            break;
        }
        case 5: {
            const uint32_t flag = Get<uint32_t>(data);
            Put(s + 8, flag);
            if (Get<uint32_t>(s + 32)) Put(s + 24, flag);
            break;
        }
        case 6:
            Put(s + 4, Get<uint32_t>(data));
            Put(s + 20, Get<uint32_t>(data));
            break;
        case 7:
            Put(s + 12, Get<float>(data));
            break;
        case 8:
            Put(s + 28, Get<float>(data));
            break;
        case 9: {
            const uint32_t action = Get<uint32_t>(data);
            // Actions 0 and 1 start a move in one of two directions and clear both end flags;
            // action 2 ends it. From the initial flags 0,1,0,0, action 1 gives 0,0,1,0 and action
            // 2 then gives 1,0,0,0.
            if (action == 0) {
                s[0] = 0, s[1] = 0, s[2] = 0, s[3] = 1;
            } else if (action == 1) {
                s[0] = 0, s[1] = 0, s[2] = 1, s[3] = 0;
            } else if (action == 2) {
                // The end reached depends on the direction flags, so they are read before they are
                // cleared below. Action 2 with no move under way leaves the end flags alone.
                if (s[2])
                    s[0] = 1, s[1] = 0;
                else if (s[3])
                    s[0] = 0, s[1] = 1;
                s[2] = 0, s[3] = 0;
            }
            break;
        }
        case 10:
            Reply(101, Body(pressureReference));
            break;
        default:
            break;
    }
}

// Operation end --------------------------------------------------------------------------------

bool CComOperDemo::ms_fFirstTick = true;
float CComOperDemo::ms_fFreeSpaceTotal = 0.0f;

CComOperDemo::CComOperDemo(CCommDataLink* link) : CDemoChannel(link, 3) {
    m_Timer.SetHandler(this);
    SetU16(66, 3);
    Put<float>(state.data() + 76, 760.0f);
    Put<float>(state.data() + 80, 0.005f);
    Put<float>(state.data() + 92, 760.0f);
    char* d = data.data();
    // Fills the first 100 points of five parallel arrays. Each array has room for 2,000 entries:
    // 12 + 2000 * 4 = 8012 for the floats, and 16012 + 2000 * 2 = 20012 for the 16-bit values.
    float q = 2.0f, t = 2100.01f;
    for (unsigned i = 0; i < 100; ++i) {
        Put<float>(d + 12 + 4 * i, 100.0f + 75.0f * static_cast<float>(i));
        Put<float>(d + 8012 + 4 * i, q);
        q = q + 2.1f;
        Put<uint16_t>(d + 16012 + 2 * i, static_cast<uint16_t>(i));
        Put<uint16_t>(d + 20012 + 2 * i, static_cast<uint16_t>(65 + i));
        Put<float>(d + 24012 + 4 * i, t);
        t = (t + 0.012345f) + 0.01f;
    }
}

CComOperDemo::~CComOperDemo() {
    m_Timer.Stop();
}

uint16_t CComOperDemo::U16(size_t at) const {
    return Get<uint16_t>(state.data() + at);
}

void CComOperDemo::SetU16(size_t at, uint16_t v) {
    Put(state.data() + at, v);
}

CComOperTypes::SVolumeCalData CComOperDemo::VolumeCalData() const {
    // The doses of the analyzer's own calibration: ten steps up to 760 mmHg. The reference
    // volume filled to p holds p * V / 760 cm3 STP; the simulated module's transducer reads
    // that quantity through a factor 0.4% above the nominal 32.5, as a healthy module may.
    constexpr float kModuleFactor = 32.5f * 1.004f;
    constexpr int kPoints = 10;
    CComOperTypes::SVolumeCalData cal;
    char* c = cal.data();
    Put<uint16_t>(c, kPoints);  // adsorption branch; the desorption branch stays empty
    // Worked example with a reference volume of 100: step 1 is 76 mmHg, the reference is 76 * 100
    // / 760 = 10, and the stored reading is 10 / 32.63, about 0.306. Readings start at 4 and
    // references at 44, ten floats later.
    for (int k = 1; k <= kPoints; ++k) {
        const float pressure = static_cast<float>(k) * 760.0f / kPoints;
        const float reference = pressure * m_fReferenceVolumeCm3 / 760.0f;
        Put<float>(c + 4 + 4 * (k - 1), reference / kModuleFactor);
        Put<float>(c + 44 + 4 * (k - 1), reference);
    }
    return cal;
}

// Begins a simulated operation: status 1 means running, and kind tells TimeExpired what to do when
// the tick comes.
void CComOperDemo::StartKind(uint32_t k) {
    kind = k;
    SetStatus(1);
    m_Timer.Start(kStepMs);
}

void CComOperDemo::OnRequest(unsigned char id, const char* body, unsigned long size) {
    // Expected body size by request id, as in the manual channel. Ids 1, 9, 10 and 11 pass this
    // test but have no case, so they change nothing.
    static constexpr unsigned long kSizes[] = {0,  2, 0, 0, 0, 8128, 4, 12, 16, 0, 4,
                                               16, 0, 0, 0, 8, 0,    0, 0,  0,  0};
    if (id > 20 || size != kSizes[id]) return;
    char* s = state.data();
    switch (id) {
        case 0:
            Reply(100, RecordBody(state));
            break;
        case 2:
            SetStatus(1);
            break;
        case 3:
            // The kind must be 0 here. TimeExpired tests kinds 8, 9 and 1 without regard to
            // status, so a kind left over would take the tick and the status 3 branch would not be
            // reached.
            kind = 0;
            SetStatus(3);
            m_Timer.Start(kStepMs);
            break;
        case 4:
            // Only a finished operation or one in status 3 returns to idle this way; a running
            // one, status 1, is left to its timer.
            if (Status() == 2 || Status() == 3) {
                kind = 0;
                SetStatus(0);
            }
            break;
        case 5: {
            Put<uint32_t>(s + 24, 0);
            SetU16(64, 0);
            // This 32-bit zero clears both 16-bit counters, at 12 and at 14, which TimeExpired
            // counts up separately.
            Put<uint32_t>(s + 12, 0);
            SetU16(16, 0);
            // At most the 2,000 points the data block holds.
            SetU16(66, std::min<uint16_t>(Get<uint16_t>(body + 108), 2000));
            Put<uint32_t>(data.data() + 8, 0);
            Put<uint32_t>(s + 32, 2);
            StartKind(1);
            break;
        }
        case 6:
        case 7:
        case 15:
            if (id == 15) {
                const float volume = Get<float>(body);
                // A volume that is not finite or not above zero is ignored and the previous one
                // stays in use, which keeps the doses of VolumeCalData meaningful.
                if (std::isfinite(volume) && volume > 0.0f) m_fReferenceVolumeCm3 = volume;
                evacuationMin = Get<float>(body + 4);
            }
            Put<uint32_t>(s + 32, 2);
            StartKind(id == 6 ? 8 : id == 7 ? 2 : 7);
            break;
        case 8:
            SetU16(38, 0);
            StartKind(3);
            break;
        case 12:
            StartKind(4);
            break;
        case 13:
            StartKind(5);
            break;
        case 14:
            StartKind(6);
            break;
        case 16:
            Put<uint32_t>(s + 32, 3);
            StartKind(9);
            break;
        case 17:
            Reply(102, RecordBody(VolumeCalData()));
            m_Timer.Start(kStepMs);
            break;
        case 18: {
            // The point number at 64 advances only here, once per request, up to the limit at 66.
            // With a limit of 3, four requests report 0, 1, 2 and 3, and later ones repeat 3 until
            // the number is cleared.
            const uint16_t a = U16(64);
            const bool more = a <= U16(66);
            if (more) Put<uint16_t>(data.data() + 8, a);
            Reply(103, RecordBody(data));
            if (more) SetU16(64, static_cast<uint16_t>(a + 1));
            break;
        }
        case 19: {
            std::vector<char> fs(8, 0);
            Put<uint16_t>(fs.data(), 1111);
            // The value drifts by 0.01 per request: 1.2 at first, then 1.21, then 1.22. The total
            // is static, so a new object goes on from there.
            Put<float>(fs.data() + 4, ms_fFreeSpaceTotal + 1.2f);
            ms_fFreeSpaceTotal += 0.01f;
            Reply(104, std::move(fs));
            break;
        }
        case 20:
            Put<uint32_t>(s + 88, 1);
            Put<float>(s + 92, 760.0f);
            Reply(105, Body(760.0f));
            break;
        default:
            break;
    }
}

// Completes or advances the operation chosen by StartKind. The order of the branches matters,
// because the kind is tested before the status 3 branch at the end.
void CComOperDemo::TimeExpired() {
    char* s = state.data();
    const uint32_t st = Status();
    if ((kind == 2 || kind == 3) && st == 1) {
        SetStatus(2);
        m_Timer.Start(kStepMs);
    } else if ((kind == 4 || kind == 5 || kind == 6) && st == 1) {
        SetStatus(2);
    } else if (kind == 7 && st == 1) {
        Put<uint32_t>(s + 68, 1);
        Put<uint32_t>(s + 72, 1);
        Put<float>(s + 84, Get<float>(s + 84) + 0.000007692f);
        Put<float>(s + 40, 50.0f);
        Put<float>(s + 44, 5.0f);
        Put<float>(s + 48, 350.0f);
        Put<float>(s + 52, 350.0f);
        Put<uint32_t>(s + 32, 0);
        SetStatus(2);
    } else if (kind == 8) {
        Put<uint32_t>(s + 88, 1);
        Put<float>(s + 92, 760.0f);
        Put<uint32_t>(s + 32, 0);
        SetStatus(2);
    } else if (kind == 9) {
        Put<uint32_t>(s + 32, 0);
        SetStatus(2);
    } else if (kind == 1) {
        if (ms_fFirstTick) {
            Put<uint32_t>(s + 28, 1);
            ms_fFirstTick = false;
            m_Timer.Start(kStepMs);
        } else if (U16(64) <= U16(66)) {
            SetU16(12, static_cast<uint16_t>(U16(12) + 1));
            SetU16(14, static_cast<uint16_t>(U16(14) + 1));
            SetU16(16, static_cast<uint16_t>(U16(16) + 1));
            m_Timer.Start(kStepMs);
        } else {
            Put<uint32_t>(s + 32, 0);
            SetStatus(2);
            Put<uint32_t>(data.data() + 8, 0);
            SetU16(64, 0);
            Put<uint32_t>(s + 28, 0);
            // Armed again so that the next kind 1 run sets the word at 28 on its first tick.
            ms_fFirstTick = true;
            Put<uint32_t>(s + 12, 0);
            SetU16(16, 0);
        }
    } else if (st == 3) {
        Put<uint32_t>(s + 32, 0);
        SetStatus(0);
    }
}

// Script channel ------------------------------------------------------------------------------

CScrCommTransportSim::CScrCommTransportSim(CCommDataLink* link, int channel)
    : CDemoChannel(link, channel),
      m_pTables(std::make_unique<CScrRecBlockSet>(256)),
      m_Head(kHeadSize, 0) {
    Put<uint32_t>(m_Head.data() + 18, 256);
    m_Timer.SetHandler(this);
}

CScrCommTransportSim::~CScrCommTransportSim() {
    m_Timer.Stop();
}

uint16_t CScrCommTransportSim::CurrentStep() const {
    return Get<uint16_t>(m_Head.data() + 6);
}

void CScrCommTransportSim::SetStep(uint16_t step) {
    Put(m_Head.data() + 6, step);
    // Offset 8 keeps the highest step reached, while 6 follows the current one: after steps 5 and
    // 2, offset 6 holds 2 and offset 8 holds 5.
    if (step > Get<uint16_t>(m_Head.data() + 8)) Put(m_Head.data() + 8, step);
}

// Takes an entry whose first four bytes are reserved for its length and running number; entries
// under 16 bytes are dropped. When the log is full the oldest entry goes, and the header range at
// 22 and 24 follows.
void CScrCommTransportSim::AppendLogEntry(std::vector<char> entry) {
    if (entry.size() < 16) return;
    Put<uint16_t>(entry.data(), static_cast<uint16_t>(entry.size()));
    Put<uint16_t>(entry.data() + 2, m_usNextLog++);
    m_Log.push_back(std::move(entry));
    if (m_Log.size() > kLogEntries) m_Log.pop_front();
    Put<uint16_t>(m_Head.data() + 22, Get<uint16_t>(m_Log.front().data() + 2));
    Put<uint16_t>(m_Head.data() + 24, m_usNextLog);
    SendStatus();
}

void CScrCommTransportSim::SendStatus() {
    // At most one status message is under way. Calls made meanwhile only set a flag, so a burst of
    // changes leads to one further message, built from the newest state once the first is sent.
    if (m_fInFlight) {
        m_fPending = true;
        return;
    }
    m_fPending = false;
    m_fInFlight = true;
    const uint16_t n = std::min<uint16_t>(m_pTables->GetNumTables(), 128);
    std::vector<char> body(m_Head);
    Put(body.data() + 26, n);
    // One 8-byte entry per table follows the header. The count is capped at 128, so the entries
    // add at most 1024 bytes.
    body.resize(kHeadSize + 8u * n, 0);
    for (uint16_t t = 0; t < n; ++t) {
        char* e = body.data() + kHeadSize + 8u * t;
        Put(e, m_pTables->GetMinBlockNum(t));
        Put(e + 2, m_pTables->GetMaxBlockNum(t));
        Put(e + 4, m_pTables->GetNumPoints(t));
    }
    Reply(11, std::move(body));
}

void CScrCommTransportSim::MessageSent(unsigned char id, const char* data, unsigned long size) {
    CDemoChannel::MessageSent(id, data, size);
    if (id == 11) {
        // The flag has to be cleared before SendStatus is called, or that call would only mark
        // itself pending again.
        m_fInFlight = false;
        if (m_fPending) SendStatus();
    }
}

void CScrCommTransportSim::ResetChannel() {
    // A status still waiting is dropped by the base class and will not be reported as sent. With
    // the flag left set, SendStatus would hold back every later status.
    m_fInFlight = false;
    m_fPending = false;
    CDemoChannel::ResetChannel();
}

void CScrCommTransportSim::OnRequest(unsigned char id, const char* data, unsigned long size) {
    switch (id) {
        case 0:
            SendStatus();
            break;
        case 1: {
            if (size != 2 || m_Log.empty()) return;
            const uint16_t first = Get<uint16_t>(data);
            const uint16_t oldest = Get<uint16_t>(m_Log.front().data() + 2);
            std::vector<char> body;
            // The 16-bit difference survives a wrap of the numbers: oldest 65534 and first 1 give
            // index 3. A number older than the log gives a very large index, so the loop does not
            // run and no reply is sent.
            for (size_t i = static_cast<uint16_t>(first - oldest); i < m_Log.size(); ++i) {
                if (body.size() + m_Log[i].size() > 8128) break;  // one reply of the usual size
                body.insert(body.end(), m_Log[i].begin(), m_Log[i].end());
            }
            if (!body.empty()) Reply(12, std::move(body));
            break;
        }
        case 2: {
            if (size != 4) return;
            char* copy = nullptr;
            const uint16_t n =
                m_pTables->CopyBlock(Get<uint16_t>(data), Get<uint16_t>(data + 2), &copy);
            // Takes ownership of the array from CopyBlock, so it is freed on both paths; the reply
            // carries its own copy.
            std::unique_ptr<char[]> owned(copy);
            if (copy && n > 0) Reply(13, std::vector<char>(copy, copy + n));
            break;
        }
        case 3:
            m_Script.assign(data, data + size);
            m_fLoaded = true;
            m_Pos = 0;
            m_usRepeat = 0;
            m_fSkip = false;
            m_Head[4] = 1;
            SendStatus();
            m_pTables->Start();
            m_Timer.Start(kStartMs);
            break;
        case 4:
            // Runs the next record at once instead of waiting for the tick. While paused it only
            // starts the timer again.
            TimeExpired();
            break;
        case 7:
            m_Head[5] = 1;
            SendStatus();
            break;
        case 8:
            m_Head[5] = 0;
            SendStatus();
            break;
        case 9:
            m_fSkip = true;
            // Moving to the end makes the next tick that is not paused find no record and finish
            // the script, with state 4 instead of 3 because of m_fSkip.
            m_Pos = m_Script.size();
            m_Head[4] = 4;
            SendStatus();
            break;
        case 10:
            std::fill(m_Head.begin(), m_Head.end(), 0);
            SendStatus();
            m_pTables->Reset();
            m_Timer.Stop();
            break;
        default:
            break;
    }
}

// Handles one script record per tick: a 32-bit opcode, a 32-bit payload length, then the payload.
// A pause keeps the timer running without taking a record.
void CScrCommTransportSim::TimeExpired() {
    if (m_Head[5] != 0) {
        m_Timer.Start(kStepMs);
        return;
    }
    if (!m_fLoaded) return;
    // A record is taken only when all of it is there: a cut script ends where it is cut.
    if (m_Pos + 8 <= m_Script.size()) {
        const char* r = m_Script.data() + m_Pos;
        const uint32_t opcode = Get<uint32_t>(r);
        const uint32_t length = Get<uint32_t>(r + 4);
        // The remaining room is worked out by subtraction, which the test above keeps from going
        // below zero; adding a huge length to the position could wrap. With 20 bytes left, a
        // length of 12 fits and 13 ends the script.
        if (length > m_Script.size() - m_Pos - 8) {
            m_Pos = m_Script.size();
        } else {
            const char* payload = r + 8;
            // The position moves on before the opcode is handled, so 32754 remembers the record
            // after itself and 32755 can set the position back.
            m_Pos += 8u + length;
            auto u16 = [&](uint32_t at) -> uint16_t {
                // A field beyond the payload reads as 0, so short records need no checks of their
                // own.
                return at + 2 <= length ? Get<uint16_t>(payload + at) : 0;
            };
            switch (opcode) {
                case 32753:
                case 32765:
                    SetStep(u16(0));
                    break;
                case 32754:
                    m_usRepeat = u16(0);
                    m_RepeatPos = m_Pos;
                    break;
                case 32755:
                    // A count of 3 gives three passes: two jumps back as it falls to 2 and 1, then
                    // on. Counts 0 and 1 give one pass. There is a single counter and position, so
                    // an inner repeat would replace the outer one.
                    if (m_usRepeat > 1) {
                        --m_usRepeat;
                        m_Pos = m_RepeatPos;
                    }
                    break;
                case 32758:
                case 32759:
                    break;
                case 32760:
                    m_pTables->SetNumTables(std::min<uint16_t>(u16(0), 128));
                    SendStatus();
                    break;
                case 32761:
                    m_pTables->SetupTable(u16(0), u16(2));
                    SendStatus();
                    break;
                case 32764: {
                    const uint16_t table = u16(0);
                    // The count in the record is cut to the signals of the table, so the loop does
                    // not write more values than the table has signals.
                    const uint16_t count = std::min(u16(2), m_pTables->GetNumSignals(table));
                    if (char* point = m_pTables->GetNextPoint(table)) {
                        Put<uint32_t>(point, 1);
                        for (uint16_t i = 0; i < count; ++i) {
                            // Truncation gives whole numbers from 0 to 9: a remainder of 16384
                            // gives 5, and the largest, 32767, gives 9.
                            const float v = static_cast<float>(static_cast<int>(
                                10.0 * static_cast<double>(std::rand() % 32768) / 32768.0));
                            Put(point + 4 + 4 * i, v);
                        }
                        m_pTables->StoreNextPoint(table);
                    }
                    SendStatus();
                    break;
                }
                default:
                    // The payload points into m_Script, which is cleared when the script ends, so
                    // a sink that needs it later must copy it.
                    if (stepSink) stepSink(opcode, length, payload);
                    SendStatus();
                    break;
            }
        }
    } else {
        m_Pos = m_Script.size();
    }
    // Tested after the record is handled, so the last record and the end of the script share a
    // tick, unless a repeat has just moved the position back.
    if (m_Pos >= m_Script.size()) {
        m_Script.clear();
        m_fLoaded = false;
        m_Pos = 0;
        m_Head[4] = m_fSkip ? 4 : 3;
        SendStatus();
        m_pTables->Done();
        return;
    }
    m_Timer.Start(kStepMs);
}

// ---------------------------------------------------------------------------------------------
// The layer

CDemoPhysical6573::CDemoPhysical6573() : m_pContext(std::make_unique<QObject>()) {
    // The link comes first because the channels are built on its raw pointer; the destructor
    // releases them in the opposite order.
    m_pLink = std::make_unique<CCommDataLink>(&m_Peer);
    m_pStartup = std::make_unique<CSimulateStartupArm>(m_pLink.get());
    m_pInit = std::make_unique<CComInitDemo>(m_pLink.get());
    m_pManual = std::make_unique<CComManualDemo>(m_pLink.get());
    m_pOper = std::make_unique<CComOperDemo>(m_pLink.get());
    m_pScript = std::make_unique<CScrCommTransportSim>(m_pLink.get());
    SetWakeup([this] { SchedulePump(); });
    m_Peer.SetWakeup([this] { SchedulePump(); });
    Join(*this, m_Peer);
}

CDemoPhysical6573::~CDemoPhysical6573() {
    // Destroying the context cancels a queued pump, whose lambda captures this. The null pointer
    // also makes SchedulePump return early if something wakes it during the teardown below.
    m_pContext.reset();  // no pump after this
    SetWakeup(nullptr);
    m_Peer.SetWakeup(nullptr);
    m_pScript.reset();
    m_pOper.reset();
    m_pManual.reset();
    m_pInit.reset();
    m_pStartup.reset();
    Disconnect();
    m_pLink.reset();
}

void CDemoPhysical6573::SchedulePump() {
    // Several wakeups before the event loop runs again share one pump.
    if (m_fPumpScheduled || !m_pContext) return;
    m_fPumpScheduled = true;
    QTimer::singleShot(0, m_pContext.get(), [this] {
        // Cleared before pumping, so a wakeup raised during the pump can schedule another one
        // instead of being lost.
        m_fPumpScheduled = false;
        PumpNow();
    });
}

unsigned CDemoPhysical6573::PumpNow() {
    return Pump(*this, m_Peer);
}
