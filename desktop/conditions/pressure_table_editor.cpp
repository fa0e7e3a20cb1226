/*
 * Shows a pressure table as a grid with row buttons, scaled and locked to suit the conditions that
 * hold it. The owner, when there is one, supplies the option flags and the absolute-pressure
 * switch. The lock state is not kept here but asked from the hub whenever a decision needs it.
 */
#include "desktop/conditions/pressure_table_editor.h"

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/cond_forms.h"
#include "desktop/records/hub.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr unsigned kCtlInsert = 2162;
constexpr unsigned kCtlDelete = 2164;
constexpr unsigned kCtlClear = 2163;
constexpr unsigned kCtlAppend = 2160;
// Analyzers with a high-pressure transducer take absolute pressures up to 7,500 mmHg.
constexpr int32_t kOptPressTableHighRange = 7180;

}  // namespace

void RegisterPressTableTemplate() {
    RegisterDialogTemplate({kPressTableTemplate,
                            0,
                            "Pressure table",
                            {{kCtlPressureGrid, ECtlKind::Grid, 0, "", 0, 0, 4},
                             {kCtlInsert, ECtlKind::Button, 0, "Insert", 1, 0},
                             {kCtlDelete, ECtlKind::Button, 0, "Delete", 1, 1},
                             {kCtlClear, ECtlKind::Button, 0, "Clear", 1, 2},
                             {kCtlAppend, ECtlKind::Button, 0, "Append", 1, 3}}});
}

// ---- the editor ----

CGasAdsPressTableEditor::CGasAdsPressTableEditor(unsigned templateId, CContainer* container,
                                                 CPressureTable& table, CGasAdsAnalysisCond* owner,
                                                 Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &table, hub, filePath), m_table(table), m_owner(owner) {
    const bool highRange = m_owner && m_owner->GetOptionFlags().IsEnabled(kOptPressTableHighRange);
    m_grid = new CPTable(this, kCtlPressureGrid, CPTable::kAnalysis, m_table.Items(), highRange);
    m_grid->SetRowLimits(1, CPTable::kMaxRows);
    if (m_owner) m_grid->SetShowDoseColumns(m_owner->GetOptionFlags().IsEnabled(kOptTableRows));
    PushSnapshot();
    FinishConstruction();
    m_grid->SetRowButtons(new CMMButtonField(kCtlInsert), new CMMButtonField(kCtlDelete),
                          new CMMButtonField(kCtlClear), new CMMButtonField(kCtlAppend));
    if (m_owner) UpdateScale(m_owner->AbsolutePressure != 0);
    bool answered = false;
    const int32_t code = AskLockCode(answered);
    // Comes after UpdateScale, which rebuilds the columns as editable. Codes 1, 2 and 4 ask for a
    // lock, but under kOptLockMask5 SetReadOnly turns the one for code 2 down.
    if (answered && (code == 1 || code == 2 || code == 4)) SetReadOnly(true);
}

// DestroyParts runs again here after the destructor of a derived editor has called it, so it has
// to bear a repeated call.
CGasAdsPressTableEditor::~CGasAdsPressTableEditor() {
    DestroyParts();
}

// The flag `answered` tells a real reply from the 0 given for no hub, an empty key or a refusal.
// Nobody being concerned counts as an answer, and its 8 locks nothing in this editor.
int32_t CGasAdsPressTableEditor::AskLockCode(bool& answered) {
    answered = false;
    Hub* hub = HubMember()->GetHub();
    if (!hub || Key().IsEmpty()) return 0;
    CodeRequest r(0, 4);
    const int32_t answer = hub->Request(HubMember(), Key(), r);
    if (answer == kHubRefuse) return 0;
    answered = true;
    return answer == kHubNotConcerned ? 8 : r.m_value;
}

// Under kOptLockMask5 a request to lock is dropped while the state is 2 or 32; a request to unlock
// passes as it is.
void CGasAdsPressTableEditor::SetReadOnly(bool on) {
    if (m_owner && m_owner->GetOptionFlags().IsEnabled(kOptLockMask5)) {
        bool answered = false;
        const int32_t code = AskLockCode(answered);
        if (answered && (code == 2 || code == 32)) on = false;
    }
    m_grid->SetReadOnly(on);
}

void CGasAdsPressTableEditor::UpdateScale(bool on) {
    m_grid->SetAbsoluteEntry(on);
    if (m_grid->IsReadOnly()) {
        // The rebuilt columns are editable again: keep a read-only grid read-only.
        m_grid->ApplyReadOnly(true);
        return;
    }
    bool answered = false;
    const int32_t code = AskLockCode(answered);
    // With nobody to ask (a table of its own) the buttons follow the grid alone.
    if (answered && code == 4) return;
    m_grid->UpdateRowButtons(true);
}

// The scale is set again because a refresh may follow the loading of conditions with another
// AbsolutePressure.
void CGasAdsPressTableEditor::RefreshFields() {
    CMMIEditor::RefreshFields();
    if (m_owner) UpdateScale(m_owner->AbsolutePressure != 0);
}
