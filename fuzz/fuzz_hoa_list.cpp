// The heat-of-adsorption editor's ".HOA" list file (and its state file "hoastate", the same
// text), as the editor loads it. A list that reads is saved as the editor saves it; that text
// must read back to the same values and save to the same text again. The same bytes read as a
// ".QNT" quantity file keep the list's limits, and the file written from what was read reads
// back to the same quantities, bit for bit.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/reporttypes/isotherm/hoa_list_file.h"
#include "fuzz_support.h"

namespace {

// The same value, bit for bit.
bool Same(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Whether the sample uses the quantity: a mark past the sample's marks is not set (a list
// without quantities reads with the default one and no marks).
bool Marked(const SHOAListState::SSample& s, size_t quantity) {
    return quantity < s.flags.size() && s.flags[quantity] == '1';
}

bool SameState(const SHOAListState& a, const SHOAListState& b) {
    if (a.quantities.size() != b.quantities.size() || a.samples.size() != b.samples.size())
        return false;
    for (size_t i = 0; i < a.quantities.size(); ++i)
        if (!Same(a.quantities[i], b.quantities[i])) return false;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        if (a.samples[i].path != b.samples[i].path ||
            !Same(a.samples[i].bathTemperatureK, b.samples[i].bathTemperatureK))
            return false;
        for (size_t k = 0; k < a.quantities.size(); ++k)
            if (Marked(a.samples[i], k) != Marked(b.samples[i], k)) return false;
    }
    return a.titleFlag == b.titleFlag && a.title == b.title && a.logoFlag == b.logoFlag &&
           Same(a.logoWidth, b.logoWidth) && Same(a.logoHeight, b.logoHeight) &&
           a.logoFile == b.logoFile && a.sections == b.sections && a.copies == b.copies &&
           a.kind == b.kind;
}

void CheckQuantityFile(const std::string& text) {
    std::vector<double> read;
    CHOAVolumeList list(read);
    ReadHOAQuantityFile(text, list);
    qvxfuzz::Check(read.size() <= CHOAVolumeList::kMaxCount,
                   "a quantity file fills the list past its limit");
    qvxfuzz::Check(std::is_sorted(read.begin(), read.end()), "a quantity file reads out of order");
    for (double q : read)
        qvxfuzz::Check(q >= 0 && q < CHOAVolumeList::kMaximum,
                       "a quantity file gives a quantity the list cannot hold");
    const std::string saved = WriteHOAQuantityFile(read);
    std::vector<double> back;
    CHOAVolumeList again(back);
    qvxfuzz::Check(ReadHOAQuantityFile(saved, again), "a saved quantity file does not read whole");
    bool same = back.size() == read.size();
    for (size_t i = 0; same && i < read.size(); ++i) same = Same(back[i], read[i]);
    qvxfuzz::Check(same, "a saved quantity file reads back other quantities");
    qvxfuzz::Check(WriteHOAQuantityFile(back) == saved,
                   "a saved quantity file saves differently when read again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckQuantityFile(text);
    SHOAListState read;
    if (!ReadHOAList(text, read)) return 0;
    // Without defaults an empty title and logo name stay empty.
    const std::string saved = WriteHOAList(read, "", "");
    SHOAListState back;
    qvxfuzz::Check(ReadHOAList(saved, back), "a saved heat-of-adsorption list does not read");
    qvxfuzz::Check(SameState(back, read),
                   "a heat-of-adsorption list reads back other values than were saved");
    qvxfuzz::Check(WriteHOAList(back, "", "") == saved,
                   "a heat-of-adsorption list saves differently when read again");
    return 0;
}
