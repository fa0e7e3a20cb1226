// Recorded-data blocks: a block image as it arrives from the controller (checked, then read
// through a view), and the recording set driven by the table and point requests of a script.
#include <cstring>

#include "fuzz_support.h"
#include "linklib/scrdata.h"

namespace {

// Takes a block image through validation, a read of its points and a copy. It serves both raw
// input and the blocks that the set below copies out.
void ReadBlockImage(const std::vector<uint8_t>& bytes) {
    std::vector<char> image(bytes.begin(), bytes.end());
    // Everything after this relies on the check: the counts taken from the view bound the loops,
    // and an image that fails it is dropped without an error.
    if (!CScrRecBlock::IsValidImage(image.data(), image.size())) return;
    CScrRecBlock view(true, image.data());
    qvxfuzz::Check(view.GetSize() <= image.size(), "block view larger than the image");
    // The volatile sink keeps the compiler from dropping reads whose values nothing else uses.
    volatile uint32_t sink = view.GetTable() + view.GetBlockNum() + view.IsClosed();
    const uint16_t points = view.GetNumPoints();
    const uint16_t signals = view.GetNumSignals();
    for (uint16_t p = 0; p < points; ++p) {
        const char* point = view.GetPoint(p);
        // The bound is inclusive because slot 0 comes before the signals: with 2 signals, the
        // reads are at byte offsets 0, 4 and 8.
        for (uint16_t s = 0; s <= signals; ++s) {
            uint32_t v;
            std::memcpy(&v, point + 4 * s, 4);
            sink = sink + v;
        }
    }
    char* copy = nullptr;
    uint16_t n = view.CopyBlock(&copy);
    qvxfuzz::Check(n <= image.size(), "block copy larger than the image");
    // Reading the last byte touches the far end of the length that CopyBlock reported.
    if (n) sink = sink + static_cast<unsigned char>(copy[n - 1]);
    delete[] copy;
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput in(data, size);
    ReadBlockImage(in.Piece());

    // The set: a few blocks, then requests as a script would make them.
    const uint16_t blocks = in.U8() % 64;
    CScrRecBlockSet set(blocks);
    for (int step = 0; step < 256 && !in.Empty(); ++step) {
        // Both arguments are taken before the selector, even for requests that ignore them, so the
        // input layout is the same at each step.
        const uint16_t a = in.U16(), b = in.U16();
        // The modulo gives every byte a request, so 11 runs case 3; requests can come in any
        // order, such as points before Start.
        switch (in.U8() % 8) {
            case 0:
                set.SetNumTables(a);
                break;
            case 1:
                set.SetupTable(a, b);
                break;
            case 2:
                set.Start();
                break;
            case 3: {
                char* point = set.GetNextPoint(a);
                const uint16_t signals = set.GetNumSignals(a);
                // The recorder writes slots 1..n of the point.
                for (uint16_t s = 1; s <= signals && s <= CScrRecBlock::kMaxSignals; ++s) {
                    // Each signal slot gets the same value, b as a float, starting at byte 4.
                    float v = static_cast<float>(b);
                    std::memcpy(point + 4 * s, &v, 4);
                }
                set.StoreNextPoint(a);
                break;
            }
            case 4: {
                char* copy = nullptr;
                uint16_t n = set.CopyBlock(a, b, &copy);
                // A block copied out of the set goes through the same checks as raw input.
                if (n) ReadBlockImage(std::vector<uint8_t>(copy, copy + n));
                delete[] copy;
                break;
            }
            case 5: {
                const CScrRecBlock& block = set.GetBlock(a, b);
                volatile uint16_t sink = block.GetNumPoints() + set.GetMinBlockNum(a) +
                                         set.GetMaxBlockNum(a) + set.GetNumPoints(a);
                (void)sink;
                break;
            }
            case 6:
                set.Done();
                break;
            case 7:
                set.TakeChanged();
                break;
        }
    }
    return 0;
}
