// Speed of the link's hot paths: CRC-16, compression round trips, and whole messages through two
// complete ends (data link and transport) over the in-process layer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "linklib/comcompress.h"
#include "linklib/comcrc.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/comtrns.h"

namespace {

// The fixed seed gives the same bytes on every run, so timings of different builds can be
// compared.
std::vector<char> Noise(size_t size) {
    std::mt19937 rng(42);
    std::vector<char> v(size);
    for (auto& c : v) c = static_cast<char>(rng());
    return v;
}

// Typical record contents: small integers and repeated fields, which the predictor likes.
std::vector<unsigned char> Record(size_t size) {
    std::vector<unsigned char> v(size);
    // Only the last three of each eight bytes can be nonzero, and their value steps every 64
    // bytes: index 69 has 69 % 8 = 5 and holds 69 / 64 = 1, while the first 64 bytes are all zero.
    for (size_t i = 0; i < size; ++i) v[i] = (i % 8 < 5) ? 0 : static_cast<unsigned char>(i / 64);
    return v;
}

void BM_Crc16(benchmark::State& state) {
    auto data = Noise(static_cast<size_t>(state.range(0)));
    CCommCRC crc;
    for (auto _ : state) {
        // The CRC is not used further, so DoNotOptimize keeps the compiler from dropping the work
        // being timed.
        benchmark::DoNotOptimize(crc(data.data(), static_cast<unsigned>(data.size()), 0));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc16)->Arg(1029)->Arg(32012);

void CompressRoundTrip(benchmark::State& state, const std::vector<unsigned char>& payload) {
    unsigned char send[2][kCompressWorkSize + 1], recv[2][kCompressWorkSize + 1], table[256];
    for (auto _ : state) {
        // A second pass writes back over send[0], so the payload has to be copied in afresh for
        // each iteration.
        std::memcpy(send[0] + 1, payload.data(), payload.size());
        unsigned char passes = 0;
        unsigned char* result = nullptr;
        unsigned short size = 0;
        s_CompressRep(send[0] + 1, static_cast<unsigned short>(payload.size()), send[0] + 1,
                      send[1] + 1, table, &passes, &result, &size);
        unsigned char* back = nullptr;
        unsigned short backSize = 0;
        s_UncompressRep(result, size, recv[0] + 1, recv[1] + 1, table, passes, &back, &backSize);
        benchmark::DoNotOptimize(back);
        // A failed decompression leaves backSize at 0 and is reported here too.
        if (backSize != payload.size()) state.SkipWithError("round trip lost bytes");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
}

void BM_CompressRoundTripRecord(benchmark::State& state) {
    CompressRoundTrip(state, Record(1029));
}
BENCHMARK(BM_CompressRoundTripRecord);

void BM_CompressRoundTripNoise(benchmark::State& state) {
    // Random bytes are rarely predicted, so the first pass comes out longer than its input, no
    // pass is kept and the inverse returns its input as it is.
    auto noise = Noise(1029);
    CompressRoundTrip(state, std::vector<unsigned char>(noise.begin(), noise.end()));
}
BENCHMARK(BM_CompressRoundTripNoise);

class Sink : public CCommTransport {
public:
    using CCommTransport::CCommTransport;
    size_t received = 0;

protected:
    char* GetMemory(unsigned char, unsigned long size) override {
        // One buffer serves every message, so its contents last only until the next request; once
        // it has grown, messages that fit need no new allocation.
        memory.resize(size);
        return memory.data();
    }
    void MessageRecieved(unsigned char, char*, unsigned long) override { ++received; }

private:
    std::vector<char> memory;
};

// One message from the analyzer end to the desktop end: queued, cut into packets, framed,
// carried, joined and handed over.
void BM_LocalMessage(benchmark::State& state) {
    // Declared from the bottom layer up, so that destruction runs from the transports down: a data
    // link's destructor still calls into its physical layer.
    CCommPhysicalLocal pa, pb;
    CCommDataLink a(&pa), b(&pb);
    CCommPhysicalLocal::Join(pa, pb);
    Sink ta(&a, 3), tb(&b, 3);
    auto body = Noise(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        tb.SendMessage(18, body.data(), body.size());
        CCommPhysicalLocal::Pump(pa, pb);
    }
    if (ta.received != static_cast<size_t>(state.iterations()))
        state.SkipWithError("messages lost");
    state.SetBytesProcessed(state.iterations() * state.range(0));
    // An empty body makes the byte rate zero, so the message rate is the useful figure there.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalMessage)->Arg(0)->Arg(1024)->Arg(8128)->Arg(32012);

}  // namespace
