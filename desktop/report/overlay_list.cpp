/*
 * Keeps a fixed number of file paths, each with a second text, and stores them as a versioned
 * record. Reading picks the layout by the record's version, while writing uses the newest form
 * alone. SelectFiles hands the present paths to a chooser and replaces them through SetFiles once
 * the choice is accepted.
 */
#include "desktop/report/overlay_list.h"

namespace {

// A tagged text is read by CStr itself; an untagged one is a narrow field of fixed width.
struct SLayout {
    int entries;
    bool tagged;
    bool secondText;
};

// Entries and text forms of each stored version.
SLayout LayoutOf(uint8_t version) {
    switch (version) {
        case 1:
            return {3, false, false};
        case 2:
            return {8, false, false};
        case 3:
            return {8, false, true};
        case 4:
            return {8, true, true};
        default:
            // Versions other than 1 to 4 are read in the current layout.
            return {OverlayList::kEntries, true, true};
    }
}

}  // namespace

OverlayList::OverlayList() : m_title(CStr::CStrFromResource(1897)) {
    SetDefaults();
}

void OverlayList::SetDefaults() {
    for (auto& p : m_paths) p.Empty();
    for (auto& t : m_secondTexts) t.Empty();
}

uint32_t OverlayList::GetDataSize() const {
    uint32_t n = 1;
    for (int i = 0; i < kEntries; ++i)
        n += m_paths[static_cast<size_t>(i)].GetStreamSize() +
             m_secondTexts[static_cast<size_t>(i)].GetStreamSize();
    return n;
}

uint16_t OverlayList::ReadData(CInStream& in) {
    const SLayout l = LayoutOf(GetVersionByte());
    // Read into copies: a record cut short leaves the list to the defaults, not half read.
    auto paths = m_paths;
    auto seconds = m_secondTexts;
    // Older records fill fewer entries: version 1 replaces the first three paths, and the rest,
    // like the second texts, keep what the list held before.
    for (int i = 0; i < l.entries; ++i) {
        CStr& p = paths[static_cast<size_t>(i)];
        CStr& s = seconds[static_cast<size_t>(i)];
        bool ok = l.tagged ? p.Read(in) : ReadFixedAnsiText(in, kNarrowWidth, p);
        if (ok && l.secondText) ok = l.tagged ? s.Read(in) : ReadFixedAnsiText(in, kNarrowWidth, s);
        if (!ok || !in.Ok()) return 0;
    }
    m_paths = paths;
    m_secondTexts = seconds;
    return 1;
}

uint16_t OverlayList::WriteData(COutStream& out) const {
    // Path and second text alternate entry by entry, the order in which ReadData takes them.
    for (int i = 0; i < kEntries; ++i) {
        m_paths[static_cast<size_t>(i)].Write(out);
        m_secondTexts[static_cast<size_t>(i)].Write(out);
    }
    return 1;
}

bool OverlayList::IsEmpty() const {
    for (const CStr& p : m_paths)
        if (!p.IsEmpty()) return false;
    return true;
}

void OverlayList::SetFiles(const std::vector<CStr>& paths) {
    // Second texts are cleared too, as they belonged to the former paths; paths beyond kEntries
    // are dropped.
    SetDefaults();
    for (size_t i = 0; i < paths.size() && i < static_cast<size_t>(kEntries); ++i)
        m_paths[i] = paths[i];
}

std::vector<int> OverlayList::FamiliesOfMode(int32_t mode) {
    switch (mode) {
        case 1:
            return {2, 5};
        case 2:
            return {1, 5};
        case 5:
            return {2, 1};
        default:
            return {};
    }
}

bool OverlayList::SelectFiles(const FileChooser& chooser) {
    if (!chooser) return false;
    SSelectorRequest request;
    for (const CStr& p : m_paths)
        if (!p.IsEmpty()) request.preselected.push_back(p);
    request.title = m_title;
    request.pattern = CStr(u"*.SMP");
    request.maxFiles = kEntries;
    request.flags = m_selectorFlags;
    request.families = FamiliesOfMode(m_selectorMode);
    std::vector<CStr> chosen;
    // A refused choice returns before SetFiles, so the present list stays.
    if (!chooser(request, chosen)) return false;
    SetFiles(chosen);
    return true;
}
