/*
 * Turns port actions into short text commands for the unit and turns its status replies into calls
 * on the owner. OnIdle queues the STT request while the channel is identified. OnStatus hands a
 * reply to ParseBrennixStatus, which walks six records with one shared reader, and passes the
 * results to CBrennixSnk port by port. A reply is parsed whole before the owner hears of it, so
 * one bad character drops all six ports.
 */
#include "desktop/prep/flowgas/brennix_com.h"

#include <cstdio>

namespace {

// Reads the text of a status reply with the grammar's number rule.
class CStatusReader {
public:
    explicit CStatusReader(const std::string& text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }
    // Blanks, then up to five digits; no digit reads as 0. More than five digits, or a leading
    // zero on two or more digits, is an error. Values keep their low 16 bits.
    bool Number(uint16_t& value) {
        while (Peek() == ' ') ++m_pos;
        const size_t start = m_pos;
        uint32_t v = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            v = v * 10 + static_cast<uint32_t>(Peek() - '0');
            ++m_pos;
        }
        const size_t digits = m_pos - start;
        if (digits > 5 || (digits >= 2 && m_text[start] == '0')) return false;
        // For example 70000 has five digits, passes and is kept as 4464.
        value = static_cast<uint16_t>(v & 0xFFFFu);
        return true;
    }

private:
    const std::string& m_text;
    size_t m_pos = 0;
};

// Works through one record from left to right, with position deciding what a letter means: C is
// first the closed valve, then phase 3, then a message. For example "200 350OD2S15MT120 340 45"
// gives reading 200, setPoint 350, an open valve, step 2 in phase 2 with minutes 15, and message T
// with 120, 340 and 45. The closing colon is left to the caller. On false, port may be partly
// filled.
bool ParseRecord(CStatusReader& in, SBrennixPortStatus& port) {
    if (!in.Number(port.reading) || !in.Number(port.setPoint)) return false;
    if (in.Take('O'))
        port.valveOpen = 1;
    else if (in.Take('C'))
        port.valveOpen = 0;
    else
        return false;
    if (in.Take('I')) {
        port.phase = 0;
    } else if (in.Take('C')) {
        port.phase = 3;
    } else if (in.Take('D')) {
        if (!in.Number(port.step)) return false;
        if (in.Take('R')) {
            port.phase = 1;
        } else if (in.Take('S')) {
            port.phase = 2;
            if (!in.Number(port.minutes)) return false;
        } else {
            return false;
        }
    } else {
        return false;
    }
    if (!in.Take('M')) return false;
    port.message = in.Peek();
    auto& n = port.numbers;
    switch (port.message) {
        case '0':
            in.Take('0');
            return true;
        case 'F':
        case 'E':
            in.Take(port.message);
            return in.Number(n[0]);
        case 'S':
        case 'C':
        case 'K':
            in.Take(port.message);
            return in.Number(n[0]) && in.Number(n[1]);
        case 'T':
            in.Take('T');
            return in.Number(n[0]) && in.Number(n[1]) && in.Number(n[2]);
        default:
            return false;
    }
}

}  // namespace

std::optional<std::array<SBrennixPortStatus, 6>> ParseBrennixStatus(const std::string& text) {
    std::array<SBrennixPortStatus, 6> ports{};
    CStatusReader in(text);
    // The colon closes the sixth record too, and anything after it, even a blank, makes the whole
    // reply invalid.
    for (SBrennixPortStatus& port : ports)
        if (!ParseRecord(in, port) || !in.Take(':')) return std::nullopt;
    if (!in.AtEnd()) return std::nullopt;
    return ports;
}

void CBrennixCom::OnIdle() {
    if (GetIdentState() == kIdentified) QueueRequest("STT", kRequestTimeoutMs);
}

int CBrennixCom::OnIdentified(const CStr& text2, const CStr& text1, const CStr& identification) {
    return m_owner != nullptr ? m_owner->OnIdentified(text2, text1, identification) : 0;
}

void CBrennixCom::OnLost() {
    if (m_owner != nullptr) m_owner->OnLost();
}

void CBrennixCom::OnStatus(const std::string& reply) {
    if (m_owner == nullptr) return;
    const auto ports = ParseBrennixStatus(reply);
    if (!ports) return;
    for (uint16_t j = 0; j < 6; ++j) {
        // The owner may detach itself from a slot (a rebuild of the line): stop at once.
        if (m_owner == nullptr) return;
        // A detach during the calls below is noticed only at the next port, so the owner object
        // has to stay alive until OnPortRecordEnd has returned.
        CBrennixSnk& o = *m_owner;
        const SBrennixPortStatus& p = (*ports)[j];
        o.OnPortReading(j, p.reading, p.setPoint, p.valveOpen);
        switch (p.phase) {
            case 0:
                o.OnPortIdle(j);
                break;
            case 1:
                o.OnPortRamp(j, p.step);
                break;
            case 2:
                o.OnPortSoak(j, p.step, p.minutes);
                break;
            default:
                o.OnPortPhaseC(j);
                break;
        }
        const auto& n = p.numbers;
        switch (p.message) {
            case 'S':
                o.OnPortMessageS(j, n[0], n[1]);
                break;
            case 'F':
                o.OnPortMessageF(j, n[0]);
                break;
            case 'T':
                // The record puts the minute last and the slot takes it first: 120, 340, 45
                // arrives as minute 45 with temperatures 120 and 340.
                o.OnPortMessageT(j, n[2], n[0], n[1]);
                break;
            case 'E':
                o.OnPortMessageE(j, n[0]);
                break;
            case 'C':
                o.OnPortMessageC(j, n[1]);
                break;
            case 'K':
                o.OnPortMessageK(j, n[1]);
                break;
            default:
                o.OnPortNoMessage(j);
                break;
        }
        o.OnPortRecordEnd(j);
    }
}

// The range check also keeps the port a single digit; port 2 with TMP and tail 350 becomes
// "TMP2350".
bool CBrennixCom::PortCommand(const char* name, int port, const std::string& tail) {
    if (port < 0 || port > 5) return false;
    return QueueCommand(name + std::string(1, static_cast<char>('0' + port)) + tail,
                        kPortCommandDelayMs);
}

bool CBrennixCom::Cancel(int port) {
    return PortCommand("CAN", port);
}
bool CBrennixCom::ClearMessage(int port) {
    return PortCommand("CLR", port);
}
bool CBrennixCom::CloseValve(int port) {
    return PortCommand("VAL", port, "C");
}
bool CBrennixCom::OpenValve(int port) {
    return PortCommand("VAL", port, "O");
}
bool CBrennixCom::Skip(int port) {
    return PortCommand("SKP", port);
}

bool CBrennixCom::SetTemperature(int port, unsigned t) {
    if (t >= 1000) return false;
    return PortCommand("TMP", port, std::to_string(t));
}

// The step count, one digit, stands directly before the first temperature: for port 0 the steps
// {350, 10, 60} and {400, 5, 120} are queued as "DEG02350 10 60 400 5 120 ", with a blank after
// each number of a step.
bool CBrennixCom::SendProgram(int port, const std::vector<STriple>& triples) {
    if (triples.empty() || triples.size() > kMaxProgramSteps) return false;
    std::string tail(1, static_cast<char>('0' + triples.size()));
    // Three int values of up to 11 characters, three blanks and the terminator need at most 37
    // bytes.
    char buf[48];
    for (const STriple& t : triples) {
        std::snprintf(buf, sizeof buf, "%d %d %d ", t.soakTemperature, t.rampRate, t.soakTime);
        tail += buf;
    }
    return PortCommand("DEG", port, tail);
}
