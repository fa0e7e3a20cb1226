// The one-dimensional statistics item: up to seven statistics of one recorded signal (mean,
// standard deviation, its ratio to the mean, minimum, maximum, duration, largest spread within
// windows of some minutes), each optionally judged against fail and investigate limits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "desktop/scripts/report/scr_rpt_item.h"
#include "desktop/scripts/report/scr_running_stats.h"

// The signal choice: signal number, window minutes of the largest spread, unit choice.
class CScr1DComboBoxData : public CDataContainer {
public:
    CScr1DComboBoxData() { CScr1DComboBoxData::SetDefaults(); }
    void SetDefaults() override {
        signal = 0;
        windowMinutes = 60;
        unit = 0;
    }
    uint32_t GetDataSize() const override { return 7; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t signal = 0;
    uint16_t windowMinutes = 60;
    uint16_t unit = 0;
};

// The judgement of one statistic: the texts shown ("first second") and 0 within all limits,
// 1 a fail limit broken, 2 an investigate limit broken, 3 no limits.
struct SScrStatResult {
    CStr first;
    CStr second;
    int32_t status = 3;
};

class CScrRpt1DStat : public CScrRptItem {
public:
    static constexpr uint16_t kStatCount = 7;
    static constexpr unsigned kMsgDefaultName = 2153;
    // Versions 1 to 4 kept the name as 64 narrow characters.
    static constexpr int kOldNameWidth = 64;

    struct SLimits {
        uint16_t lowUsed = 0;
        uint16_t highUsed = 0;
        double low = 0;
        double high = 0;
        CStr lowMessage;
        CStr highMessage;
        bool Used() const { return lowUsed || highUsed; }
    };
    struct SStatistic {
        uint16_t selected = 0;
        SLimits fail;
        SLimits investigate;
        CStr label;
        CStr decimals;
    };

    explicit CScrRpt1DStat(uint32_t kind);

    uint8_t GetVersion() const override { return 8; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetKind() const override { return kStat1D; }
    std::unique_ptr<CScrRptPageView> CreateView(QWidget* parent, QWidget* host, const QRect& rect,
                                                const CScrRecTable& table, CScrCollTableData& data,
                                                std::shared_ptr<CSampleLog> log) override;
    CReportDataItemBase* AddToReport(CReportTypeData& section, CReportModel& model,
                                     CReportDataItemBase* last, const CScrRecTable& table,
                                     CScrCollTableData& data,
                                     const std::shared_ptr<CSampleLog>& log,
                                     const CStr& reportTitle) override;
    SScrRptStatusEntry GetStatus(const CScrRecTable& table, CScrCollTableData& data) override;
    bool Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) override;
    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const override;

    SScrStatResult Evaluate(uint16_t n, double value) const;
    CStr FormatValue(double value, uint16_t n) const;
    CStr GetUnitText(uint16_t n) const;
    CStr GetStatisticLabel(uint16_t n) const;
    CStr DescribeLimits(uint16_t n, bool fail) const;
    void FillReportTable(COptionTableBuilder& table, const CScrRecTable& recTable,
                         CScrCollTableData& data) const;

    CScr1DComboBoxData m_choice;
    std::array<SStatistic, kStatCount> m_stats;
};

// The stored form both statistics items share after their signal choice: the selected flags,
// the title, the fail and then the investigate limits (each as four runs over the statistics),
// each statistic's decimals and label, and the four runs of limit messages.
void WriteScrStatistics(COutStream& out, std::span<const CScrRpt1DStat::SStatistic> stats,
                        const CStr& title);
// The bytes of the statistics' texts in that form (decimals, label, the four messages).
uint32_t ScrStatisticsTextSize(std::span<const CScrRpt1DStat::SStatistic> stats);
// Reading the limits of one kind (fail or investigate) and the messages of that form.
void ReadScrStatLimits(CInStream& in, std::span<CScrRpt1DStat::SStatistic> stats, bool fail);
void ReadScrStatMessages(CInStream& in, std::span<CScrRpt1DStat::SStatistic> stats);
// Whether a selected statistic has a fail or investigate limit: only then does the item have a
// status to give.
bool ScrAnyStatisticLimits(std::span<const CScrRpt1DStat::SStatistic> stats);
// A statistic shown in a statistics item's report table: its label and its value with verdict.
struct SScrKeptStatistic {
    CStr label;
    SScrStatResult result;
};
// The kept statistics as rows "label:" / "value verdict".
void AddScrKeptStatisticRows(COptionTableBuilder& table,
                             const std::vector<SScrKeptStatistic>& kept);

// The judgement of a value g (already converted) against a statistic's limits: valueText and
// unit are shown; format prints the limits.
SScrStatResult ScrJudgeStatistic(const CScrRpt1DStat::SStatistic& s, double g,
                                 const CStr& valueText, const CStr& unit,
                                 const std::function<CStr(double)>& format);
// The limits of a pair as one text (a blank when none is used).
CStr ScrDescribeLimits(const CScrRpt1DStat::SLimits& limits, const CStr& unit,
                       const std::function<CStr(double)>& format);
// "decimals" read as a whole number 0 to 9: the value with that many decimals; else empty.
CStr ScrFormatWithDecimals(const CStr& decimals, double value);

// Adds the column's value of every point and raises the largest spread over consecutive windows
// of `windowMinutes`.
void AccumulateTable1D(CRunningStatistics& stats, uint16_t column, CScrCollTableData& data,
                       double& largestSpread, uint16_t windowMinutes);
// Statistic n (0 to 6); ok false and 0 for any other n.
double ComputeStatistic1D(uint16_t n, const CRunningStatistics& stats, CScrCollTableData& data,
                          double largestSpread, bool& ok);
// The value in the chosen unit of the signal.
double ScaleSignalValue(uint32_t kind, double value, const CScr1DComboBoxData& choice);
// The text id of the chosen unit of the signal, or of its base unit.
uint16_t GetSignalUnitText(const CScr1DComboBoxData& choice, uint32_t kind, uint16_t unit);
// True for the statistics measured in the signal's own unit; the relative standard deviation
// (a ratio) and the duration (minutes) keep theirs whatever unit the signal is shown in.
bool Statistic1DTakesSignalUnit(uint16_t n);
// Statistic n in the chosen unit of the signal: ScaleSignalValue for the statistics in the
// signal's unit, the value itself for the ratio and the duration.
double ScaleStatistic1D(uint32_t kind, uint16_t n, double value, const CScr1DComboBoxData& choice);
// The recording's duration in whole minutes (29 s and more count as a minute).
double GetTableMinutes(CScrCollTableData& data);
