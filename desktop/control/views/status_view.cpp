#include "desktop/control/views/status_view.h"

#include "desktop/control/views/content_size.h"

CStatusView::CStatusView(CStatusSource* source, QWidget* parent, QColor text, QColor background)
    : CGasAdsStatusView(parent, 1, text, background), CStatusSnk(source) {
    // Its seven headings whole: the width the status window opens at.
    SetContentSize(GetWnd(), QSize(130 * StatusCharWidth(), GetPreferredHeight()));
    Connect();
}

CStatusView::~CStatusView() {
    Disconnect();
}

int32_t CStatusView::PhaseOfStage(uint32_t stage) {
    switch (stage) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 5;
        default:
            return 0;
    }
}

void CStatusView::OnSampleInfo(const CStr& name, const CStr& description, uint8_t relHidden) {
    (void)description;  // passed along but not shown
    m_SampleName = name;
    m_uRelHidden = relHidden;
    ShowTitle();
}

void CStatusView::OnPanelOperation(uint32_t operation, uint16_t prompt) {
    m_uPanelOperation = operation;
    m_fPanelPrompt = operation != 0 && prompt != 0;
    ShowTitle();
    ShowMessage();
}

void CStatusView::ShowTitle() {
    // The desktop's own run is told by its named sample.
    if (m_uPanelOperation != 0 && m_SampleName.IsEmpty())
        SetTitle(0, CStatusSource::PanelOperationName(m_uPanelOperation));
    else
        SetTitle(0, m_SampleName);
}

void CStatusView::ShowMessage() {
    // Analyses (3404) and quick starts (3405) report their own status messages.
    const bool analysis = m_uPanelOperation == 3404 || m_uPanelOperation == 3405;
    if (m_fPanelPrompt)
        SetMessage(0, CStr::CStrFromResource(kMsgPanelPrompt));
    else if (m_uPanelOperation != 0 && !analysis && m_SampleName.IsEmpty())
        SetMessage(0, CStr::CStrFromResource(kMsgPanelRunning));
    else
        SetMessage(0, m_StatusText);
}

void CStatusView::OnStage(uint32_t stage, uint32_t second, uint16_t percent) {
    SetStep(0, PhaseOfStage(stage), second != 0, percent);
}

void CStatusView::OnPointCount(bool shown, uint16_t point, uint16_t total) {
    SetPointCount(0, shown, point, total);
}

void CStatusView::OnPressure(bool shown, double value) {
    SetPressure(0, shown, value, -1);
}

void CStatusView::OnRelativePressure(bool shown, double value) {
    SetSecondPressure(0, shown && m_uRelHidden == 0, value, -1);
}

void CStatusView::OnQuantityAdsorbed(bool shown, double value) {
    SetQuantityAdsorbed(0, shown, value);
}

void CStatusView::OnPo(bool shown, double value) {
    SetPo(0, shown && m_uRelHidden == 0, value);
}

void CStatusView::OnElapsedTime(bool shown, uint16_t minutes) {
    SetElapsedTime(0, shown, minutes);
}

void CStatusView::OnStatusText(const CStr& text) {
    m_StatusText = text;
    ShowMessage();
}
