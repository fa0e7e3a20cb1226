// The vacuum degas unit's binary channels as the desktop receives them: replies on the operation
// (26) and manual (27) channels, sent by a unit end over a local link while the desktop's front
// ends have requests waiting; and a port's stored entry of the unit's status file.
//
// The input is a list of steps. Step byte even: the desktop asks (the next byte picks the
// request). Step byte odd: the unit sends a message (channel byte, id byte, u16-length body).
// A step byte of 0xFF ends the list; the rest is a port entry record (version byte and data).
//
// A reply of the size its id takes reaches the oldest requester waiting for it with its bytes
// as sent; one of another size reaches nobody. A port entry that reads writes its size and reads
// back to the same bytes.
#include <cstring>
#include <deque>

#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_front_ends.h"
#include "desktop/sample/sample.h"
#include "fuzz_support.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/comtrns.h"
#include "records_fakes.h"

namespace {

using Bytes = std::vector<char>;

// The unit's end of one channel: sends what the input says, takes what the desktop sends.
class CUnitEnd : public CCommTransport {
public:
    CUnitEnd(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    bool Send(unsigned char id, const Bytes& body) {
        m_out = body;
        return SendMessage(id, m_out.empty() ? nullptr : m_out.data(), m_out.size());
    }

protected:
    char* GetMemory(unsigned char, unsigned long size) override {
        if (size > (1u << 16)) return nullptr;
        m_in.assign(size, 0);
        return m_in.data();
    }
    void MessageRecieved(unsigned char, char*, unsigned long) override {}

private:
    Bytes m_out, m_in;
};

// What reached the desktop's requesters: the reply's id and its bytes.
struct SDelivered {
    unsigned char id;
    Bytes bytes;
};

template <size_t N>
Bytes BytesOf(const SWireRecord<N>& r) {
    return Bytes(r.bytes.begin(), r.bytes.end());
}
Bytes BytesOf(uint32_t v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
Bytes BytesOf(float v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

struct SOpWaiter : CComHLVOpFENotify {
    std::deque<SDelivered>* out = nullptr;
    void Put(unsigned char id, Bytes b) { out->push_back({id, std::move(b)}); }
    void OnOperState(const SOperState& s) override { Put(OperState, BytesOf(s)); }
    void OnCalibration(const SHLVCalibrationMsg& c) override { Put(Calibration, BytesOf(c)); }
    void OnCalibrationSaved() override { Put(CalibrationSaved, {}); }
    void OnInitConfirmed() override { Put(InitConfirmed, {}); }
    void OnCalResult(uint32_t v) override { Put(CalResult, BytesOf(v)); }
    void OnVacuumGaugeReading(float v) override { Put(VacuumGaugeReading, BytesOf(v)); }
    void OnPressureReading(float v) override { Put(PressureReading, BytesOf(v)); }
    void OnPortStatus(const SHLVPortStatus& s) override {
        // Every port's values as the views read them.
        for (unsigned p = 0; p < kPorts; ++p) {
            (void)s.Code(p);
            for (int i = 0; i < 4; ++i) (void)s.Param(p, static_cast<unsigned>(i));
        }
        Put(PortStatus, BytesOf(s));
    }
};

struct SManWaiter : CComHLVManFENotify {
    std::deque<SDelivered>* out = nullptr;
    void OnFullStatus(const SHLVFullStatus& s) override {
        out->push_back({FullStatus, BytesOf(s)});
    }
};

// The size a reply of this id takes on its channel (0: any size, as the unit sends no body).
bool SizeFits(int channel, unsigned char id, size_t size) {
    using Op = CComHLVOpTypes;
    if (channel == CComHLVManTypes::kChannel)
        return id == CComHLVManTypes::FullStatus && size == CComHLVManTypes::SHLVFullStatus::kSize;
    switch (id) {
        case Op::OperState:
            return size == Op::SOperState::kSize;
        case Op::Calibration:
            return size == Op::SHLVCalibrationMsg::kSize;
        case Op::CalibrationSaved:
        case Op::InitConfirmed:
            return true;
        case Op::CalResult:
        case Op::VacuumGaugeReading:
        case Op::PressureReading:
            return size == 4;
        case Op::PortStatus:
            return size == Op::SHLVPortStatus::kSize;
        default:
            return false;
    }
}

struct SLink {
    CCommPhysicalLocal unitPhys, deskPhys;
    std::unique_ptr<CCommDataLink> unitLink, deskLink;
    std::unique_ptr<CUnitEnd> unitOp, unitMan;
    std::unique_ptr<CComHLVOpFE> oper;
    std::unique_ptr<CComHLVManFE> manual;

    SLink() {
        CCommPhysicalLocal::Join(unitPhys, deskPhys);
        unitLink = std::make_unique<CCommDataLink>(&unitPhys);
        deskLink = std::make_unique<CCommDataLink>(&deskPhys);
        unitOp = std::make_unique<CUnitEnd>(unitLink.get(), CComHLVOpTypes::kChannel);
        unitMan = std::make_unique<CUnitEnd>(unitLink.get(), CComHLVManTypes::kChannel);
        oper = std::make_unique<CComHLVOpFE>(deskLink.get());
        manual = std::make_unique<CComHLVManFE>(deskLink.get());
    }
    void Pump() {
        for (int i = 0; i < 64 && CCommPhysicalLocal::Pump(unitPhys, deskPhys) > 0; ++i) {
        }
    }
};

void Ask(SLink& link, uint8_t which, SOpWaiter& op, SManWaiter& man) {
    switch (which % 8) {
        case 0:
            link.oper->ReqOperState(&op);
            break;
        case 1:
            link.oper->ReqCalibration(which >> 3, &op);
            break;
        case 2:
            link.oper->ReqInitConfirm(&op);
            break;
        case 3:
            link.oper->CalPressureScale(CComHLVOpTypes::SHLVCalValue{}, &op);
            break;
        case 4:
            link.oper->ReqVacuumGauge(&op);
            break;
        case 5:
            link.oper->ReqPressure(&op);
            break;
        case 6:
            link.oper->ReqPortStatus(&op);
            break;
        default:
            link.manual->ReqFullStatus(&man);
            break;
    }
}

void Channels(qvxfuzz::CInput& in) {
    static SLink* link = new SLink();
    std::deque<SDelivered> delivered;
    {
        SOpWaiter op;
        SManWaiter man;
        op.out = &delivered;
        man.out = &delivered;
        for (int step = 0; step < 32 && !in.Empty(); ++step) {
            const uint8_t kind = in.U8();
            if (kind == 0xFF) break;
            if (kind % 2 == 0) {
                Ask(*link, in.U8(), op, man);
                link->Pump();
                continue;
            }
            const bool manualChannel = in.U8() % 2 != 0;
            const unsigned char id = in.U8();
            const std::vector<uint8_t> piece = in.Piece();
            const Bytes body(piece.begin(), piece.end());
            CUnitEnd& end = manualChannel ? *link->unitMan : *link->unitOp;
            const size_t before = delivered.size();
            if (!end.Send(id, body)) continue;
            link->Pump();
            const int channel =
                manualChannel ? CComHLVManTypes::kChannel : CComHLVOpTypes::kChannel;
            qvxfuzz::Check(delivered.size() <= before + 1, "one reply reached two requesters");
            if (delivered.size() == before + 1) {
                const SDelivered& d = delivered.back();
                qvxfuzz::Check(SizeFits(channel, id, body.size()),
                               "a reply of the wrong size reached a requester");
                qvxfuzz::Check(d.id == id, "a reply reached a requester as another reply");
                if (!d.bytes.empty())
                    qvxfuzz::Check(d.bytes == body, "a reply's values are not the ones sent");
            }
        }
        // The waiters go: the front ends forget them before the next input.
    }
    link->Pump();
}

void PortEntry(const std::vector<uint8_t>& bytes) {
    NHLV::CPortState entry;
    CInStream in(bytes);
    if (!entry.Read(in)) return;
    COutStream once;
    qvxfuzz::Check(entry.Write(once) != 0, "a port entry that read does not write");
    qvxfuzz::Check(once.Size() == entry.GetDataSize(), "a port entry's size is not what it writes");
    NHLV::CPortState again;
    CInStream back(once.Bytes());
    qvxfuzz::Check(again.Read(back) != 0, "a written port entry does not read back");
    COutStream twice;
    again.Write(twice);
    qvxfuzz::Check(twice.Bytes() == once.Bytes(), "a port entry changes when saved and read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CQuietSink sink;
    qvxfuzz::CInput in(data, size);
    Channels(in);
    PortEntry(in.Rest());
    return 0;
}
