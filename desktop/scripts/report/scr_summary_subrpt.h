// Formula sub-reports of a summary report: one formula over the summary's variables, evaluated
// against a service-test run, its result with units judged against two sets of lower and upper
// limits, and the formula context that turns variable names into nodes computing the variables'
// statistics over the recorded tables.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "desktop/scripts/report/scr_expression.h"
#include "desktop/scripts/report/scr_rpt_item.h"
#include "desktop/scripts/report/scr_summary_var.h"

class CScrRecTableList;
class CScrRptSummary;

// The value a variable takes when it cannot be evaluated.
inline constexpr double kScrVariableFailed = -1.7976931348623157e308;

// Resolves the variables of one summary by name, and collects while a formula is evaluated the
// variables it used (in evaluation order, once per use) and the first table name met by each
// kind of error: 0 no such table, 1 nothing recorded or channel not recorded, 2 no line points,
// 3 unknown statistic.
class CSymExpressionContextScrFormula : public CSymExpressionContext {
public:
    using Variables = std::vector<std::unique_ptr<CScrRptSummaryVar>>;
    struct SUsed {
        const CScrRptSummaryVar* variable;
        double value;
    };

    CSymExpressionContextScrFormula(uint32_t kind, const Variables* variables,
                                    const CScrRecTableList* tables, CScrCollectedData* data);

    bool IsConstant(const char* name) override;
    CSymExpression GetConstant(const char* name) override;

    // The first variable whose name is byte for byte the narrow name; -1 when none.
    int32_t FindVariable(const char* name) const;
    // One line per recorded error, in kind order.
    void FormatErrors(CStr& text) const;
    // "label = value units" of used entry i.
    CStr FormatUsedVariable(size_t i) const;

    void RecordError(int32_t kind, const CStr& tableName) { m_errors.emplace(kind, tableName); }
    void AddUsed(const CScrRptSummaryVar* variable, double value) {
        m_used.push_back({variable, value});
    }
    const std::vector<SUsed>& GetUsed() const { return m_used; }
    const std::map<int32_t, CStr>& GetErrors() const { return m_errors; }
    uint32_t GetInstrumentKind() const { return m_kind; }
    CScrCollectedData* GetCollectedData() const { return m_data; }
    const CScrRecTableList* GetRecTables() const { return m_tables; }

private:
    uint32_t m_kind;
    const Variables* m_variables;
    CScrCollectedData* m_data;
    const CScrRecTableList* m_tables;
    std::vector<SUsed> m_used;
    std::map<int32_t, CStr> m_errors;
};

// A variable in a formula: computes the variable's statistic over the run when evaluated.
class CSymExpressionImpVar : public CSymExpressionImp {
public:
    CSymExpressionImpVar(uint32_t kind, const CScrRptSummaryVar& variable, CScrCollectedData* data,
                         const CScrRecTableList* tables)
        : m_kind(kind), m_variable(variable), m_data(data), m_tables(tables) {}
    // Never sets the error flag: problems go to the formula context's error list.
    double Evaluate(CSymExpressionContext& context, bool& error) const override;

private:
    double Compute(CSymExpressionContextScrFormula& context) const;

    uint32_t m_kind;
    const CScrRptSummaryVar& m_variable;
    CScrCollectedData* m_data;
    const CScrRecTableList* m_tables;
};

class CScrSummarySubRpt : public CScrRptItem {
public:
    // Limit index k: 0 lower of set 1, 1 lower of set 2, 2 upper of set 1, 3 upper of set 2.
    enum ELimit : uint8_t { kLow1 = 0, kLow2 = 1, kHigh1 = 2, kHigh2 = 3 };
    // The verdict codes of a result.
    enum EResult : int32_t {
        kNoLimits = 0,
        kPassed = 1,
        kSet1Violated = 2,
        kSet2Violated = 3,
        kNoValue = 4
    };
    static constexpr int16_t kDefaultDecimals = 9;
    // The value a line-fit statistic takes when too few points lie in the band.
    static constexpr double kNotComputed = 2.2250738585072014e-308;

    CScrSummarySubRpt(uint32_t kind, CScrRptSummary* owner, CScrRecTableList* tables);
    CScrSummarySubRpt& operator=(const CScrSummarySubRpt&) = delete;

    // A copy under copy names; raises this one's copy counter first.
    std::unique_ptr<CScrSummarySubRpt> Clone();

    uint8_t GetVersion() const override { return 2; }
    bool IsEditable() const override { return true; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetKind() const override { return kSummarySubReport; }
    CReportDataItemBase* AddToReport(CReportTypeData& section, CReportModel& model,
                                     CReportDataItemBase* last, const CScrRecTable& table,
                                     CScrCollTableData& data,
                                     const std::shared_ptr<CSampleLog>& log,
                                     const CStr& reportTitle) override;
    // The live result table; the sample log is not used.
    std::unique_ptr<CScrRptPageView> CreateView(QWidget* parent, QWidget* host, const QRect& rect,
                                                const CScrRecTable& table, CScrCollTableData& data,
                                                std::shared_ptr<CSampleLog> log) override;
    SScrRptStatusEntry GetStatus(const CScrRecTable& table, CScrCollTableData& data) override;
    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const override;
    // The sub-report's dialog over the recording-table list it was made with; true on OK. Cancel
    // leaves the sub-report as it was.
    bool Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) override;

    // The verdict of value x against the enabled limits into message; answers the code (0 to 3).
    int32_t EvaluateLimits(double x, CStr& message) const;
    // Appends the result row (label h) to the lists and answers its code (0 to 4).
    int32_t FormatResult(std::vector<CStr>& labels, std::vector<CStr>& values, double v,
                         const CStr& h) const;
    // The result table of a run: the formula, the result and the used variables that show their
    // values, or one error row.
    void FillResultTable(COptionTableBuilder& table, CScrCollectedData* data,
                         const CScrRecTableList* tables) const;
    // The result table below `last` for a run; answers the table. AddToReport and GetStatus,
    // which get one recorded table, use the list that holds it.
    CReportDataItemBase* AddResultTable(CReportTypeData& section, CReportModel& model,
                                        CReportDataItemBase* last, const CScrRecTableList* tables,
                                        CScrCollectedData* data) const;
    // The status entry of a run: passed, limit set 1 violated, limit set 2 violated or no result
    // (flags 1 to 4); an entry without flags when no limit is enabled.
    SScrRptStatusEntry GetVerdict(const CScrRecTableList* tables, CScrCollectedData* data) const;
    // Appends the problems of the formula (parse errors, unknown names, evaluation errors).
    void CheckFormula(CSymExpressionContextScrFormula& context, CStr& messages) const;

    const CSymExpressionContextScrFormula::Variables* GetVariables() const;
    CScrRptSummary* GetOwner() const { return m_owner; }
    void SetOwner(CScrRptSummary* owner) { m_owner = owner; }
    CScrRecTableList* GetRecTables() const { return m_tables; }

    uint32_t m_copyCounter = 0;
    CStr m_resultLabel;
    CStr m_units;
    int16_t m_decimals = kDefaultDecimals;
    CStr m_formula;
    std::array<uint16_t, 4> m_limitUsed{};
    std::array<CStr, 4> m_limitLabel;
    std::array<double, 4> m_limit{};

private:
    // Parses the formula over the variables of `context`: true when it does not parse, with
    // the parser's messages.
    bool ParseFormula(CSymExpression& expression, CSymExpressionContextScrFormula& context,
                      CStr& messages) const;

    // Only Clone copies, and it renames the copy.
    CScrSummarySubRpt(const CScrSummarySubRpt& source);

    CScrRptSummary* m_owner;
    CScrRecTableList* m_tables;
};
