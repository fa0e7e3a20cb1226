#include "desktop/scripts/sample/scr_sample_info.h"

#include "desktop/sample/sample_log.h"
#include "desktop/scripts/sample/scr_sample_editors.h"
#include "platform/desktop/dialog_template.h"

namespace {
// The byte written ahead of the skip setting and the count; its value is not looked at.
constexpr uint8_t kScrInfoMarker = 1;
}  // namespace

CScrSampleInfo::CScrSampleInfo(uint32_t kind, CCoordSubset* parent)
    : CSampleInformationBase(parent), m_kind(kind == 1 ? 1 : 0) {
    Initialize();
}

void CScrSampleInfo::SetDefaults() {
    // Only what a service test shows by default; the base's other fields keep their values.
    SetPrompt(1, CStr(u"Test"));
    SetPrompt(2, CStr(u"Operator"));
    for (int n = 1; n <= 3; ++n) SetDescription(n, CStr());
    SetPromptUnused(2, 0);
    SetPromptUnused(3, 1);
    m_skip = 0;
    m_count = kDefaultCount;
}

uint16_t CScrSampleInfo::ReadData(CInStream& in) {
    const uint16_t base = CSampleInformationBase::ReadData(in);
    if (m_version < kFirstVersionWithCount) {
        m_skip = 0;
        m_count = kDefaultCount;
        return base;
    }
    uint8_t marker = 0;
    uint16_t skip = 0, count = 0;
    in.Get(marker);
    in.Get(skip);
    in.Get(count);
    if (!base || !in.Ok()) return 0;
    m_skip = skip;
    m_count = count;
    return 1;
}

uint16_t CScrSampleInfo::WriteData(COutStream& out) const {
    const uint16_t base = CSampleInformationBase::WriteData(out);
    out.PutU8(kScrInfoMarker);
    out.PutU16(m_skip);
    out.PutU16(m_count);
    return base;
}

bool CScrSampleInfo::SetCount(uint16_t count) {
    if (count < kMinCount || count > kMaxCount) return false;
    m_count = count;
    return true;
}

std::vector<CScrSampleInfo::SInfoRow> CScrSampleInfo::GetInfoTableRows() const {
    std::vector<SInfoRow> rows{{GetPrompt(1), GetDescription(1)}};
    if (!IsPromptUnused(2)) rows.push_back({GetPrompt(2), GetDescription(2)});
    return rows;
}

bool CScrSampleInfo::EditForSample(CContainer* container, CScrSample& sample) {
    RegisterScrSampleTemplates();
    if (!container || !FindDialogTemplate(static_cast<int>(kScrSmpInfoTemplate))) return false;
    // The form adds itself to the container, which owns it from then on.
    new CScrSmpInfoEditor(container, *this, sample);
    return true;
}

CSubEditor* CScrSampleInfo::CreateNoviceSubEditor(CMMBaseView* view) {
    return new CScrSmpInfoNoviceSubEditor(view, *this);
}
