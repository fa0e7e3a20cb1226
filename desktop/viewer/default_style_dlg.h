// The dialog of the program-wide default report styles 1 to 9 and the curve defaults, which
// saves both default files beside the program; and the font dialog of one item's font.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <functional>
#include <vector>

#include "desktop/report/report_item.h"
#include "desktop/viewer/report_fonts.h"

class QCheckBox;
class QComboBox;
class QFontDialog;
class QLineEdit;
class QListView;
class QListWidget;
class QSpinBox;
class QVBoxLayout;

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
// The font as this system draws it: `wanted` with the installed family that stands in for its
// face, one that has its weight and slant when the stand-in has not.
QFont InstalledFont(const QFont& wanted);
// Takes into `style` what `chosen` changed of `shown` (the font a chooser showed): face, size
// and each effect; what was left as shown keeps the style's own value.
void ApplyChangedFont(SDefaultStyle& style, const QFont& shown, const QFont& chosen, int dpi);
// The fill-pattern choices in the order the dialog lists them, and back.
int FillPatternIndex(int32_t pattern);
int32_t FillPatternOfIndex(int index);

// A font and the colour it is drawn in: the font chooser with the colour list of a font dialog
// (control 1139), whose entries are the sixteen basic colours, and the colour given when it is
// none of them.
class CFontColorDialog : public QDialog {
public:
    static constexpr int kCtlColour = 1139;
    // Without `withColour` the dialog offers no colour (fonts that are drawn in the colour of
    // what they label).
    CFontColorDialog(const QFont& font, const QColor& colour, QWidget* parent,
                     bool withColour = true);
    QFontDialog* Chooser() const { return m_chooser; }
    // Shows `font` in the chooser (in points, as it lists sizes) and remembers what it shows.
    void ShowFont(const QFont& font);
    // Whether the user chose a font other than the one shown: a dialog left on its font (a
    // colour-only change) must not write back what the chooser made of it, which loses a face
    // it does not list and a size in pixels.
    bool FontChosen() const;
    // The font the chooser showed when the dialog opened.
    const QFont& Shown() const { return m_shown; }
    // The colour list; null without colour.
    QComboBox* Colour() const { return m_colour; }
    QColor ChosenColour() const;

protected:
    QVBoxLayout* Layout() const { return m_layout; }
    // Font and colour are chosen, or not, together.
    void SetChoiceEnabled(bool on);

private:
    // A style the face has no file of, listed all the same and drawn by slanting or thickening
    // the face's own: a face installed without an italic (DejaVu Sans of fonts-dejavu-core) can
    // still be made italic, as the report draws it.
    struct SDrawnStyle {
        QString name;
        bool bold, italic;
    };
    // Lists the bold, italic and bold italic styles the shown face lacks.
    void OfferDrawnStyles();
    // The sample (which is the chooser's current font) drawn in the drawn style chosen.
    void DrawSample();
    // Chooses the listed style nearest the weight and slant asked, where the one chosen has
    // another.
    void ChooseStyle(bool bold, bool italic);
    void OnFamilyShown();
    void OnStyleChosen();

    QVBoxLayout* m_layout;
    QFontDialog* m_chooser;
    QFont m_shown;
    QComboBox* m_colour = nullptr;
    QListView* m_families = nullptr;
    QListView* m_styles = nullptr;
    QListView* m_sizes = nullptr;
    QLineEdit* m_sample = nullptr;
    std::vector<SDrawnStyle> m_drawn;
    // The face whose styles are listed, and the style, weight and slant last chosen on it: a
    // face chosen after keeps them where it can.
    QString m_family;
    QString m_styleName;
    bool m_bold = false, m_italic = false;
    bool m_showing = false;
};

// The style flags once a colour was chosen: a colour other than the automatic colour (black) is
// drawn, so the automatic-colour bit goes; black keeps a font that had it automatic.
uint8_t FlagsForChosenColour(uint8_t flags, const QColor& chosen);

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
    // The font and colour choice; false when cancelled (the font dialog with its colour list by
    // default).
    std::function<bool(QFont&, QColor&)> chooseFont;

private:
    QListWidget* m_list;
    QSpinBox* m_lineWidth;
    QSpinBox* m_frameWidth;
    QComboBox* m_pattern;
};

// The font of one report item: a font and colour choice, or the item's default style (box 1533).
class CRptFontDialog : public CFontColorDialog {
public:
    static constexpr int kCtlUseDefault = 1533;
    CRptFontDialog(SReportFont& font, QWidget* parent, bool withColour = true);
    // OK: with the box checked the font follows its default style and keeps its own values;
    // otherwise it takes the chosen face, size, effects and colour.
    void accept() override;
    QCheckBox* UseDefault() const { return m_useDefault; }

private:
    SReportFont& m_font;
    SDefaultStyle m_opened;  // face, size and shape of the font as the dialog opened
    QCheckBox* m_useDefault;
};

// Runs the font dialog of an item's font; true when closed with OK. Without `withColour` the
// font's colour is not offered and stays as it is.
bool EditReportFont(SReportFont& font, QWidget* window, bool withColour = true);

// Runs the dialog modally; always true.
bool RunDefaultStyleDialog(QWidget* parent);
