#pragma once
// The form view that edits one record with undo snapshots, and the editor that is also a member
// of the hub of open files and freezes fields by the record's state.
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/core/units.h"
#include "desktop/records/hub.h"
#include "desktop/ui/hub_member.h"
#include "desktop/ui/views.h"

class CContainer;
class CDataContainer;

class Editor : public CMMFormView {
public:
    Editor(unsigned templateId, CContainer* container, CDataContainer* record,
           const QRect& rect = {});
    ~Editor() override;

    CDataContainer* GetData() const;
    CContainer* GetContainer() const { return m_container; }
    virtual bool PushSnapshot();
    virtual void ClearSnapshots();
    virtual bool HasSnapshot();
    virtual void Revert();
    virtual void SetContentSize(const QSize& size);
    void SetSnapshotFlag(bool on) { m_snapshotFlag = on; }

    void SetModified(bool on) override;
    void SetStatusText(const QString& text) override;
    void OnFieldInvalid(CMMField* field) override;
    void OnFieldValid(CMMField* field) override;
    void OnDestroying() override;

    std::weak_ptr<CDataContainer> m_weakRecord;

protected:
    CContainer* m_container;
    CDataContainer* m_record;
    QString m_errorText;
    bool m_snapshotFlag = true;
};

class CMMIEditor : public Editor {
public:
    CMMIEditor(unsigned templateId, CContainer* container, CDataContainer* record, Hub* hub,
               const QString& filePath, const QRect& rect = {});
    ~CMMIEditor() override;

    void RegisterLockField(CMMField* field, unsigned short mask) override;
    int LockFields(unsigned short state, bool keep);
    void RequeryLockState();
    virtual void OnRecordNotify(const SHubKey& key, CBaseRequest& request);
    virtual int32_t OnRecordRequest(const SHubKey&, CBaseRequest&) { return kHubNotConcerned; }
    // Attaches the fields and applies the record's lock state (steps after a derived
    // constructor made its fields).
    void FinishConstruction();
    // The caption from a format and the units of the listed unit types: two types are the
    // circle-area and the small-length type of the unit selection.
    void SetUnitsCaption(const QString& format, const std::vector<const CUnitsType*>& unitTypes);
    // A sub-editor this editor opened (a curve or table of its record) changed the options:
    // an editor that shows results from them recomputes here.
    virtual void OnOptionsChanged() {}
    const SHubKey& Key() const { return m_key; }
    CBaseMMI* HubMember() { return &m_member; }

private:
    SHubKey m_key;
    std::vector<std::pair<CMMField*, unsigned short>> m_locks;
    THubMemberOf<CMMIEditor, &CMMIEditor::OnRecordNotify, &CMMIEditor::OnRecordRequest> m_member;
    QString m_captionFormat;
    std::vector<const CUnitsType*> m_captionTypes;
};
