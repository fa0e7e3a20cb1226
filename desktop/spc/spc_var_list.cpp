/*
 * Holds the process-control variables of one hub file in a table the list owns, and offers them to
 * dialogs by index. A list made with a file spec starts with a single no-variable entry and is
 * initialized only when a root file is there; the other constructor gives clones on the same hub.
 * The combo box reads names through GetVariable, so its items and the stored selection follow the
 * order of the table.
 */
#include "desktop/spc/spc_var_list.h"

#include "desktop/spc/spc_options_editor.h"

CBaseSPCVarList::CBaseSPCVarList(Hub* hub, const CFileSpec& fileSpec,
                                 std::unique_ptr<CSPCVarTable> table)
    : CCoordSubset(hub, fileSpec, kAccessExclusive, false), m_table(std::move(table)) {
    // Without a root file this entry is all the list holds, so index 0 still exists.
    ResetToNone();
    if (GetRootFile()) Initialize();
}

CBaseSPCVarList::CBaseSPCVarList(Hub* hub, std::unique_ptr<CSPCVarTable> table)
    : CCoordSubset(hub, kOnHub), m_table(std::move(table)) {}

CBaseSPCVarList::~CBaseSPCVarList() = default;

int32_t CBaseSPCVarList::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    // The list answers the query of its own file itself: nothing in it waits to be saved.
    if (request.m_kind == 4 && !key.IsEmpty() && key == GetFileKey()) {
        // A CodeRequest with a nonzero count is not answered here and goes on to the base class.
        auto* code = dynamic_cast<CodeRequest*>(&request);
        if (!code || code->m_count == 0) return kHubAccept;
    }
    return CCoordSubset::OnHubRequest(key, request);
}

std::unique_ptr<CBaseSPCVarList> CBaseSPCVarList::Clone() const {
    return std::unique_ptr<CBaseSPCVarList>(new CBaseSPCVarList(GetHub(), m_table->Clone()));
}

std::unique_ptr<CBaseSPCVariable> CBaseSPCVarList::NewVariable() const {
    return std::make_unique<CBaseSPCVariable>();
}

const CBaseSPCVariable& CBaseSPCVarList::GetVariable(uint16_t i) const {
    static const CBaseSPCVariable none;
    // The shared empty variable lets callers use the reference unchecked; a reference to a real
    // entry is valid only until the table drops it.
    const CBaseSPCVariable* v = m_table->GetAt(i);
    return v ? *v : none;
}

// Gives the first match, passing over empty slots, or -1.
int CBaseSPCVarList::FindByType(int16_t code) const {
    for (size_t i = 0; i < m_table->GetCount(); ++i) {
        const CBaseSPCVariable* v = m_table->GetAt(i);
        if (v && v->type == code) return static_cast<int>(i);
    }
    return -1;
}

void CBaseSPCVarList::ResetToNone() {
    m_table->Clear();
    m_table->Append(new CBaseSPCVariable(0, 0, 0));
}

void CBaseSPCVarList::AddVariable(const CBaseSPCVariable& variable) {
    // The table takes over the clone; the caller keeps its own variable.
    m_table->Append(variable.Clone().release());
}

CSPCVarComboBox* CBaseSPCVarList::CreateComboBox(unsigned controlId, uint32_t* selection) {
    return new CSPCVarComboBox(controlId, *this, selection);
}

// ---- the gas-adsorption list ----

CGasLibSPCVarList::CGasLibSPCVarList(Hub* hub, const CFileSpec& fileSpec)
    : CBaseSPCVarList(hub, fileSpec, std::make_unique<CGasLibSPCVarTable>()) {}

CGasLibSPCVarList::CGasLibSPCVarList(Hub* hub)
    : CBaseSPCVarList(hub, std::make_unique<CGasLibSPCVarTable>()) {}

std::unique_ptr<CBaseSPCVarList> CGasLibSPCVarList::Clone() const {
    // The constructor is private, so make_unique cannot reach it; its empty table is then replaced
    // by the cloned one.
    auto copy = std::unique_ptr<CGasLibSPCVarList>(new CGasLibSPCVarList(GetHub()));
    copy->m_table = m_table->Clone();
    return copy;
}

uint16_t CGasLibSPCVarList::EditOptions(QWidget* parent) {
    CGLSPCOptionsEditor editor(parent, *this);
    return editor.RunModal() ? 1 : 0;
}

std::unique_ptr<CBaseSPCVariable> CGasLibSPCVarList::NewVariable() const {
    return std::make_unique<CGasLibSPCVariable>();
}

// ---- the combo box ----

CSPCVarComboBox::CSPCVarComboBox(unsigned controlId, const CBaseSPCVarList& list,
                                 uint32_t* selection)
    : CMMComboBoxTypedField<uint32_t>(controlId, selection), m_list(list), m_selection(selection) {
    Fill();
}

// Starts by emptying the box, so it can run again after the list has changed.
void CSPCVarComboBox::Fill() {
    ResetContent();
    for (uint16_t i = 0; i < m_list.GetCount(); ++i) {
        CStr name;
        m_list.GetVariable(i).GetName(name);
        // The item's value is its list index: a selection of 2 preselects the third entry, and a
        // null selection preselects none.
        AddItem(name.ToQString(), i, m_selection && *m_selection == i);
    }
}
