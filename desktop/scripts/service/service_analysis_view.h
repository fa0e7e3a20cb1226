// The page of a running service test: the reports of the file's report options shown live while
// the run records, in one or two panes (the upper and the lower) that the user splits by
// dragging the gap between them. A picker chooses the report, one picker per pane its page.
#pragma once

#include <QPoint>
#include <QSize>
#include <memory>
#include <vector>

#include "desktop/control/frames/wizard_frame.h"
#include "desktop/ui/views.h"

class CProfileFile;
class CScrRptView;
class CScrSample;
class CServiceTestAnalysisState;
class CServiceTestDocument;
class QComboBox;
class QFrame;
class QLabel;

// Holds the two report views of the page and passes every size change to both.
class CScrResultBody : public CMMDrawView {
public:
    explicit CScrResultBody(QWidget* parent);
    ~CScrResultBody() override;
    CScrResultBody(const CScrResultBody&) = delete;
    CScrResultBody& operator=(const CScrResultBody&) = delete;

    void Draw(CDC& dc) override { (void)dc; }
    // Where the report views are made.
    QWidget* Window() const { return m_wnd.data(); }
    CScrRptView* Upper() const { return m_upper.get(); }
    CScrRptView* Lower() const { return m_lower.get(); }
    void SetUpper(std::unique_ptr<CScrRptView> view);
    void SetLower(std::unique_ptr<CScrRptView> view);
    // Closes the pages of both views and deletes them.
    void CloseViews();
    void OnSized(int type, int width, int height);

private:
    std::unique_ptr<CScrRptView> m_upper;
    std::unique_ptr<CScrRptView> m_lower;
};

class CServiceTestAnalysisStateView : public CWizardPage {
public:
    enum EControl : int {
        kReports = 2251,
        kUpperPicker = 2253,
        kUpperLabel = 2254,
        kLowerPicker = 2255,
        kLowerLabel = 2256,
        kUpperFrame = 2257,
        kLowerFrame = 2258,
    };
    static constexpr unsigned kMsgUpperLabel = 2254;
    static constexpr unsigned kMsgLowerLabel = 2256;

    CServiceTestAnalysisStateView(CServiceTestAnalysisState& state, QWidget* parent);
    ~CServiceTestAnalysisStateView() override;
    CServiceTestAnalysisStateView(const CServiceTestAnalysisStateView&) = delete;
    CServiceTestAnalysisStateView& operator=(const CServiceTestAnalysisStateView&) = delete;

    // Builds the panes for the report chosen in the report picker.
    void BuildPanes();
    // Closes both report views and lets go of the file.
    void CloseReportViews();
    // Takes the file of the state's port 0 anew (after the samples were reopened).
    void Reload(CServiceTestAnalysisState& state);
    // Lays the page out for a client area of this size.
    void LayOut(int width, int height);

    CScrResultBody* Body() const { return m_body.get(); }
    QComboBox* ReportPicker() const { return m_reports; }
    QComboBox* UpperPicker() const { return m_upperPicker; }
    QComboBox* LowerPicker() const { return m_lowerPicker; }
    QLabel* UpperLabel() const { return m_upperLabel; }
    QLabel* LowerLabel() const { return m_lowerLabel; }
    QFrame* UpperFrame() const { return m_upperFrame; }
    QFrame* LowerFrame() const { return m_lowerFrame; }
    int GetPaneCount() const { return m_panes; }
    double GetBodyPos() const { return m_bodyPos; }
    int GetKeptHeight() const { return m_keptHeight; }
    const std::vector<uint16_t>& ReportIndexes() const { return m_indexes; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CScrSample* Sample() const;
    void FillReportPicker();
    // The pane's picker changed: its view shows that page in the pane's frame.
    void ApplyChoice(int pane);
    void ShowPicker(QComboBox* picker, QLabel* label, bool on);
    bool OnSplitter(int y) const;
    void TellViewsTheSize();

    std::shared_ptr<CServiceTestDocument> m_doc;
    CProfileFile* m_profile = nullptr;
    std::unique_ptr<CScrResultBody> m_body;
    QComboBox* m_reports;
    QComboBox* m_upperPicker;
    QComboBox* m_lowerPicker;
    QLabel* m_upperLabel;
    QLabel* m_lowerLabel;
    QFrame* m_upperFrame;
    QFrame* m_lowerFrame;
    std::vector<uint16_t> m_indexes;
    int m_panes = 0;
    double m_bodyPos = 0.5;
    int m_keptHeight = 0;
    bool m_hovering = false;
    bool m_dragging = false;
    QPoint m_pressPoint;
    QSize m_pressSize;
    bool m_building = false;
};
