// Up to 25 sample files whose data the reports draw over the main sample's.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "desktop/core/str.h"

#include "desktop/records/data_container.h"

class OverlayList : public CDataContainer {
public:
    static constexpr int kEntries = 25;
    static constexpr uint8_t kVersion = 5;
    static constexpr size_t kNarrowWidth = 80;

    OverlayList();
    void SetDefaults() override;
    uint8_t GetVersion() const override { return kVersion; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool IsEmpty() const;
    void SetSelectorMode(int32_t mode, int32_t flags) {
        m_selectorMode = mode;
        m_selectorFlags = flags | 8;
    }
    // The chosen files fill the entries from the first; more than 25 are cut.
    void SetFiles(const std::vector<CStr>& paths);

    // What the file selector is asked for: the files now listed (preselected), its title, the
    // name pattern, how many files at most, the selector flags and the file families it accepts
    // besides sample files.
    struct SSelectorRequest {
        std::vector<CStr> preselected;
        CStr title;
        CStr pattern;
        int maxFiles;
        int32_t flags;
        std::vector<int> families;
    };
    // Answers false when cancelled; otherwise fills `chosen`.
    using FileChooser = std::function<bool(const SSelectorRequest&, std::vector<CStr>& chosen)>;
    // Runs the selector over the list: cancelled, the list stays as it was and the answer is
    // false; confirmed, the chosen files replace every entry (at most 25) and the answer is true.
    bool SelectFiles(const FileChooser& chooser);
    // The families of the selector mode: 1 kinds 2 and 5, 2 kinds 1 and 5, 5 kinds 2 and 1.
    static std::vector<int> FamiliesOfMode(int32_t mode);

    CStr m_title;
    std::array<CStr, kEntries> m_paths;
    std::array<CStr, kEntries> m_secondTexts;
    int32_t m_selectorMode = 0;
    int32_t m_selectorFlags = 128;
};
