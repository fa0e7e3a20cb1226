// The analyzer's instrument log as a page of an analysis or service-test window: its newest
// entries with their times, read again whenever the page is refreshed.
#pragma once

#include "desktop/control/frames/wizard_frame.h"

class CInstLog;
class QListWidget;

class CInstLogPage : public CWizardPage {
public:
    CInstLogPage(CInstLog* log, QWidget* parent);
    void Refresh() override;

private:
    CInstLog* m_pLog;
    QListWidget* m_pList;
};
