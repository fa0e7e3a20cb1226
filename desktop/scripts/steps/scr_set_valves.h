// A set-valves step whose valves, dialog, stored form and byte code come from a configuration
// object: the instrument kinds whose valve sets differ share one step and one editor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/ui/form_dialog.h"

class CMMRadioField;
struct zEvent;

namespace NScrSetValves {

// The values double as button positions inside a valve's radio group, so their order must match
// the dialogs. kNoItem has no button and stands for an item the layout does not have.
enum EValveState : uint16_t { kOpen = 0, kClose = 1, kUnchanged = 2, kNoItem = 3 };

// Entries of valves run parallel to SLayout::valves: the index is the position in the layout, not
// the valve number.
struct SScrState {
    std::vector<uint16_t> valves;
    uint16_t extra = kNoItem;
};

struct SValve {
    int32_t number = -1;  // written into the byte code
    int32_t first = -1;   // radio buttons first..last, first + k standing for state k
    int32_t middle = -1;
    int32_t last = -1;
};

// The order of valves fixes the order of the states, of the radio groups and of the names in the
// summary. A bulk button whose id is -1 is not created.
struct SLayout {
    std::vector<SValve> valves;
    int32_t extraFirst = -1;  // -1: no extra item
    int32_t extraMiddle = -1;
    int32_t extraLast = -1;
    int32_t templateId = -1;
    int32_t allClosed = -1;
    int32_t allUnchanged = -1;
    int32_t previous = -1;
    int32_t allOpen = -1;
};

// Steps hold a configuration as a shared pointer to const, so one object can serve many steps and
// their clones. GetLayout is called anew for each operation and must keep giving the same valves,
// because the stored states are matched to them by index.
class CConfig {
public:
    static constexpr unsigned kMsgStepName = 3014;
    static constexpr unsigned kMsgOpen = 3015;
    static constexpr unsigned kMsgClose = 3016;
    static constexpr unsigned kMsgExtra = 3017;
    virtual ~CConfig() = default;
    virtual CStr GetStepName() const;
    virtual CStr GetExtraName() const;
    virtual uint16_t GetStepKind() const = 0;
    virtual const SLayout& GetLayout() const = 0;
    virtual CStr GetValveName(uint32_t valve) const = 0;
    virtual uint8_t GetVersion() const = 0;
    // Stored settings without the version byte.
    virtual uint32_t GetDataSize(const SScrState& state) const = 0;
    // The state arrives filled with the step's current settings, so a value the reader does not
    // set keeps them. Returning false makes the step drop the whole result.
    virtual bool ReadData(CInStream& in, uint8_t version, SScrState& state) const = 0;
    virtual bool WriteData(COutStream& out, const SScrState& state) const = 0;
    // The numbers in valves are parallel to state.valves, and extra repeats state.extra.
    virtual void WriteScript(CScrScriptBase& script, const std::vector<uint32_t>& valves,
                             const SScrState& state, uint16_t extra) const = 0;
};

class CStep : public CScrAnlStep {
public:
    explicit CStep(std::shared_ptr<const CConfig> config);

    void SetDefaults() override;
    uint8_t GetVersion() const override { return m_pConfig->GetVersion(); }
    // The added 1 is the version byte, which the configuration's size leaves out: 20 bytes of
    // settings give 21.
    uint32_t GetDataSize() const override { return 1 + m_pConfig->GetDataSize(m_State); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return m_pConfig->GetStepKind(); }
    // The clone gets its own states but shares the configuration.
    std::unique_ptr<CScrAnlStep> Clone() const override { return std::make_unique<CStep>(*this); }
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList& tables) const override;
    bool EditStep(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep,
                  CScrAnlStep* const* steps, uint16_t count, uint16_t position) override;
    CStr GetStepName() const override { return m_pConfig->GetStepName(); }
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }

    // The settings of the nearest earlier step of this kind; none when that step is of another
    // class or there is no such step.
    std::unique_ptr<SScrState> FindPrevious(CScrAnlStep* const* steps, uint16_t count,
                                            uint16_t position) const;
    const std::shared_ptr<const CConfig>& GetConfig() const { return m_pConfig; }

    SScrState m_State;

private:
    std::shared_ptr<const CConfig> m_pConfig;
};

std::unique_ptr<CStep> CreateStep(std::shared_ptr<const CConfig> config);

// Holds references to the configuration and the caller's state and a plain pointer to the earlier
// settings, so all three must outlive the dialog.
class CEditor : public CMMFormDialog {
public:
    CEditor(const CConfig& config, SScrState& state, const SScrState* previous, QWidget* parent,
            bool mayChange);
    bool OnInitDialog() override;
    bool OnApply() override;
    void SetAll(uint16_t state);
    void TakePrevious();
    const SScrState& Working() const { return m_Working; }

private:
    const CConfig& m_rConfig;
    SScrState& m_rState;
    SScrState m_Working;
    const SScrState* m_pPrevious;
    bool m_fMayChange;
    // The groups made by OnInitDialog, kept so that SetAll can redraw them; before that the list
    // is empty.
    std::vector<CMMRadioField*> m_Groups;
};

std::unique_ptr<CEditor> CreateEditor(const CConfig& config, SScrState& state,
                                      const SScrState* previous, QWidget* parent, bool mayChange);

}  // namespace NScrSetValves
