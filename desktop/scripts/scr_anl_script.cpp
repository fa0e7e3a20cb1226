/*
 * Keeps a script's steps in order together with a name-sorted, use-counted registry of recording
 * tables. A table leaves the registry with its last use, so steps are asked to release their
 * tables before they are destroyed. Reading checks the header against the kind's library, then
 * clones a prototype for each stored step, lets it read itself and registers its tables; writing
 * follows the same layout.
 */
#include "desktop/scripts/scr_anl_script.h"

#include <algorithm>

#include "desktop/scripts/scr_library.h"

// ----- recording tables

void CScrRecTable::Release() {
    // The test keeps a count of 0 from wrapping to 65535. Remove destroys this object, so no
    // member may be touched after it.
    if (m_uiUses > 0) --m_uiUses;
    if (m_uiUses == 0 && m_pOwner) m_pOwner->Remove(this);  // deletes this entry
}

CScrRecTable* CScrRecTableList::Add(const CStr& name) {
    auto table = std::make_unique<CScrRecTable>(this, m_uiKind, name);
    CScrRecTable* raw = table.get();
    // Ordinal order of the UTF-16 units, a prefix first; equal names keep their arrival order.
    auto at = std::upper_bound(
        m_Tables.begin(), m_Tables.end(), name,
        [](const CStr& n, const auto& t) { return n.Text() < t->GetName().Text(); });
    // Later entries move up: adding B to A and C turns C's position from 1 into 2, so an index
    // from IndexOf holds only until the registry changes. Pointers to the other entries stay
    // valid.
    m_Tables.insert(at, std::move(table));
    return raw;
}

CScrRecTable* CScrRecTableList::Find(const CStr& name) const {
    for (const auto& t : m_Tables)
        if (t->GetName().Text() == name.Text()) return t.get();
    return nullptr;
}

uint16_t CScrRecTableList::IndexOf(const CStr& name) const {
    for (size_t i = 0; i < m_Tables.size(); ++i)
        if (m_Tables[i]->GetName().Text() == name.Text()) return static_cast<uint16_t>(i);
    return 0;
}

void CScrRecTableList::Remove(CScrRecTable* table) {
    std::erase_if(m_Tables, [table](const auto& t) { return t.get() == table; });
}

// ----- script

CScrAnlScript::CScrAnlScript(uint32_t kind) : m_uiKind(kind == 1 ? 1 : 0), m_Tables(m_uiKind) {}

// m_Tables is declared after m_Steps and so is destroyed first; clearing here lets the steps
// release their tables while the registry still exists.
CScrAnlScript::~CScrAnlScript() {
    Clear();
}

void CScrAnlScript::Clear() {
    for (auto& step : m_Steps) {
        if (step) step->ReleaseRecTables(m_Tables);
        step.reset();
    }
    m_Steps.clear();
}

void CScrAnlScript::InsertStep(std::unique_ptr<CScrAnlStep> step, uint16_t n) {
    if (!step || n > m_Steps.size()) return;
    m_Steps.insert(m_Steps.begin() + n, std::move(step));
}

void CScrAnlScript::DeleteStep(uint16_t n) {
    if (n >= m_Steps.size()) return;
    m_Steps[n]->ReleaseRecTables(m_Tables);
    m_Steps.erase(m_Steps.begin() + n);
}

CStr CScrAnlScript::GetStepCaption(uint16_t n) const {
    const CScrAnlStep* step = GetStep(n);
    return CStr(MakeFormat(u"%d. %s") % (static_cast<int>(n) + 1) %
                (step ? step->GetDescription() : CStr()));
}

CStr CScrAnlScript::GetTextLine(uint16_t k) const {
    uint32_t first = 0;
    for (const auto& step : m_Steps) {
        const uint16_t lines = step->GetTextLineCount();
        if (k < first + lines) return step->GetTextLine(static_cast<uint16_t>(k - first));
        first += lines;
    }
    return CStr();
}

CStr CScrAnlScript::GetSignalPrompt(uint16_t step, uint16_t signal) const {
    const CScrAnlStep* s = GetStep(step);
    return s ? s->GetSignalPrompt(signal) : CStr();
}

bool CScrAnlScript::HasTimedWait(uint16_t n) const {
    const CScrAnlStep* s = GetStep(n);
    if (!s) return false;
    double value = 0;
    if (s->GetWaitSeconds(&value) && value > 0) return true;
    value = 0;
    return s->GetWaitMinutes(&value) && value > 0;
}

void CScrAnlScript::SetBootBlockVersion(const CStr& version) {
    for (auto& step : m_Steps) step->SetBootBlockVersion(version);
}

uint32_t CScrAnlScript::GetDataSize() const {
    uint32_t size = 1 + GetScriptLibrary(m_uiKind).modelName.GetStreamSize() + 4;
    for (const auto& step : m_Steps) size += 2 + step->GetDataSize();
    return size;
}

uint16_t CScrAnlScript::WriteData(COutStream& out) const {
    const SScrLibrary& library = GetScriptLibrary(m_uiKind);
    library.modelName.Write(out);
    out.PutU16(library.version);
    out.PutU16(GetStepCount());
    for (const auto& step : m_Steps) {
        // ReadData uses this number as an index into the library's prototypes, so a step's kind
        // must equal its prototype's position.
        out.PutU16(step->GetStepKind());
        if (step->Write(out) == 0) return 0;
    }
    return 1;
}

uint16_t CScrAnlScript::ReadData(CInStream& in) {
    const SScrLibrary& library = GetScriptLibrary(m_uiKind);
    CStr model;
    bool ok = GetVersionByte() == 1 ? ReadFixedAnsiText(in, 32, model) : model.Read(in);
    uint16_t version = 0, count = 0;
    ok = ok && in.Get(version) && in.Get(count);
    // A script of another instrument kind, or of a newer library, is not ours to read.
    if (!ok || model.Text() != library.modelName.Text() || version > library.version) return 0;
    // A refused header leaves the present steps in place; from here on a failure leaves the script
    // empty.
    Clear();
    // Each step takes at least its type index and version byte.
    if (count > in.Remaining() / 3) return 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t index = 0;
        const CScrAnlStep* prototype = in.Get(index) ? library.GetPrototype(index) : nullptr;
        std::unique_ptr<CScrAnlStep> step = prototype ? prototype->Clone() : nullptr;
        if (!step || step->Read(in) == 0) {
            Clear();
            return 0;
        }
        // Tables are registered after Read, once the step holds its stored values, and before the
        // move, which leaves step null.
        step->AddRecTables(m_Tables);
        m_Steps.push_back(std::move(step));
    }
    return in.Ok() ? 1 : 0;
}
