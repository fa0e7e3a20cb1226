// What the operator enters about a service test: the prompted descriptions ("Test" and
// "Operator" by default), the comment, the short code that starts the default file name, and two
// values of the test that the schedule and the sample lists show: whether a scheduled run skips
// it, and a count.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/sample/sample_information.h"

class CContainer;
class CMMBaseView;
class CScrSample;
class CSubEditor;

class CScrSampleInfo : public CSampleInformationBase {
public:
    static constexpr uint16_t kSubsetId = 1051;
    // The version from which the skip setting and the count are stored.
    static constexpr uint8_t kFirstVersionWithCount = 16;
    static constexpr uint16_t kDefaultCount = 60;
    static constexpr uint16_t kMinCount = 1;
    static constexpr uint16_t kMaxCount = 5000;
    // The short code's limit in the full editor and in the simplified one.
    static constexpr int kShortCodeEditorLimit = 2;
    static constexpr int kShortCodeLimit = 3;

    // A part of a service-test sample: attached and read from the sample's file.
    CScrSampleInfo(uint32_t kind, CCoordSubset* parent);

    uint16_t GetSubsetId() const override { return kSubsetId; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return CSampleInformationBase::GetDataSize() + 5; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint32_t GetKind() const { return m_kind; }
    void SetSampleLog(std::shared_ptr<CSampleLog> log) { m_log = std::move(log); }
    const std::shared_ptr<CSampleLog>& GetSampleLog() const { return m_log; }

    const CStr& GetShortCode() const { return ReservedText; }
    void SetShortCode(const CStr& code) { ReservedText = code; }
    uint16_t GetSkipSetting() const { return m_skip; }
    void SetSkipSetting(uint16_t on) { m_skip = on ? 1 : 0; }
    uint16_t GetCount() const { return m_count; }
    // The editor's range; false, and nothing changed, outside it.
    bool SetCount(uint16_t count);

    // The full editor for the owning sample in the container; false when it cannot be shown.
    virtual bool EditForSample(CContainer* container, CScrSample& sample);
    // The compact fields on another view (which owns them).
    CSubEditor* CreateNoviceSubEditor(CMMBaseView* view);

    // The report table: (prompt 1, description 1) and, when prompt 2 is in use, prompt 2's row.
    struct SInfoRow {
        CStr label;
        CStr value;
    };
    std::vector<SInfoRow> GetInfoTableRows() const;

private:
    // The form binds the skip setting and the count directly.
    friend class CScrSmpInfoEditor;

    uint32_t m_kind;
    std::shared_ptr<CSampleLog> m_log;
    uint16_t m_skip = 0;
    uint16_t m_count = 0;
};
