// Summary variables: one statistic of a recorded signal of a service-test run under a short name,
// for the formulas of summary sub-reports. The statistic is either one of the one-dimensional
// statistics of a channel or one of the values of the straight line fitted to a channel against
// the time or another channel.
#pragma once

#include <cstdint>
#include <memory>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"
#include "desktop/scripts/report/scr_rpt_1dstat.h"
#include "desktop/scripts/report/scr_rpt_2dstat.h"

class CScrRecTableList;
class CScrRptSummary;

// What the two-dimensional statistics read of an x/y selection.
class C2DCommonDataInterface {
public:
    virtual ~C2DCommonDataInterface() = default;
    virtual double GetXHigh() const = 0;
    virtual double GetXLow() const = 0;
    // 0 recorded time, 1 time since the first point, 2 a channel.
    virtual uint16_t GetXKind() const = 0;
    virtual uint16_t& GetXChannel() = 0;
    virtual uint16_t& GetYChannel() = 0;
    virtual uint16_t IsXRangeLimited() const = 0;
};

// The text, "-Copy" and, when the counter is above 0, the counter in decimal.
CStr MakeCopyName(const CStr& text, uint32_t counter);

// The value with n decimals; n outside 0 to 9 gives kScrFixedPlaceholder.
CStr ScrFormatFixed(double value, int n);
inline constexpr const char16_t* kScrFixedPlaceholder = u"#.#";

class CScrRptSummaryVar : public CDataContainer, public C2DCommonDataInterface {
public:
    enum EStat : uint32_t { kOneDimensional = 0, kTwoDimensional = 1 };
    static constexpr unsigned kMsgMinutes = 1452;
    static constexpr int16_t kDefaultDecimals = 9;

    // `tables` is the script's recording-table list (none for a variable read from a file).
    CScrRptSummaryVar(uint32_t kind, CScrRptSummary* owner, CScrRecTableList* tables);
    ~CScrRptSummaryVar() override = default;
    CScrRptSummaryVar& operator=(const CScrRptSummaryVar&) = delete;

    // A copy under copy names, with a copy counter of its own; raises this one's counter first.
    std::unique_ptr<CScrRptSummaryVar> Clone();

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 1; }

    // The variable's dialog; true on OK. Cancel leaves the variable as it was.
    bool Edit(QWidget* parent, CScrRecTableList* tables);

    CStr GetTableName() const { return m_tableName; }
    CStr GetName() const { return m_name; }
    CStr GetLabel() const { return m_label; }
    // The unit of the value: the channel's for one dimension, "y unit/x unit" for a line fit.
    CStr GetUnitsText() const;

    double GetXHigh() const override { return m_2d.xMax; }
    double GetXLow() const override { return m_2d.xMin; }
    uint16_t GetXKind() const override { return m_2d.xKind; }
    uint16_t& GetXChannel() override { return m_2d.xSignal; }
    uint16_t& GetYChannel() override { return m_2d.ySignal; }
    uint16_t IsXRangeLimited() const override { return m_2d.xRangeUsed; }

    uint32_t GetInstrumentKind() const { return m_kind; }
    CScrRptSummary* GetOwner() const { return m_owner; }
    CScrRecTableList* GetRecTables() const { return m_tables; }

    uint32_t m_copyCounter = 0;
    CStr m_tableName;
    CStr m_name;
    CStr m_label;
    int16_t m_decimals = kDefaultDecimals;
    uint16_t m_showValue = 0;
    CScr1DComboBoxData m_1d;
    CScr2DComboBoxData m_2d;
    uint32_t m_statKind = kOneDimensional;
    uint16_t m_stat1D = 0;
    uint16_t m_stat2D = 0;

private:
    // Only Clone copies, and it renames the copy.
    CScrRptSummaryVar(const CScrRptSummaryVar& source);

    uint32_t m_kind;
    CScrRptSummary* m_owner;
    CScrRecTableList* m_tables;
};
