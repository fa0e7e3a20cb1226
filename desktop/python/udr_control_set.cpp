/*
 * Creates, finds and copies the controls of a user's script and reads the report header settings
 * out of them. CreateControl takes window ids from the set's counters and stores the control, but
 * the ordered lists include it only after its identifier has been appended to the order. Lookups
 * go by identifier, and kLookupOrder decides between controls of different kinds that share one.
 * The header getters go through the same lookup and fall back to a default when their control is
 * missing or of another kind.
 */
#include "desktop/python/udr_control_set.h"

#include <algorithm>

#include "desktop/records/file_spec.h"

namespace {

// The order in which a lookup searches the kinds.
constexpr int32_t kLookupOrder[] = {kUDRGraphBars, kUDRStatic,    kUDRFileSelect, kUDRSample,
                                    kUDRNumeric,   kUDRSubDialog, kUDRCheckBox,   kUDRListBox,
                                    kUDRText,      kUDRDFTModel};

}  // namespace

// The texts pair with those of UDRControlKindText, so a new kind needs an entry in both. "xbar",
// for example, gives kUDRGraphBars and turns back into "xbar".
int32_t UDRControlKindFromText(const std::string& text) {
    static const std::pair<const char*, int32_t> kinds[] = {
        {"static", kUDRStatic},          {"numeric", kUDRNumeric},   {"text", kUDRText},
        {"file select", kUDRFileSelect}, {"xbar", kUDRGraphBars},    {"sample", kUDRSample},
        {"subdialog", kUDRSubDialog},    {"checkbox", kUDRCheckBox}, {"listbox", kUDRListBox},
        {"dft model", kUDRDFTModel}};
    for (const auto& [name, kind] : kinds)
        if (text == name) return kind;
    // Unknown text, the empty text included, ends here instead of raising an error.
    return kUDRNoKind;
}

const char* UDRControlKindText(int32_t kind) {
    switch (kind) {
        case kUDRText:
            return "text";
        case kUDRSample:
            return "sample";
        case kUDRFileSelect:
            return "file select";
        case kUDRGraphBars:
            return "xbar";
        case kUDRNumeric:
            return "numeric";
        case kUDRStatic:
            return "static";
        case kUDRSubDialog:
            return "subdialog";
        case kUDRCheckBox:
            return "checkbox";
        case kUDRListBox:
            return "listbox";
        case kUDRDFTModel:
            return "dft model";
        default:
            return "";
    }
}

// Tests whether a path is set, not whether its file exists, so the path of a deleted picture is
// still shown.
CStr CUDRControl::GetDescription() const {
    if (value.IsEmpty()) return defaultDescription;
    return CFileSpec(value).GetCompactPath(54);
}

// A missing key reads as 0.0, which a caller cannot tell from a stored zero. The const map is
// searched with find, so asking never adds a key.
double CUDRControl::GetNumber(const std::string& key) const {
    auto it = numbers.find(key);
    return it == numbers.end() ? 0.0 : it->second;
}

CStr CUDRControl::GetText(const std::string& key) const {
    auto it = texts.find(key);
    return it == texts.end() ? CStr() : it->second;
}

// Clones each control, so the two sets share none and a change in one does not show in the other.
CUDRControlSet::CUDRControlSet(const CUDRControlSet& other)
    : m_order(other.m_order), m_setId(other.m_setId) {
    for (const auto& c : other.m_controls) m_controls.push_back(std::make_unique<CUDRControl>(*c));
}

CUDRControlSet& CUDRControlSet::operator=(const CUDRControlSet& other) {
    // Without this test, self-assignment would clear the controls before they were copied.
    if (this == &other) return *this;
    m_setId = other.m_setId;
    m_order = other.m_order;
    // Destroys the old controls, so pointers got earlier from this set's FindControl or
    // CreateControl dangle afterwards.
    m_controls.clear();
    for (const auto& c : other.m_controls) m_controls.push_back(std::make_unique<CUDRControl>(*c));
    return *this;
}

// With two controls of the same kind and identifier, the one created first wins.
const CUDRControl* CUDRControlSet::FindOfKind(const CStr& identifier, int32_t kind) const {
    for (const auto& c : m_controls)
        if (c->kind == kind && c->identifier == identifier) return c.get();
    return nullptr;
}

// The kind outranks the age: a static text is found before a check box of the same identifier,
// even if the check box was created first.
const CUDRControl* CUDRControlSet::FindControl(const CStr& identifier) const {
    for (int32_t kind : kLookupOrder)
        if (const CUDRControl* c = FindOfKind(identifier, kind)) return c;
    return nullptr;
}

// Reuses the const search; the cast is sound because this set is itself not const here.
CUDRControl* CUDRControlSet::FindControl(const CStr& identifier) {
    return const_cast<CUDRControl*>(std::as_const(*this).FindControl(identifier));
}

// The returned pointer belongs to the set. It survives further creations, since the vector holds
// pointers and growing it does not move the controls. Graph bars and unknown kinds take no ids and
// keep 0.
CUDRControl* CUDRControlSet::CreateControl(int32_t kind, const CStr& identifier) {
    auto control = std::make_unique<CUDRControl>(kind, identifier);
    CUDRControl& c = *control;
    switch (kind) {
        case kUDRText:
            c.controlId = Take(m_nextEdit);
            break;
        case kUDRStatic:
            c.controlId = Take(m_nextStatic);
            break;
        case kUDRCheckBox:
            c.controlId = Take(m_nextCheckBox);
            break;
        case kUDRSubDialog:
            c.controlId = Take(m_nextButton);
            break;
        case kUDRSample:
        case kUDRFileSelect:
            c.secondId = Take(m_nextStatic);
            c.controlId = Take(m_nextButton);
            break;
        case kUDRNumeric:
            c.secondId = Take(m_nextNumericLabel);
            c.controlId = Take(m_nextEdit);
            break;
        case kUDRListBox:
            c.secondId = Take(m_nextStatic);
            c.controlId = Take(m_nextListBox);
            break;
        // In a fresh set the first model gets editors 2586 and 2587 and static 2575, so secondId
        // is 2575 and controlId is 2587. Slot 0 of editorIds is left at 0.
        case kUDRDFTModel:
            c.editorIds[1] = Take(m_nextModelEditor);
            c.editorIds[2] = Take(m_nextStatic);
            c.editorIds[3] = Take(m_nextModelEditor);
            c.secondId = c.editorIds[2];
            c.controlId = c.editorIds[3];
            break;
        default:
            break;
    }
    m_controls.push_back(std::move(control));
    return &c;
}

// Identifiers in the order without a control are skipped, and one appended twice yields its
// control twice.
std::vector<CUDRControl*> CUDRControlSet::OrderedControls() {
    std::vector<CUDRControl*> out;
    for (const CStr& id : m_order)
        if (CUDRControl* c = FindControl(id)) out.push_back(c);
    return out;
}

std::vector<const CUDRControl*> CUDRControlSet::OrderedControls() const {
    std::vector<const CUDRControl*> out;
    for (const CStr& id : m_order)
        if (const CUDRControl* c = FindControl(id)) out.push_back(c);
    return out;
}

namespace {
// Checks the kind after the lookup, so a control of another kind that comes earlier in
// kLookupOrder hides the wanted one and the result is null.
const CUDRControl* OfKind(const CUDRControlSet& set, const char16_t* id, int32_t kind) {
    const CUDRControl* c = set.FindControl(CStr(id));
    return c && c->kind == kind ? c : nullptr;
}
}  // namespace

CStr CUDRControlSet::GetReportTitle() const {
    const CUDRControl* c = OfKind(*this, u"report title", kUDRText);
    return c ? c->value : CStr();
}

bool CUDRControlSet::GetShowTitle() const {
    const CUDRControl* c = OfKind(*this, u"show title", kUDRCheckBox);
    return c && c->checked;
}

CStr CUDRControlSet::GetBitmapFile(const CStr& programFolder) const {
    const CUDRControl* c = OfKind(*this, u"bitmap button", kUDRFileSelect);
    if (!c) return CStr();
    if (CFileSpec(c->value).FileExists()) return c->value;
    CStr folder = programFolder;
    // Adds the separator only when it is missing: "a/b" and "a/b/" both lead to "a/b/x.bmp" for
    // the value "x.bmp". An empty folder stays empty, which leaves the value as it was.
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != u'/') folder += u'/';
    return folder + c->value;
}

bool CUDRControlSet::GetShowBitmap() const {
    const CUDRControl* c = OfKind(*this, u"show bitmap", kUDRCheckBox);
    return c && c->checked;
}

// 2.0 stands in when the script declares no such numeric control; a declared one is returned
// without a range check.
double CUDRControlSet::GetBitmapWidth() const {
    const CUDRControl* c = OfKind(*this, u"bitmap width", kUDRNumeric);
    return c ? c->number : 2.0;
}

double CUDRControlSet::GetBitmapHeight() const {
    const CUDRControl* c = OfKind(*this, u"bitmap height", kUDRNumeric);
    return c ? c->number : 0.25;
}
