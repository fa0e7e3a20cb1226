// The dialog that asks for the start date and the destination before the instrument log report or
// the audit trail is made. With an instrument configuration the date is remembered in the
// instrument's "LogStartDate" setting. Cancel puts the destination back as it was.
#pragma once

#include <cstdint>

#include "desktop/report/report_dest.h"
#include "desktop/ui/form_dialog.h"

class CInstConfigBase;
class CReportDestSubEditor;
class QDateEdit;

enum EReportLogControls : unsigned {
    kReportLogTemplate = 1267,
    kCtlReportLogDate = 1000,
    kMsgAuditTrailTitle = 3674,
};

void RegisterReportLogTemplate();

class CReportLogDlg : public CMessageFormDlg {
public:
    static constexpr int64_t kDefaultLookBack = 2678400;  // 31 days

    CReportLogDlg(QWidget* parent, unsigned templateId, CReportDest& dest,
                  CInstConfigBase* config = nullptr);
    // The same with the title taken from a text of the language table.
    CReportLogDlg(QWidget* parent, unsigned templateId, CReportDest& dest, CInstConfigBase* config,
                  unsigned titleId);

    // After OK: local midnight of the chosen day, seconds since 1970.
    int64_t GetStartTime() const { return m_startTime; }
    QDateEdit* DatePicker() const { return m_picker; }
    // The chosen day's text as "MM/dd/yyyy" into a start time; false for a day that is no date.
    static bool StartTimeFromText(const QString& text, int64_t& out);

protected:
    bool OnInitDialog() override;
    bool OnApply() override;
    bool CanCancel() override;

private:
    CReportDest& m_dest;
    CReportDest m_copy;
    CInstConfigBase* m_config;
    unsigned m_titleId = 0;
    CReportDestSubEditor* m_editor = nullptr;
    QDateEdit* m_picker = nullptr;
    int64_t m_startTime = 0;
};
