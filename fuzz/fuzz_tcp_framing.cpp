// The link's TCP framing (a u16 count in front of each frame) as the demo's layer reads it from a
// stream socket: the input arrives in pieces of any size, then the peer closes.
#include <sys/socket.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "link_fakes.h"
#include "linklib/demo/demo_tcp.h"
#include "linklib/tmtimer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput in(data, size);
    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) qvxfuzz::Fail("socketpair");
    {
        CDemoTcpPhysical phys("fuzz");
        CCommDataLink link(&phys);
        link.SetSocketCom(true);
        qvxfuzz::CSinkTransport ch0(&link, 0), ch1(&link, 1);
        phys.Attach(CUniqueFd(fds[0]));
        while (!in.Empty() && phys.IsConnected()) {
            // A piece of at most 255 bytes per read keeps frames split across reads.
            std::vector<uint8_t> piece = in.Bytes(in.U8());
            if (!piece.empty() && ::write(fds[1], piece.data(), piece.size()) < 0) break;
            phys.OnReadable();
            if (phys.WantsWrite()) phys.OnWritable();
            // What the link answers is read and dropped, so its writes never stall.
            char sink[4096];
            while (::recv(fds[1], sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
        }
        ::shutdown(fds[1], SHUT_WR);
        phys.OnReadable();
    }
    ::close(fds[1]);
    return 0;
}
