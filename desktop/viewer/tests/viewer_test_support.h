// Shared fixtures of the viewer tests: the application object and a report type to offer.
#pragma once

#include <QApplication>

#include "desktop/report/report_type.h"

class CReportModel;
class CReportTypeData;

QApplication& ViewerTestApp();

// A report type of a given code and name; unavailable while its option flag is clear.
class CViewerTestReportType : public CReportType {
public:
    CViewerTestReportType(uint16_t code, const char16_t* name, unsigned requiredOption = 0)
        : CReportType(requiredOption), m_code(code), m_name(name) {}
    CStr GetClassName() const override { return CStr(u"CViewerTestReportType"); }
    CStr GetTitle() const override { return m_name; }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    CStr GetReportName() const override { return m_name; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset*) const override {
        return std::make_unique<CViewerTestReportType>(m_code, m_name.Text().c_str(),
                                                       GetRequiredOption());
    }
    bool DoPlotReport(GADList&, int) override { return true; }

private:
    uint16_t m_code;
    CStr m_name;
};

// A section with a header and one table of `columns` columns and `rows` values (row r of column
// c holds r + c / 2).
CReportTypeData* AddTableSection(CReportModel& model, const char16_t* name, int columns, int rows,
                                 const char16_t* tableTitle = u"Table");
