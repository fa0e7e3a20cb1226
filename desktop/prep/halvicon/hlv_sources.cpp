/*
 * Keeps the last polled record of a degas unit in a source object and turns each new one into
 * calls on the attached sinks for the categories that differ. StatusReceived compares old and new,
 * stores the new record and fans out through Tell; NotifyOne tells a single sink from the stored
 * record, as Attach needs. RemoveSink repairs m_iServing and m_pServing, which lets a sink leave
 * while it is being told. Sinks and sources hold plain pointers to each other, and a sink's
 * destructor still calls its source. The manual source also packs commands into byte-code records.
 */
#include "desktop/prep/halvicon/hlv_sources.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "desktop/core/expander.h"
#include "desktop/core/str.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/prep/halvicon/hlv_front_ends.h"
#include "linklib/bytestream.h"

namespace {

using SFull = CComHLVManTypes::SHLVFullStatus;

bool Flag(const SFull& s, size_t at) {
    return s.U32At(at) != 0;
}

// The ports whose request flag is set, ascending.
std::vector<int> RequestPorts(const SFull& s) {
    std::vector<int> ports;
    for (unsigned p = 0; p < CComHLVOpTypes::kPorts; ++p)
        if (Flag(s, SFull::Port(p, SFull::RequestFlag))) ports.push_back(static_cast<int>(p));
    return ports;
}

// Shared by both sources. A sink that is not in the list changes nothing, so a second removal has
// no effect.
template <class TSink>
void Remove(std::vector<TSink*>& sinks, TSink* sink, TSink*& serving, int& index) {
    auto it = std::find(sinks.begin(), sinks.end(), sink);
    if (it == sinks.end()) return;
    const auto at = static_cast<int>(it - sinks.begin());
    sinks.erase(it);
    // Entries behind the erased one move down a place, so a running loop's index steps back with
    // them. With three sinks and index 1, removing entry 1 gives index 0, and the loop's increment
    // lands on 1, the former third sink. Outside a fan-out the index is -1 and stays there.
    if (at <= index) --index;
    // NotifyOne compares this pointer before each category, so clearing it ends the telling of a
    // sink that has just left.
    if (serving == sink) serving = nullptr;
}

}  // namespace

// Manual -------------------------------------------------------------------------------------

CManualHLVSnk::~CManualHLVSnk() {
    Detach();
}

void CManualHLVSnk::Attach(CManualHLVSrc* source) {
    // A null source rejoins the previous one, which works because Detach leaves m_pSource set.
    if (source) {
        if (m_pSource && m_pSource != source) Detach();
        m_pSource = source;
    }
    if (!m_pSource) return;
    // Removing first keeps a sink that attaches twice from being listed, and told, twice. It must
    // be listed again before NotifyOne, because RemoveSink clears m_pServing only for a sink it
    // finds in the list.
    m_pSource->RemoveSink(this);
    m_pSource->AddSink(this);
    m_pSource->NotifyOne(this);
}

void CManualHLVSnk::Refresh() {
    if (m_pSource) m_pSource->NotifyOne(this);
}

void CManualHLVSnk::Detach() {
    if (m_pSource) m_pSource->RemoveSink(this);
}

namespace {
// Narrows to a 32-bit float and returns its bit pattern as a word, so 1.0 becomes 0x3F800000. The
// memcpy avoids reading a float through an integer pointer, which the language does not allow.
uint32_t Bits(double value) {
    const auto f = static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
}
}  // namespace

bool CManualHLVSrc::Send(uint32_t opcode, const std::vector<uint32_t>& words) {
    if (!m_pFE) return false;
    // The record is the opcode, the length of the arguments in bytes, then the arguments, one word
    // each. Thirty words give a length field of 120 and a record of 128 bytes.
    std::vector<uint8_t> code(8 + 4 * words.size());
    qvx::CByteWriter::Encode(opcode, code.data());
    qvx::CByteWriter::Encode(static_cast<uint32_t>(4 * words.size()), code.data() + 4);
    for (size_t i = 0; i < words.size(); ++i)
        qvx::CByteWriter::Encode(words[i], code.data() + 8 + 4 * i);
    return m_pFE->ExecuteSteps(code.size(), code.data());
}

bool CManualHLVSrc::SetValve(int list, int valve) {
    // Three lists of ten, each ended by 255; the valve goes into one of them.
    std::vector<uint32_t> words(30, CScrHLVTypes::kEndOfList);
    // List 0 opens, 1 closes and 2 pulses. Closing valve 4 writes word 10 and leaves words 0 and
    // 20 at the end mark, so the other two lists are empty.
    words[10 * static_cast<size_t>(list)] = static_cast<uint32_t>(valve);
    return Send(CScrHLVTypes::OpSetValves, words);
}

bool CManualHLVSrc::SetPortTemperature(int port, bool on, double target, double ramp) {
    return Send(CScrHLVTypes::OpSetPortTemperature,
                {Bits(target), Bits(ramp), on ? 1u : 0u, static_cast<uint32_t>(port)});
}

bool CManualHLVSrc::SetServo(bool on, double target) {
    return Send(CScrHLVTypes::OpSetServo, {Bits(target), on ? 1u : 0u});
}

bool CManualHLVSrc::SendRequestReply(bool start, bool stop, const std::vector<int>& ports) {
    std::vector<uint32_t> words;
    // Ports out of range are dropped. Taking seven at most leaves room for the three marks in ten
    // words, so the resize below pads and does not cut. A start for ports 1 and 3 gives 1, 3, 6, 8
    // and six zeros.
    for (int p : ports)
        if (p >= 0 && p < static_cast<int>(CComHLVOpTypes::kPorts) && words.size() < 7)
            words.push_back(static_cast<uint32_t>(p));
    if (start) words.push_back(6);
    if (stop) words.push_back(7);
    words.push_back(8);
    words.resize(10, 0);
    return Send(CScrHLVTypes::OpRequestReply, words);
}

CManualHLVSrc::~CManualHLVSrc() {
    m_Sinks.clear();
}

void CManualHLVSrc::RemoveSink(CManualHLVSnk* sink) {
    Remove(m_Sinks, sink, m_pServing, m_iServing);
}

void CManualHLVSrc::Tell(CManualHLVSnk& sink, int c) const {
    const SFull& s = m_Status;
    // The category numbers here must match the indexes StatusReceived sets in its change table.
    // Values come from m_Status, so the new record has to be stored before this is called.
    if (c <= 5) {
        sink.OnValve(c, Flag(s, SFull::Port(static_cast<unsigned>(c), SFull::PortValve)));
    } else if (c <= 11) {
        const auto p = static_cast<unsigned>(c - 6);
        sink.OnHeater(c - 6, Flag(s, SFull::Port(p, SFull::HeaterOn)),
                      HLVF32At(s, SFull::Port(p, SFull::TargetTemperature)),
                      HLVF32At(s, SFull::Port(p, SFull::RampRate)),
                      HLVF32At(s, SFull::Port(p, SFull::Temperature)));
    } else if (c == 12) {
        sink.OnVacuumGauge(HLVF32At(s, SFull::kVacuumGauge), HLVF32At(s, SFull::kTransducer));
    } else if (c == 13) {
        sink.OnPressure(HLVF32At(s, SFull::kTransducer));
    } else if (c == 14) {
        const float target = HLVF32At(s, SFull::kServoTarget);
        sink.OnServo({target < 0 ? 0.0f : target, s.U32At(12)});
    } else if (c <= 17) {
        // These three valves run against the order of their words: category 15 is valve 8 at
        // offset 0, 16 is valve 7 at offset 4 and 17 is valve 6 at offset 8.
        sink.OnValve(8 - (c - 15), Flag(s, 4 * static_cast<size_t>(c - 15)));
    } else if (c == 18) {
        sink.OnStartRequest(RequestPorts(s));
    } else if (c == 19) {
        sink.OnStopRequest(RequestPorts(s));
    } else {
        sink.OnAuxState(c - 20, Flag(s, 36 + 4 * static_cast<size_t>(c - 20)));
    }
}

void CManualHLVSrc::StatusReceived(const SHLVFullStatus& status) {
    const SFull& o = m_Status;
    const SFull& n = status;
    // Flags count as changed only between zero and nonzero, so a word going from 1 to 2 is no
    // change.
    auto flag = [&](size_t at) { return Flag(o, at) != Flag(n, at); };
    auto word = [&](size_t at) { return o.U32At(at) != n.U32At(at); };  // reals: bit-exact
    std::array<bool, kCategories> changed{};
    for (unsigned p = 0; p < CComHLVOpTypes::kPorts; ++p) {
        changed[p] = flag(SFull::Port(p, SFull::PortValve));
        changed[6 + p] =
            flag(SFull::Port(p, SFull::HeaterOn)) || word(SFull::Port(p, SFull::Temperature)) ||
            word(SFull::Port(p, SFull::TargetTemperature)) || word(SFull::Port(p, SFull::RampRate));
    }
    // A move of the transducer alone raises category 13 and not 12, although OnVacuumGauge passes
    // the transducer too.
    changed[12] = word(SFull::kVacuumGauge);
    changed[13] = word(SFull::kTransducer);
    changed[14] = flag(12) || word(SFull::kServoTarget);
    changed[15] = flag(0);
    changed[16] = flag(4);
    changed[17] = flag(8);
    // Requests are reported on the rising edge, so one that stays set over several polls is told
    // once. NotifyOne makes no such test: an attaching sink gets both request calls, possibly with
    // an empty port list.
    changed[18] = !Flag(o, 16) && Flag(n, 16);
    changed[19] = !Flag(o, 20) && Flag(n, 20);
    for (int a = 0; a < 3; ++a) changed[20 + a] = flag(36 + 4 * static_cast<size_t>(a));
    // The comparisons must be finished by now, because o refers to m_Status and would equal the
    // new record from here on.
    m_Status = status;

    const bool any = std::find(changed.begin(), changed.end(), true) != changed.end();
    // The index is a member so that RemoveSink can correct it, and the size is read again on each
    // pass, so a sink added meanwhile is reached too. There is one index per source: a sink must
    // not cause another StatusReceived while it is being told.
    auto each = [&](auto&& call) {
        for (m_iServing = 0; m_iServing < static_cast<int>(m_Sinks.size()); ++m_iServing)
            call(*m_Sinks[static_cast<size_t>(m_iServing)]);
        m_iServing = -1;
    };
    for (int c = 0; c < kCategories; ++c)
        if (changed[static_cast<size_t>(c)]) each([&](CManualHLVSnk& s) { Tell(s, c); });
    if (any) each([](CManualHLVSnk& s) { s.OnUpdateEnd(); });
    // Comes with each poll, even when nothing changed, unlike OnUpdateEnd.
    each([&](CManualHLVSnk& s) { s.OnFullStatus(m_Status); });
}

void CManualHLVSrc::NotifyOne(CManualHLVSnk* sink, const std::array<bool, kCategories>* mask) {
    if (!sink) return;
    m_pServing = sink;
    for (int c = 0; c < kCategories && m_pServing == sink; ++c)
        if (!mask || (*mask)[static_cast<size_t>(c)]) Tell(*sink, c);
    m_pServing = nullptr;
}

// Operation ----------------------------------------------------------------------------------

COperHLVSnk::~COperHLVSnk() {
    Detach();
}

void COperHLVSnk::Attach(COperHLVSrc* source) {
    if (source) {
        if (m_pSource && m_pSource != source) Detach();
        m_pSource = source;
    }
    if (!m_pSource) return;
    m_pSource->RemoveSink(this);
    m_pSource->AddSink(this);
    m_pSource->NotifyOne(this);
}

void COperHLVSnk::Detach() {
    if (m_pSource) m_pSource->RemoveSink(this);
}

COperHLVSrc::~COperHLVSrc() {
    m_Sinks.clear();
}

void COperHLVSrc::RemoveSink(COperHLVSnk* sink) {
    Remove(m_Sinks, sink, m_pServing, m_iServing);
}

void COperHLVSrc::SetPortName(int port, const CStr& name) {
    if (port < 0 || port >= static_cast<int>(kPorts)) return;
    m_Names[static_cast<size_t>(port)] = name;
    // The name is only marked here; sinks hear of it at the next poll, even if it equals the old
    // one.
    m_NameChanged[static_cast<size_t>(port)] = true;
}

void COperHLVSrc::SetLogMonitor(CScrLogMonitor* monitor) {
    m_pLogMonitor = monitor;
    if (!monitor) return;
    for (unsigned p = 0; p < kPorts; ++p)
        monitor->SetPortSample(static_cast<uint16_t>(p), m_PortLogs[p]);
}

void COperHLVSrc::SetPortLog(int port, std::weak_ptr<IScrPortSample> sample) {
    if (port < 0 || port >= static_cast<int>(kPorts)) return;
    // The copy is kept before the sample is moved on, so that a monitor set later can be given it.
    m_PortLogs[static_cast<size_t>(port)] = sample;
    if (m_pLogMonitor) m_pLogMonitor->SetPortSample(static_cast<uint16_t>(port), std::move(sample));
}

void COperHLVSrc::SetOutgasRate(float rate) {
    m_fOutgasRate = rate;
    m_fOutgasChanged = true;
}

// Categories 0 to 5 are port states, 6 to 11 port names, then the counter, the outgas rate and the
// end of the update.
void COperHLVSrc::Tell(COperHLVSnk& sink, int c) const {
    if (c < 6) {
        const auto p = static_cast<unsigned>(c);
        sink.OnPortState(c, m_Status.Code(p), m_Texts[p]);
    } else if (c < 12) {
        sink.OnPortName(c - 6, m_Names[static_cast<size_t>(c - 6)]);
    } else if (c == 12) {
        sink.OnCalibrationCounter(m_Status.U32At(SHLVPortStatus::kCalCounter));
    } else if (c == 13) {
        sink.OnOutgasRate(m_fOutgasRate);
    } else {
        sink.OnUpdateEnd();
    }
}

CStr COperHLVSrc::PortStateText(const SHLVPortStatus& status, unsigned port) {
    // The state's message (2000 + code) names a text of the unit's range, whose placeholders
    // take the port's four values as pressures, temperatures and plain numbers in the user's
    // units. Before the unit's messages are registered the text stands without its values.
    const uint32_t code = std::min<uint32_t>(status.Code(port), 20);
    std::vector<double> values;
    for (unsigned i = 0; i < 4; ++i) values.push_back(status.Param(port, i));
    if (MessageStringId(static_cast<int32_t>(2000 + code)) != 0)
        return ExpandMessage(static_cast<int32_t>(2000 + code), values, nullptr, nullptr);
    // Code 3 is message 2003 and text 8452. Codes above 20 share text 8469.
    return StringTable::Visible(8449 + code);
}

void COperHLVSrc::StatusReceived(const SHLVPortStatus& status) {
    std::array<bool, kCategories> changed{};
    for (unsigned p = 0; p < kPorts; ++p) {
        // The first poll makes each text even when the record equals the initial one, since the
        // constructor makes none.
        bool differs = !m_TextMade[p];
        for (size_t at = 0; at < 20; at += 4)
            differs = differs || m_Status.U32At(p * SHLVPortStatus::kEntry + at) !=
                                     status.U32At(p * SHLVPortStatus::kEntry + at);
        if (differs) {
            changed[p] = true;
            m_Texts[p] = PortStateText(status, p);
            m_TextMade[p] = true;
        }
        if (m_NameChanged[p]) {
            changed[6 + p] = true;
            // Cleared before the sinks are told, so a name set during the telling is reported at
            // the next poll.
            m_NameChanged[p] = false;
        }
    }
    changed[12] =
        m_Status.U32At(SHLVPortStatus::kCalCounter) != status.U32At(SHLVPortStatus::kCalCounter);
    changed[13] = m_fOutgasChanged;
    m_fOutgasChanged = false;
    changed[14] = std::find(changed.begin(), changed.begin() + 14, true) != changed.begin() + 14;
    m_Status = status;
    for (int c = 0; c < kCategories; ++c) {
        if (!changed[static_cast<size_t>(c)]) continue;
        for (m_iServing = 0; m_iServing < static_cast<int>(m_Sinks.size()); ++m_iServing)
            Tell(*m_Sinks[static_cast<size_t>(m_iServing)], c);
        m_iServing = -1;
    }
}

void COperHLVSrc::NotifyOne(COperHLVSnk* sink, const std::array<bool, kCategories>* mask) {
    if (!sink) return;
    m_pServing = sink;
    // With no mask this includes category 14, so an attaching sink also gets OnUpdateEnd, which
    // the manual source's NotifyOne does not send.
    for (int c = 0; c < kCategories && m_pServing == sink; ++c)
        if (!mask || (*mask)[static_cast<size_t>(c)]) Tell(*sink, c);
    m_pServing = nullptr;
}
