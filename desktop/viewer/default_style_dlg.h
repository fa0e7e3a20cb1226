// The dialog of the program-wide default report styles 1 to 9 and the curve defaults, which
// saves both default files beside the program; and the font dialog of one item's font.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <functional>

#include "desktop/report/report_item.h"

class QCheckBox;
class QComboBox;
class QFontDialog;
class QListWidget;
class QSpinBox;

enum EDefaultStyleIds : int {
    kDefaultStyleTemplate = 1057,
    kCtlStyleList = 1534,
    kCtlStyleSave = 1536,
    kCtlStyleModify = 1537,
    kCtlLineWidth = 1557,
    kCtlFillPattern = 1559,
    kCtlFrameWidth = 1561,
    kDefaultStyleClosed = 8,
    kMsgCurveOnlySaved = 2767,
    kMsgStylesOnlySaved = 2768,
    kMsgNothingSaved = 2769,
};

// The size in hundredths of an inch whose character height at `dpi` is `height` pixels (a
// negative height, as font requests give it).
int SizeFromFontHeight(int height, int dpi);
// The fill-pattern choices in the order the dialog lists them, and back.
int FillPatternIndex(int32_t pattern);
int32_t FillPatternOfIndex(int index);

class CRptDefStyleDialog : public QDialog {
public:
    explicit CRptDefStyleDialog(QWidget* parent);

    // Modify: the font choice for the selected style (a font dialog by default).
    void Modify();
    // Save: both files; the dialog closes only when both were written.
    void Save();
    // Close: changes not saved are dropped by reading the styles file again.
    void CloseDropping();

    QListWidget* List() const { return m_list; }
    QSpinBox* LineWidth() const { return m_lineWidth; }
    QSpinBox* FrameWidth() const { return m_frameWidth; }
    QComboBox* FillPattern() const { return m_pattern; }
    // The font and colour choice; false when cancelled.
    std::function<bool(QFont&, QColor&)> chooseFont;

private:
    QListWidget* m_list;
    QSpinBox* m_lineWidth;
    QSpinBox* m_frameWidth;
    QComboBox* m_pattern;
};

// The font of one report item: a font choice, or the item's default style (box 1533).
class CRptFontDialog : public QDialog {
public:
    static constexpr int kCtlUseDefault = 1533;
    CRptFontDialog(SReportFont& font, QWidget* parent);
    // OK: with the box checked the font follows its default style and keeps its own values;
    // otherwise it takes the chosen face, size and effects.
    void accept() override;
    QCheckBox* UseDefault() const { return m_useDefault; }
    QFontDialog* Chooser() const { return m_chooser; }

private:
    SReportFont& m_font;
    QCheckBox* m_useDefault;
    QFontDialog* m_chooser;
};

// Runs the font dialog of an item's font; true when closed with OK.
bool EditReportFont(SReportFont& font, QWidget* window);

// Runs the dialog modally; always true.
bool RunDefaultStyleDialog(QWidget* parent);
