// The style dialogs of a report graph window: one curve's look, one axis, the legend and the
// title. Each fills its controls from the records, and writes back into them only on OK.
#pragma once

#include <QColor>
#include <QDialog>
#include <functional>

#include "desktop/report/report_graph.h"

class CRSGraphAxisView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

enum EGraphDialogIds : int {
    kCurveDlgTemplate = 1051,
    kAxisDlgTemplate = 1052,
    kLegendDlgTemplate = 1050,
    kTitleDlgTemplate = 1053,
    // Curve dialog.
    kCtlCurveTitle = 1509,
    kCtlGraphType = 1510,
    kCtlMarker = 1511,
    kCtlSmoothing = 1512,
    kCtlLabelAnchor = 1514,
    kCtlCurveColour = 1515,
    kCtlDefaultWidth = 1516,
    kCtlWidthLabel = 1517,
    kCtlWidth = 1518,
    kCtlSecondColour = 1519,
    kCtlDefaultFill = 1520,
    kCtlHatch = 1521,
    kCtlLineStyle = 1522,
    kCtlAnchorLabel = 1539,
    kCtlMarkerLabel = 1540,
    kCtlLineStyleLabel = 1541,
    kCtlHatchLabel = 1542,
    kCtlSmoothingLabel = 1543,
    // Axis and title dialogs.
    kCtlAxisTitle = 1513,
    kCtlMajorGrid = 1525,
    kCtlMinorGrid = 1526,
    kCtlReversed = 1527,
    kCtlAutoMax = 1528,
    kCtlMaximum = 1529,
    kCtlAutoMin = 1531,
    kCtlMinimum = 1532,
    kCtlScaleLinear = 1502,
    kCtlScaleLog = 1503,
    kCtlTitleFont = 1523,
    kCtlLabelFont = 1524,
    // Legend dialog: one radio button per position code from 1501 on.
    kCtlLegendPosition = 1501,
    kCtlLegendFont = 1530,
    kLegendPositions = 8,
};

// The hatch choices in the order the curve dialog lists them (-1 solid).
int HatchIndex(int32_t hatch);
int32_t HatchOfIndex(int index);

class CRSGraphCurveDlg : public QDialog {
public:
    CRSGraphCurveDlg(CRSGraphCurveData& curve, QWidget* parent);
    // Enables the controls that apply to the chosen graph type and width.
    void ApplyEnabling();
    // OK: a width of 1 to 9 is required; then everything goes into the curve.
    void accept() override;
    // The colour choice (a colour dialog unless replaced); false when cancelled.
    std::function<bool(QColor&)> chooseColour;

private:
    void ChooseColour(int32_t& colour);

    CRSGraphCurveData& m_curve;
    int32_t m_colour;
    int32_t m_secondColour;
    QLineEdit* m_title;
    QComboBox* m_type;
    QComboBox* m_marker;
    QComboBox* m_smoothing;
    QComboBox* m_anchor;
    QComboBox* m_lineStyle;
    QComboBox* m_hatch;
    QCheckBox* m_defaultFill;
    QCheckBox* m_defaultWidth;
    QLineEdit* m_width;
};

class CRSGraphAxisDlg : public QDialog {
public:
    // `view` gives the limits drawn now for an autoscaled end (may be null).
    CRSGraphAxisDlg(CRSGraphAxisData& axis, const CRSGraphAxisView* view, QWidget* parent);
    void ApplyEnabling();
    void accept() override;
    // The font choice for the title and label fonts (the report font dialog unless replaced).
    std::function<bool(SReportFont&)> chooseFont;

private:
    CRSGraphAxisData& m_axis;
    SReportFont m_titleFont;
    SReportFont m_labelFont;
    QLineEdit* m_title;
    QComboBox* m_major;
    QComboBox* m_minor;
    QCheckBox* m_autoMax;
    QCheckBox* m_autoMin;
    QCheckBox* m_reversed;
    QLineEdit* m_max;
    QLineEdit* m_min;
    QRadioButton* m_linear;
    QRadioButton* m_log;
};

class CRSGraphLegendDlg : public QDialog {
public:
    CRSGraphLegendDlg(CReportGraphData& graph, QWidget* parent);
    void accept() override;
    std::function<bool(SReportFont&)> chooseFont;

private:
    CReportGraphData& m_graph;
    SReportFont m_font;
    std::vector<QRadioButton*> m_positions;
};

class CRSGraphTitleDlg : public QDialog {
public:
    CRSGraphTitleDlg(CReportTextData& title, QWidget* parent);
    void accept() override;
    std::function<bool(SReportFont&)> chooseFont;

private:
    CReportTextData& m_titleItem;
    SReportFont m_font;
    QLineEdit* m_text;
};
