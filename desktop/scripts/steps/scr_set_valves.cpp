/*
 * Implements a set-valves step and its dialog, leaving whatever differs between valve sets to a
 * configuration object. A step keeps one state per valve of the configuration's layout, in layout
 * order, and passes those states to the configuration to be stored or turned into byte code.
 * Editing first looks back through the script for an earlier step of the same kind, then runs the
 * dialog on a working copy. The fields and the bulk buttons change that copy, and the step's own
 * state is replaced when the dialog applies.
 */
#include "desktop/scripts/steps/scr_set_valves.h"

#include "desktop/ui/button_fields.h"

namespace NScrSetValves {

CStr CConfig::GetStepName() const {
    // The function-local static loads the resource text on the first call and keeps it, so a later
    // change of resources does not reach this name.
    static const CStr name = CStr::CStrFromResource(kMsgStepName);
    return name;
}

CStr CConfig::GetExtraName() const {
    static const CStr name = CStr::CStrFromResource(kMsgExtra);
    return name;
}

CStep::CStep(std::shared_ptr<const CConfig> config) : m_pConfig(std::move(config)) {
    m_State.valves.assign(m_pConfig->GetLayout().valves.size(), kUnchanged);
    m_State.extra = kNoItem;
    CStep::SetDefaults();
}

std::unique_ptr<CStep> CreateStep(std::shared_ptr<const CConfig> config) {
    return std::make_unique<CStep>(std::move(config));
}

// The item beyond the valves starts as unchanged if the layout has buttons for it; otherwise it
// becomes kNoItem, which keeps it out of the dialog, the bulk buttons and the summary.
void CStep::SetDefaults() {
    const SLayout& layout = m_pConfig->GetLayout();
    m_State.valves.assign(layout.valves.size(), kUnchanged);
    m_State.extra = layout.extraFirst != -1 ? uint16_t{kUnchanged} : uint16_t{kNoItem};
}

uint16_t CStep::ReadData(CInStream& in) {
    // Reading goes into a copy, so a record that fails halfway leaves the step's settings as they
    // were.
    SScrState state = m_State;
    if (!m_pConfig->ReadData(in, GetVersionByte(), state)) return 0;
    // The configuration's record must hold one state per valve of its layout.
    state.valves.resize(m_pConfig->GetLayout().valves.size(), kUnchanged);
    m_State = std::move(state);
    return 1;
}

uint16_t CStep::WriteData(COutStream& out) const {
    return m_pConfig->WriteData(out, m_State) ? 1 : 0;
}

void CStep::WriteScript(CScrScriptBase& script, uint16_t, const CScrRecTableList&) const {
    // The number list is built in layout order, so numbers[i] belongs to m_State.valves[i].
    std::vector<uint32_t> numbers;
    for (const SValve& v : m_pConfig->GetLayout().valves)
        numbers.push_back(static_cast<uint32_t>(v.number));
    m_pConfig->WriteScript(script, numbers, m_State, m_State.extra);
}

namespace {

// Unchanged and absent items add no text, so the summary names just what the step moves.
void AppendScrValveState(CStr& text, const CStr& name, uint16_t state) {
    if (state == kOpen) text.Append(CStr(LoadFormat(CConfig::kMsgOpen) % name));
    if (state == kClose) text.Append(CStr(LoadFormat(CConfig::kMsgClose) % name));
}

}  // namespace

CStr CStep::GetSummaryText() const {
    // The summary always opens with the generic wording, whatever name the unit's configuration
    // gives the step kind in the step list.
    CStr text = m_pConfig->CConfig::GetStepName();
    text.AppendChar(u' ');
    const SLayout& layout = m_pConfig->GetLayout();
    for (size_t i = 0; i < layout.valves.size() && i < m_State.valves.size(); ++i)
        AppendScrValveState(text,
                            m_pConfig->GetValveName(static_cast<uint32_t>(layout.valves[i].number)),
                            m_State.valves[i]);
    AppendScrValveState(text, m_pConfig->GetExtraName(), m_State.extra);
    return text;
}

std::unique_ptr<SScrState> CStep::FindPrevious(CScrAnlStep* const* steps, uint16_t count,
                                               uint16_t position) const {
    if (!steps) return nullptr;
    // The search starts just before the step itself and never beyond the list: position 3 of 5
    // steps starts at index 2, and position 0 gives -1 and skips the loop.
    for (int i = static_cast<int>(std::min(position, count)) - 1; i >= 0; --i) {
        const CScrAnlStep* step = steps[i];
        if (!step || step->GetStepKind() != GetStepKind()) continue;
        const auto* same = dynamic_cast<const CStep*>(step);
        return same ? std::make_unique<SScrState>(same->m_State) : nullptr;
    }
    return nullptr;
}

bool CStep::EditStep(QWidget* parent, bool editable, CScrRecTableList&, bool,
                     CScrAnlStep* const* steps, uint16_t count, uint16_t position) {
    // The editor keeps a plain pointer to this copy, so it has to live until RunModal returns.
    const std::unique_ptr<SScrState> previous = FindPrevious(steps, count, position);
    std::unique_ptr<CEditor> editor =
        CreateEditor(*m_pConfig, m_State, previous.get(), parent, editable);
    return editor->RunModal();
}

// ---- the editor

std::unique_ptr<CEditor> CreateEditor(const CConfig& config, SScrState& state,
                                      const SScrState* previous, QWidget* parent, bool mayChange) {
    return std::make_unique<CEditor>(config, state, previous, parent, mayChange);
}

CEditor::CEditor(const CConfig& config, SScrState& state, const SScrState* previous,
                 QWidget* parent, bool mayChange)
    : CMMFormDialog(parent, static_cast<unsigned>(config.GetLayout().templateId)),
      m_rConfig(config),
      m_rState(state),
      m_Working(state),
      m_pPrevious(previous),
      m_fMayChange(mayChange) {}

bool CEditor::OnInitDialog() {
    const SLayout& layout = m_rConfig.GetLayout();
    // The radio fields below hold pointers to these elements, so the vector must have its final
    // size before the first field is made.
    m_Working.valves.resize(layout.valves.size(), kUnchanged);
    for (size_t i = 0; i < layout.valves.size(); ++i) {
        const SValve& v = layout.valves[i];
        // A state the group has no button for shows as the first one.
        if (m_Working.valves[i] > static_cast<uint32_t>(v.last - v.first)) m_Working.valves[i] = 0;
        auto* group = new CMMRadioField(static_cast<unsigned>(v.first),
                                        static_cast<unsigned>(v.last), &m_Working.valves[i]);
        AddField(group);
        m_Groups.push_back(group);
    }
    if (m_Working.extra != kNoItem && layout.extraFirst != -1) {
        auto* group = new CMMRadioField(static_cast<unsigned>(layout.extraFirst),
                                        static_cast<unsigned>(layout.extraLast), &m_Working.extra);
        AddField(group);
        m_Groups.push_back(group);
    }
    auto button = [this](int32_t id, const std::function<void()>& action) -> CMMButtonField* {
        // An id of -1 means that the layout's dialog lacks this button.
        if (id == -1) return nullptr;
        auto* field = new CMMButtonField(static_cast<unsigned>(id));
        AddField(field);
        field->Subscribe(kEvClicked, this, [action](zEvent*) {
            action();
            return 1;
        });
        return field;
    };
    CMMButtonField* previous = button(layout.previous, [this] { TakePrevious(); });
    button(layout.allOpen, [this] { SetAll(kOpen); });
    button(layout.allClosed, [this] { SetAll(kClose); });
    button(layout.allUnchanged, [this] { SetAll(kUnchanged); });
    const bool result = CMMFormDialog::OnInitDialog();
    if (previous && !m_pPrevious) previous->Disable();
    // The fields themselves stay usable here; what they change is the working copy, which reaches
    // the step through OnApply alone.
    if (!m_fMayChange && m_ok) m_ok->Disable();
    return result;
}

bool CEditor::OnApply() {
    m_rState = m_Working;
    return true;
}

void CEditor::SetAll(uint16_t state) {
    for (uint16_t& v : m_Working.valves) v = state;
    // kNoItem marks an absent item and must survive the bulk buttons, or the step would gain a
    // setting its layout lacks.
    if (m_Working.extra != kNoItem) m_Working.extra = state;
    for (CMMRadioField* group : m_Groups) group->Refresh();
}

void CEditor::TakePrevious() {
    if (!m_pPrevious) return;
    m_Working = *m_pPrevious;
    RefreshFields();
}

}  // namespace NScrSetValves
