/*
 * Links a form view to the record it edits and to the container that shows its buttons, status
 * text and caption. Editor passes snapshot calls to the record and turns field validity and
 * modification into button updates. CMMIEditor also joins a hub under the key of its file: the
 * hub's answers and notices carry a state word, and LockFields compares it with the mask of each
 * registered field. Derived constructors create and register their fields first, then call
 * FinishConstruction, which attaches them and applies the first lock state.
 */
#include "desktop/ui/editor.h"

#include <QScrollArea>

#include "desktop/records/data_container.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/ui_number.h"

Editor::Editor(unsigned templateId, CContainer* container, CDataContainer* record,
               const QRect& rect)
    : CMMFormView(container, templateId, rect), m_container(container), m_record(record) {
    m_errorText = UiText(1713);
    if (m_container) m_container->AddView(this);
}

Editor::~Editor() {
    // Children are closed before this view is taken off the container that the constructor added
    // it to.
    if (m_container) m_container->CloseChildrenOf(this);
    if (m_container) m_container->RemoveView(this);
    DestroyWindow();
}

CDataContainer* Editor::GetData() const {
    // The weak reference wins while its record lives; otherwise the raw pointer given at
    // construction is used. The caller receives a plain pointer and no ownership.
    if (auto p = m_weakRecord.lock()) return p.get();
    return m_record;
}

bool Editor::PushSnapshot() {
    CDataContainer* r = GetData();
    if (!r) return false;
    r->PushSnapshot();
    return true;
}

void Editor::ClearSnapshots() {
    // With m_snapshotFlag off, clearing and reverting leave the record's snapshots alone;
    // PushSnapshot does not consult the flag.
    if (CDataContainer* r = GetData(); r && m_snapshotFlag) r->ClearSnapshots();
}

bool Editor::HasSnapshot() {
    CDataContainer* r = GetData();
    return m_snapshotFlag && r && r->HasSnapshot();
}

void Editor::Revert() {
    if (HasSnapshot()) GetData()->RestoreSnapshot();
    // Runs even when there was no snapshot to restore.
    RefreshFields();
}

void Editor::SetContentSize(const QSize& size) {
    if (m_wnd) m_wnd->setMinimumSize(size);
}

void Editor::SetModified(bool on) {
    CMMBaseView::SetModified(on);
    if (m_container) m_container->UpdateButtons(this);
}

void Editor::SetStatusText(const QString& text) {
    if (!m_container) return;
    // An empty text would blank the status line, so while a field is in error the general error
    // text takes its place.
    m_container->SetStatusText(HasErrorField() && text.isEmpty() ? m_errorText : text);
}

void Editor::OnFieldInvalid(CMMField*) {
    if (m_container) m_container->DisableCommit(this);
}

void Editor::OnFieldValid(CMMField*) {
    // The container works out the buttons again instead of simply enabling commit, the counterpart
    // of DisableCommit.
    if (m_container) m_container->UpdateButtons(this);
}

void Editor::OnDestroying() {
    ClearSnapshots();
    // The id is kFrameClosing, 16, so subscriptions with low 0 or 16, or with a range that
    // includes 16, receive it. Snapshots are already cleared by then.
    FireEvent(this, kEvFrameClose, kFrameClosing);
}

// ---- hub editor

CMMIEditor::CMMIEditor(unsigned templateId, CContainer* container, CDataContainer* record, Hub* hub,
                       const QString& filePath, const QRect& rect)
    : Editor(templateId, container, record, rect), m_member(hub, this) {
    // Without a hub or a path nothing is attached and m_key keeps its default value.
    if (hub && !filePath.isEmpty())
        m_key = hub->Attach(&m_member, 0, CStr::FromQString(filePath), kAccessDocument);
}

CMMIEditor::~CMMIEditor() {
    // The hub was given the address of m_member, so it must let go before the member is destroyed.
    if (Hub* hub = m_member.GetHub()) hub->DetachAll(&m_member);
}

void CMMIEditor::RegisterLockField(CMMField* field, unsigned short mask) {
    m_locks.emplace_back(field, mask);
}

// A field is locked when its mask shares a bit with the state: state 5 locks mask 4 and leaves
// mask 2 open. With keep set, locks are only added and open fields stay as they are. The result is
// the number of registered fields, not of locked ones.
int CMMIEditor::LockFields(unsigned short state, bool keep) {
    if (m_locks.empty()) return 0;
    for (auto& [field, mask] : m_locks) {
        if (state & mask)
            field->Disable();
        else if (!keep)
            field->Enable(true);
    }
    if (!keep) {
        // A field the lock leaves open follows the page's own rule again (a value used only by
        // one method is open only while that method is chosen), not merely the lock: the page
        // opens, and takes a lock notice, as a click on its choices would leave it. A rule may
        // open a field whose choice the lock left open although the field itself is locked:
        // the lock has the last word.
        for (int i = 0; i < FieldCount(); ++i) {
            if (auto* radio = dynamic_cast<CMMRadioField*>(FieldAt(i)))
                radio->ApplyRules();
            else if (auto* check = dynamic_cast<CMMCheckField*>(FieldAt(i)))
                check->ApplyRules();
        }
        for (auto& [field, mask] : m_locks)
            if (state & mask) field->Disable();
    }
    return static_cast<int>(m_locks.size());
}

void CMMIEditor::RequeryLockState() {
    Hub* hub = m_member.GetHub();
    if (!hub) return;
    CodeRequest r(0, 4);
    // Needs an explicit acceptance, and keep is true, so a requery can lock further fields but
    // opens none.
    if (hub->Request(&m_member, m_key, r) == kHubAccept)
        LockFields(static_cast<unsigned short>(r.m_value), true);
}

void CMMIEditor::FinishConstruction() {
    AttachFields();
    Hub* hub = m_member.GetHub();
    if (!hub || m_key.IsEmpty()) return;
    CodeRequest r(0, 4);
    // Anything but a refusal applies the value, and keep is false, so fields outside the lock are
    // opened and follow the page's rules.
    if (hub->Request(&m_member, m_key, r) != kHubRefuse)
        LockFields(static_cast<unsigned short>(r.m_value), false);
}

void CMMIEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    // The tag must be tested before the cast below, which relies on it for the request's real
    // type.
    if (key != m_key || request.m_tag != CodeRequest::kTag || request.m_kind != 10) return;
    LockFields(static_cast<unsigned short>(static_cast<CodeRequest&>(request).m_value), false);
}

void CMMIEditor::SetUnitsCaption(const QString& format,
                                 const std::vector<const CUnitsType*>& unitTypes) {
    m_captionFormat = format;
    m_captionTypes = unitTypes;
    if (format.isEmpty()) return;
    const CUnitsType& areaType = CircleArea_T::Instance();
    const CUnitsType& lengthType = SmallLength_T::Instance();
    const QString area = UiUnitLabel(areaType);
    const QString length = UiUnitLabel(lengthType);
    auto has = [&](const CUnitsType& t) {
        return std::any_of(unitTypes.begin(), unitTypes.end(),
                           [&](const CUnitsType* u) { return u && u->IsSameType(t); });
    };
    // A list made up only of the two types, even of just one, passes both labels, area first. With
    // a null or foreign entry one label is passed, area before length; with neither type, or an
    // empty list, the caption becomes empty.
    bool allKnown = !unitTypes.empty();
    for (const CUnitsType* t : unitTypes)
        if (!t || (!t->IsSameType(areaType) && !t->IsSameType(lengthType))) allKnown = false;
    QString caption;
    if (allKnown)
        caption = UiFormatText(format, {area, length});
    else if (has(areaType))
        caption = UiFormatText(format, {area});
    else if (has(lengthType))
        caption = UiFormatText(format, {length});
    SetTitle(caption);
    if (m_container && m_container->Wnd()) m_container->Wnd()->setWindowTitle(caption);
}
