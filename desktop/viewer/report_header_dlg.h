// The header dialog: whether the title shows and its text and font, whether the logo shows and
// its file, height and width in inches.
#pragma once

#include <QDialog>
#include <functional>

#include "desktop/report/report_item.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

class CRSHeaderDialog : public QDialog {
public:
    enum EIds {
        kTemplate = 1060,
        kCtlShowTitle = 1546,
        kCtlShowLogo = 1547,
        kCtlTitle = 1548,
        kCtlTitleFont = 1549,
        kCtlLogoBrowse = 1550,
        kCtlLogoHeight = 1551,
        kCtlLogoWidth = 1545,
        kCtlLogoFile = 1556,
    };
    CRSHeaderDialog(SReportFont& titleFont, QWidget* parent);

    // The values, set before the dialog runs and read after OK.
    bool showTitle = true;
    bool showLogo = true;
    QString title;
    QString logoFile;
    double logoHeight = 0.25;  // inches
    double logoWidth = 2.0;    // inches

    // Shows the values in the controls; OK takes them back.
    void Load();
    void accept() override;
    QCheckBox* ShowTitleBox() const { return m_showTitle; }
    QCheckBox* ShowLogoBox() const { return m_showLogo; }
    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* LogoFileEdit() const { return m_logoFile; }
    QDoubleSpinBox* LogoHeightEdit() const { return m_height; }
    QDoubleSpinBox* LogoWidthEdit() const { return m_width; }
    // The metafile chooser of the logo button (a file dialog unless replaced).
    std::function<QString()> chooseLogo;

private:
    void EnableControls();

    SReportFont& m_font;
    QCheckBox* m_showTitle;
    QCheckBox* m_showLogo;
    QLineEdit* m_title;
    QPushButton* m_fontButton;
    QLineEdit* m_logoFile;
    QPushButton* m_browse;
    QDoubleSpinBox* m_height;
    QDoubleSpinBox* m_width;
};
