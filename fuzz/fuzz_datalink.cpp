// The link's data link and transport on the receiving side: frames as they come off a physical
// layer (damaged, short, out of sequence, with any control word), mixed with time passing and
// messages going the other way.
#include "fuzz_support.h"
#include "link_fakes.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput in(data, size);
    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    qvxfuzz::CSinkPhysical phys;
    const uint8_t flags = in.U8();
    phys.fast = flags & 1;
    phys.reliable = flags & 2;
    const bool fixCrc = flags & 8;
    {
        CCommDataLink link(&phys);
        link.SetSocketCom(flags & 4);
        qvxfuzz::CSinkTransport ch0(&link, 0), ch1(&link, 1), ch2(&link, 31);
        if (flags & 16) link.Init();
        for (int step = 0; step < 400 && !in.Empty(); ++step) {
            switch (in.U8() % 8) {
                case 0:
                case 1:
                case 2:
                    phys.Inject(in.Piece(), fixCrc);
                    break;
                case 3:
                    clock.Advance(in.U16());
                    CTimeOneShot::Tick();
                    break;
                case 4:
                    ch1.Send(in.U8(), in.U16() % 3000);
                    break;
                case 5:
                    link.Connected();
                    break;
                case 6:
                    link.Disconnected();
                    break;
                case 7:
                    link.Reset(in.U8() & 1);
                    break;
            }
        }
    }
    return 0;
}
