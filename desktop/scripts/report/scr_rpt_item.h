// The items of a script data report and what they share: the show-if condition that decides
// whether an item is reported for a run, the status an item gives about its limits, and the
// reading and writing of items behind their u16 kind tags.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CScrCollectedData;
class CScrCollTableData;
class CScrRecTable;
class CSampleLog;
class COptionTableBuilder;
class CReportDataItemBase;
class CReportModel;
class CReportTypeData;
class CScrRptPageView;
class QRect;
class QWidget;

// A status line of an item or report: a name and four flags (passed, failed, investigate, not
// evaluated). It counts as raised when any flag is set.
struct SScrRptStatusEntry {
    SScrRptStatusEntry() = default;
    SScrRptStatusEntry(const CStr& text, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t f4)
        : name(text), flags{f1, f2, f3, f4} {}
    bool IsRaised() const { return flags[0] || flags[1] || flags[2] || flags[3]; }
    CStr name;
    std::array<uint8_t, 4> flags{};
};

// An item's show-if record: shown always (u16, default 1) and one entry per show-if condition of
// the instrument kind (0 must hold, 1 must not hold, 2 does not matter; default 2). The number of
// entries and the version come from the kind's version table: count v is the number of entries
// of version v; the version is the table's length less one.
class CScrShowIfData : public CDataContainer {
public:
    explicit CScrShowIfData(uint32_t kind);
    // Replaces the kind's table; before the first item of that kind is made.
    static void SetVersionTable(uint32_t kind, std::vector<uint16_t> counts);

    uint8_t GetVersion() const override;
    void SetDefaults() override;
    uint32_t GetDataSize() const override {
        return 3 + 2 * static_cast<uint32_t>(m_entries.size());
    }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // Older items stored one button number n: 0 shown always, n > 0 shown only while condition
    // n - 1 holds.
    void ConvertLegacy(uint32_t n);

    uint16_t m_always = 1;
    std::vector<uint16_t> m_entries;

private:
    uint32_t m_kind;
};

class CScrShowIfBase {
public:
    explicit CScrShowIfBase(uint32_t kind) : m_showIf(kind), m_showIfKind(kind) {}
    virtual ~CScrShowIfBase() = default;

    bool IsShownFor(const CScrCollectedData* data) const;
    static uint16_t TestCondition(const CScrCollectedData& data, uint32_t condition);
    // The names of the conditions that must hold and must not, each joined by ",".
    void GetConditionNames(CStr& must, CStr& mustNot) const;
    void AddConditionRows(COptionTableBuilder& table) const;
    // Edits the entries in the show-if editor of the library's block-start step; false when the
    // library has none that carries a show-if condition, or when that editor was cancelled.
    bool EditConditions(QWidget* parent);

    CScrShowIfData& ShowIf() { return m_showIf; }
    const CScrShowIfData& ShowIf() const { return m_showIf; }

protected:
    // The stored condition of an item of stored version `version`: the whole condition from
    // `storedSince` on, the older single condition word one version before, none before that.
    // False when a stored condition cannot be read.
    bool ReadShowIf(CInStream& in, uint8_t version, uint8_t storedSince);

    CScrShowIfData m_showIf;
    uint32_t m_showIfKind;
};

class CScrRptItem : public CDataContainer, public CScrShowIfBase {
public:
    enum EKind : uint16_t {
        kTable = 0,
        kGraph = 1,
        kStat1D = 2,
        kStat2D = 3,
        kHistogram = 4,
        kSummarySubReport = 5,
    };

    explicit CScrRptItem(uint32_t kind) : CScrShowIfBase(kind), m_kind(kind) {}

    virtual CStr GetName() const { return m_title; }
    virtual uint16_t GetKind() const = 0;
    // Writes the item below `last` and answers the new last item.
    virtual CReportDataItemBase* AddToReport(CReportTypeData& section, CReportModel& model,
                                             CReportDataItemBase* last, const CScrRecTable& table,
                                             CScrCollTableData& data,
                                             const std::shared_ptr<CSampleLog>& log,
                                             const CStr& reportTitle) = 0;
    virtual bool IsShown(const CScrCollectedData* data) const { return IsShownFor(data); }
    // The item's live page in a report's view, filling `host`; the default makes none.
    virtual std::unique_ptr<CScrRptPageView> CreateView(QWidget* parent, QWidget* host,
                                                        const QRect& rect,
                                                        const CScrRecTable& table,
                                                        CScrCollTableData& data,
                                                        std::shared_ptr<CSampleLog> log);
    virtual SScrRptStatusEntry GetStatus(const CScrRecTable& table, CScrCollTableData& data) {
        (void)table;
        (void)data;
        return {};
    }
    // The item's dialog; true on OK. Without a table the channel lists offer every channel.
    virtual bool Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) {
        (void)parent;
        (void)table;
        (void)unused;
        return false;
    }
    // The item's options as an option table below `last`; answers the table.
    virtual CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                  CReportDataItemBase* last) const = 0;

    uint32_t GetInstrumentKind() const { return m_kind; }
    const CStr& GetTitle() const { return m_title; }
    void SetTitle(const CStr& title) { m_title = title; }

    // The item of a kind tag (0 to 4); null for any other tag or a kind not made here.
    static std::unique_ptr<CScrRptItem> Create(uint32_t instrumentKind, uint16_t tag);
    using Maker = std::function<std::unique_ptr<CScrRptItem>(uint32_t instrumentKind)>;
    static void RegisterKind(uint16_t tag, Maker maker);

    // Reads the u16 tag and the item's record. The item is handed out whenever its tag is known,
    // even when its record then fails.
    static bool ReadTagged(uint32_t instrumentKind, CInStream& in,
                           std::unique_ptr<CScrRptItem>& item);
    static bool WriteTagged(COutStream& out, const CScrRptItem* item);

protected:
    uint32_t m_kind;
    CStr m_title;
};
