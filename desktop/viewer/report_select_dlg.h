// The modal choice of the report types a set of report options selects: a check list of the
// report types they offer, each tick selecting or deselecting its report type at once.
#pragma once

#include <QStringList>

#include "desktop/ui/form_dialog.h"

class CMMCheckListBoxField;
class CReportOptionsBase;

enum EReportSelectControls : unsigned {
    kReportSelectTemplate = 1198,
    kCtlReportSelectList = 1148,
};

void RegisterReportSelectTemplate();

class CReportSelectDlg : public CMMFormDialog {
public:
    // The longest name may widen the dialog by this much and no more.
    static constexpr int kMaxGrowth = 600;

    CReportSelectDlg(QWidget* parent, CReportOptionsBase& options);
    bool AttachFields() override;

    CMMCheckListBoxField* CheckList() const { return m_list; }
    const QStringList& Names() const { return m_names; }

    // How much the list and the dialog grow so that a name of `textWidth` pixels fits a list
    // from `listLeft` to `listRight`: 0 when it fits, at most kMaxGrowth.
    static int Growth(int listLeft, int listRight, int textWidth);

private:
    int OnCheckChanged(zEvent*);

    CReportOptionsBase& m_options;
    CMMCheckListBoxField* m_list = nullptr;
    QStringList m_names;
};

// Runs the dialog modally over the options; true when it was closed with OK. This is what the
// report options' selection editor calls.
bool EditReportSelection(CReportOptionsBase& options, QWidget* parent = nullptr);
