// An instrument script: the ordered steps a service engineer composes, stored in service-test
// files, and the registry of the named recording tables its recording steps fill. A table's
// position in the name-sorted registry is its number on the controller.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CScrContext;
class CScrRecTableList;
class CScrScriptBase;
class CScrStepSim;
class CMMBaseView;
class CReportDataItemBase;
class CReportModel;
class CReportTableData;
class CReportTypeData;
class CSubEditor;
class QWidget;

class CScrRecTable {
public:
    CScrRecTable(CScrRecTableList* owner, uint32_t kind, const CStr& name)
        : m_pOwner(owner), m_uiKind(kind), m_Name(name) {}
    const CStr& GetName() const { return m_Name; }
    uint32_t GetKind() const { return m_uiKind; }
    // The list that holds this entry.
    CScrRecTableList* GetOwner() const { return m_pOwner; }
    uint16_t GetChannelCount() const { return static_cast<uint16_t>(m_Channels.size()); }
    void SetChannelCount(uint16_t n) { m_Channels.assign(n, 0); }
    std::vector<uint16_t>& Channels() { return m_Channels; }
    const std::vector<uint16_t>& Channels() const { return m_Channels; }
    uint16_t GetUseCount() const { return m_uiUses; }
    void AddUse() { ++m_uiUses; }
    // One use less; at none the entry leaves its list and is deleted.
    void Release();

private:
    CScrRecTableList* m_pOwner;
    uint32_t m_uiKind;
    CStr m_Name;
    std::vector<uint16_t> m_Channels;
    uint16_t m_uiUses = 1;
};

class CScrRecTableList {
public:
    explicit CScrRecTableList(uint32_t kind) : m_uiKind(kind) {}
    CScrRecTableList(const CScrRecTableList&) = delete;
    CScrRecTableList& operator=(const CScrRecTableList&) = delete;
    // A new entry of one use, placed by name (it does not look for the name first).
    CScrRecTable* Add(const CStr& name);
    CScrRecTable* Find(const CStr& name) const;
    // The position of the named entry; 0 when there is none.
    uint16_t IndexOf(const CStr& name) const;
    uint16_t GetCount() const { return static_cast<uint16_t>(m_Tables.size()); }
    const CScrRecTable* At(uint16_t n) const {
        return n < m_Tables.size() ? m_Tables[n].get() : nullptr;
    }

private:
    friend class CScrRecTable;
    void Remove(CScrRecTable* table);

    uint32_t m_uiKind;
    std::vector<std::unique_ptr<CScrRecTable>> m_Tables;
};

// The base of every step. The defaults hold for a kind that does not replace them.
class CScrAnlStep : public CDataContainer {
public:
    virtual uint16_t GetStepKind() const = 0;
    virtual std::unique_ptr<CScrAnlStep> Clone() const = 0;
    virtual void SetBootBlockVersion(const CStr& version) { (void)version; }
    // Appends the step's byte code; firstLine is the script-wide number of its first text line.
    virtual void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                             const CScrRecTableList& tables) const {
        (void)script;
        (void)firstLine;
        (void)tables;
    }
    virtual bool CanInsert(uint16_t count, CScrAnlStep* const* steps, uint16_t position) const {
        (void)count;
        (void)steps;
        (void)position;
        return true;
    }
    // The step's editor, run modally; true when it was closed with OK. Read-only (editable
    // false) shows the values with OK disabled.
    virtual bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) {
        (void)parent;
        (void)editable;
        (void)tables;
        (void)newStep;
        return false;
    }
    // As Edit, with the script's steps (count of them) and this step's position among them.
    virtual bool EditStep(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep,
                          CScrAnlStep* const* steps, uint16_t count, uint16_t position) {
        (void)steps;
        (void)count;
        (void)position;
        return Edit(parent, editable, tables, newStep);
    }
    virtual void AddRecTables(CScrRecTableList& tables) { (void)tables; }
    virtual void ReleaseRecTables(CScrRecTableList& tables) { (void)tables; }
    virtual bool CheckRecTables(const CScrRecTableList& tables) const {
        (void)tables;
        return true;
    }
    virtual CStr GetRecTableName() const { return CStr(); }
    virtual CStr GetStepName() const = 0;
    virtual CStr GetDescription() const { return GetStepName(); }
    virtual CStr GetSummaryText() const { return GetDescription(); }
    virtual CStr GetDetailText() const { return GetDescription(); }
    virtual bool IsRecordStart() const { return false; }
    virtual bool IsRecordStop() const { return false; }
    virtual bool IsRepeatStart() const { return false; }
    virtual bool IsRepeatStop() const { return false; }
    virtual bool IsBlockStart() const { return false; }
    virtual bool IsBlockStop() const { return false; }
    virtual std::unique_ptr<CScrAnlStep> CreateStopStep() const { return nullptr; }
    virtual uint16_t GetTextLineCount() const { return 0; }
    virtual CStr GetTextLine(uint16_t n) const {
        (void)n;
        return CStr();
    }
    virtual CStr GetSignalPrompt(uint16_t signal) const {
        (void)signal;
        return CStr();
    }
    // The demo analyzer's simulation of this step; none for a kind that is not simulated.
    virtual std::shared_ptr<CScrStepSim> CreateSimulation(
        const std::shared_ptr<CScrContext>& context) const {
        (void)context;
        return nullptr;
    }
    virtual bool GetWaitSeconds(double* seconds) const {
        (void)seconds;
        return false;
    }
    virtual bool GetWaitMinutes(double* minutes) const {
        (void)minutes;
        return false;
    }
};

// The two stop steps: they close a recording group and a repeat group; nothing stored beyond the
// version byte; never inserted alone.
class CScrAnlGroupStop : public CScrAnlStep {
public:
    static constexpr unsigned kMsgRepeatStop = 2652;
    static constexpr unsigned kMsgRecordStop = 2653;
    CScrAnlGroupStop(uint16_t kind, bool record) : m_uiKind(kind), m_fRecord(record) {}
    uint16_t GetStepKind() const override { return m_uiKind; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlGroupStop>(*this);
    }
    bool CanInsert(uint16_t, CScrAnlStep* const*, uint16_t) const override { return false; }
    bool IsEditable() const override { return false; }
    CStr GetStepName() const override {
        return CStr::CStrFromResource(m_fRecord ? kMsgRecordStop : kMsgRepeatStop);
    }
    bool IsRecordStop() const override { return m_fRecord; }
    bool IsRepeatStop() const override { return !m_fRecord; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }

private:
    uint16_t m_uiKind;
    bool m_fRecord;
};

class CScrAnlScript : public CDataContainer {
public:
    explicit CScrAnlScript(uint32_t kind);
    ~CScrAnlScript() override;
    CScrAnlScript(const CScrAnlScript&) = delete;
    CScrAnlScript& operator=(const CScrAnlScript&) = delete;

    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override { Clear(); }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint32_t GetKind() const { return m_uiKind; }
    void Clear();
    uint16_t GetStepCount() const { return static_cast<uint16_t>(m_Steps.size()); }
    CScrAnlStep* GetStep(uint16_t n) const {
        return n < m_Steps.size() ? m_Steps[n].get() : nullptr;
    }
    // The steps as the step operations take them (valid until the script changes).
    std::vector<CScrAnlStep*> GetStepArray() const {
        std::vector<CScrAnlStep*> steps;
        for (const auto& s : m_Steps) steps.push_back(s.get());
        return steps;
    }
    // Two steps change places; their tables stay registered.
    void SwapSteps(uint16_t a, uint16_t b) {
        if (a < m_Steps.size() && b < m_Steps.size()) std::swap(m_Steps[a], m_Steps[b]);
    }
    // Takes the step at n (ignored past the end). The caller registers its tables first.
    void InsertStep(std::unique_ptr<CScrAnlStep> step, uint16_t n);
    void DeleteStep(uint16_t n);
    // "n+1. description"; past the last step the number, a point and a blank.
    CStr GetStepCaption(uint16_t n) const;
    // The k-th text line over all steps in step order (the controller names texts by it).
    CStr GetTextLine(uint16_t k) const;
    CStr GetSignalPrompt(uint16_t step, uint16_t signal) const;
    bool HasTimedWait(uint16_t n) const;
    // Step n's simulation for the demo analyzer; none past the last step.
    std::shared_ptr<CScrStepSim> CreateStepSimulation(
        uint16_t n, const std::shared_ptr<CScrContext>& context) const {
        const CScrAnlStep* s = GetStep(n);
        return s ? s->CreateSimulation(context) : nullptr;
    }
    void SetBootBlockVersion(const CStr& version);
    // The byte code of the whole script; answers the number of recording tables. Built with the
    // byte-code buffer (desktop/scripts/steps), whose library a caller links.
    uint16_t WriteScript(CScrScriptBase& script) const;
    // The script editor in the view (which owns it); with the steps library as WriteScript.
    CSubEditor* CreateEditor(CMMBaseView* view, bool editable);
    // The table of the steps for a report section, placed below lastItem (which it becomes).
    CReportTableData* AddStepTable(CReportTypeData& section, CReportDataItemBase*& lastItem,
                                   CReportModel& model) const;
    CScrRecTableList& GetRecTables() { return m_Tables; }
    const CScrRecTableList& GetRecTables() const { return m_Tables; }

private:
    uint32_t m_uiKind;
    std::vector<std::unique_ptr<CScrAnlStep>> m_Steps;
    CScrRecTableList m_Tables;
};
