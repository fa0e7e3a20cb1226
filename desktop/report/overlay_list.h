// Up to 25 sample files whose data the reports draw over the main sample's.
#pragma once

#include <array>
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

    CStr m_title;
    std::array<CStr, kEntries> m_paths;
    std::array<CStr, kEntries> m_secondTexts;
    int32_t m_selectorMode = 0;
    int32_t m_selectorFlags = 128;
};
