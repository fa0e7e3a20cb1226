#include "desktop/viewer/default_style_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "desktop/core/log.h"
#include "desktop/viewer/report_fonts.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr int32_t kPatternOfIndex[] = {-1, 2, 4, 5, 3, 0, 1};
constexpr int kStyleRows = 9;

// The program's text of the number; the fallback only where the table lacks it.
QString StyleText(int id, const char* fallback) {
    const CStr t = CStr::CStrFromResource(static_cast<unsigned>(id));
    return t.IsEmpty() ? QString::fromUtf8(fallback) : t.ToQString();
}

// Whether the family's style is slanted: italic or oblique (the font database calls only the
// former italic, and a face such as DejaVu Sans has only the latter).
bool IsSlanted(const QString& family, const QString& style) {
    return QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
}

bool FamilyHasStyle(const QString& family, bool bold, bool italic) {
    if (family.isEmpty()) return false;
    if (!bold && !italic) return true;
    for (const QString& style : QFontDatabase::styles(family))
        if ((!bold || QFontDatabase::weight(family, style) >= QFont::Bold) &&
            (!italic || IsSlanted(family, style)))
            return true;
    return false;
}

// The style of the family that has the font's slant and comes nearest its weight: the one the
// system matches for it where it lists that one, else the one of the nearest weight (the
// shortest name among equals: "Book" rather than "Condensed").
QString MatchingStyle(const QString& family, const QFont& font) {
    const QStringList styles = QFontDatabase::styles(family);
    QFont asked(family);
    asked.setWeight(font.weight());
    asked.setItalic(font.italic());
    QString matched = QFontInfo(asked).styleName();
    if (styles.contains(matched) && IsSlanted(family, matched) == font.italic() &&
        (QFontDatabase::weight(family, matched) >= QFont::Bold) == font.bold())
        return matched;
    QString best;
    int bestDistance = 0;
    for (const QString& style : styles) {
        if (IsSlanted(family, style) != font.italic()) continue;
        const int distance = std::abs(QFontDatabase::weight(family, style) - font.weight());
        if (best.isEmpty() || distance < bestDistance ||
            (distance == bestDistance && style.size() < best.size())) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}

int FontPixels(const QFont& font, int dpi) {
    return font.pixelSize() > 0 ? font.pixelSize()
                                : static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
}

}  // namespace

QFont InstalledFont(const QFont& wanted) {
    // The family the system draws the font with: a face it does not have is drawn with the
    // nearest one it has, which the font chooser lists (it would list no style of a face it
    // does not know, and open on its first family, without bold).
    QString family = QFontInfo(wanted).family();
    if (!FamilyHasStyle(family, wanted.bold(), wanted.italic())) {
        const QString general =
            QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        if (FamilyHasStyle(general, wanted.bold(), wanted.italic())) family = general;
    }
    QFont f = wanted;
    if (family.isEmpty()) return f;
    f.setFamilies({family});
    // Named by the face's own style, the one the system draws the font with: a chooser given a
    // weight and slant alone looks for a style called "Normal" or "Regular", and a face whose
    // upright style has another name ("Book") would open on its first style, oblique, and
    // show an upright font as slanted.
    const QString style = MatchingStyle(family, f);
    if (!style.isEmpty()) f.setStyleName(style);
    return f;
}

void ApplyChangedFont(SDefaultStyle& style, const QFont& shown, const QFont& chosen, int dpi) {
    if (chosen.family() != shown.family()) style.face = CStr::FromQString(chosen.family());
    const int pixels = FontPixels(chosen, dpi);
    if (pixels != FontPixels(shown, dpi)) style.size = SizeFromFontHeight(-pixels, dpi);
    const std::pair<bool (QFont::*)() const, uint8_t> effects[] = {
        {&QFont::bold, SReportFont::kBold},
        {&QFont::italic, SReportFont::kItalic},
        {&QFont::underline, SReportFont::kUnderline},
        {&QFont::strikeOut, SReportFont::kStrikeOut},
    };
    for (const auto& [has, bit] : effects) {
        const bool now = (chosen.*has)();
        if (now == (shown.*has)()) continue;
        style.styleFlags =
            static_cast<uint8_t>(now ? style.styleFlags | bit : style.styleFlags & ~bit);
    }
}

int SizeFromFontHeight(int height, int dpi) {
    if (dpi <= 0) return 0;
    int n = (height * 100) / dpi;
    while ((dpi * n) / 100 > height) --n;
    while ((dpi * n) / 100 < height) ++n;
    return -n;
}

int FillPatternIndex(int32_t pattern) {
    for (int i = 0; i < 7; ++i)
        if (kPatternOfIndex[i] == pattern) return i;
    return 0;
}

int32_t FillPatternOfIndex(int index) {
    return index >= 0 && index < 7 ? kPatternOfIndex[index] : -1;
}

CRptDefStyleDialog::CRptDefStyleDialog(QWidget* parent)
    : QDialog(parent),
      m_list(new QListWidget(this)),
      m_lineWidth(new QSpinBox(this)),
      m_frameWidth(new QSpinBox(this)),
      m_pattern(new QComboBox(this)) {
    setWindowTitle(StyleText(2779, "Default styles"));
    auto* grid = new QGridLayout(this);
    SetControlId(m_list, kCtlStyleList);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < kStyleRows; ++i) m_list->addItem(StyleText(2770 + i, "Style"));
    m_list->setCurrentRow(0);
    grid->addWidget(m_list, 0, 0, 4, 2);
    auto* modify = new QPushButton(QStringLiteral("Modify..."), this);
    SetControlId(modify, kCtlStyleModify);
    grid->addWidget(modify, 0, 2);
    connect(modify, &QPushButton::clicked, this, [this] { Modify(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Modify(); });

    const SCurveDefaults curve = GetCurveDefaults();
    for (QSpinBox* box : {m_lineWidth, m_frameWidth}) box->setRange(1, 9);
    SetControlId(m_lineWidth, kCtlLineWidth);
    SetControlId(m_frameWidth, kCtlFrameWidth);
    SetControlId(m_pattern, kCtlFillPattern);
    m_lineWidth->setValue(curve.lineWidth);
    m_frameWidth->setValue(curve.frameLineWidth);
    for (int i = 0; i < 7; ++i) m_pattern->addItem(StyleText(2881 + i, "Pattern"));
    m_pattern->setCurrentIndex(FillPatternIndex(curve.fillPattern));
    const std::pair<const char*, QWidget*> boxes[] = {
        {"Line width:", m_lineWidth}, {"Fill pattern:", m_pattern}, {"Frame width:", m_frameWidth}};
    int row = 4;
    for (const auto& [caption, box] : boxes) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row++, 1);
    }

    auto* save = new QPushButton(QStringLiteral("Save"), this);
    SetControlId(save, kCtlStyleSave);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    SetControlId(close, kDefaultStyleClosed);
    grid->addWidget(save, 7, 1);
    grid->addWidget(close, 7, 2);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseDropping(); });
}

void CRptDefStyleDialog::Modify() {
    const int row = m_list->currentRow();
    if (row < 0) return;
    const int slot = row + 1;
    SDefaultStyle style = GetDefaultStyle(slot);
    SReportFont asFont = GetDefaultFontStyle(slot);
    const int dpi = logicalDpiY();
    QFont font = ToQFont(asFont, dpi);
    // The colour the style is drawn in now: black while it is automatic.
    QColor colour = ReportFontColor(asFont);
    bool ok = false;
    bool fontChosen = true;
    QFont shown = font;
    if (chooseFont) {
        ok = chooseFont(font, colour);
    } else {
        CFontColorDialog dialog(font, colour, this);
        ok = dialog.exec() == QDialog::Accepted;
        if (ok) {
            fontChosen = dialog.FontChosen();
            shown = dialog.Shown();
            font = dialog.Chooser()->currentFont();
            colour = dialog.ChosenColour();
        }
    }
    if (!ok || !colour.isValid()) return;
    style.red = static_cast<uint8_t>(colour.red());
    style.green = static_cast<uint8_t>(colour.green());
    style.blue = static_cast<uint8_t>(colour.blue());
    style.styleFlags = FlagsForChosenColour(style.styleFlags, colour);
    // What was changed is taken; the face, size and effects left as shown stay the style's own
    // (a face this system lacks is shown as the installed face that stands in for it).
    if (fontChosen) ApplyChangedFont(style, shown, font, dpi);
    SetDefaultStyle(slot, style);
}

void CRptDefStyleDialog::Save() {
    const bool styles = SaveDefaultFontStyles();
    SCurveDefaults curve;
    curve.lineWidth = static_cast<uint16_t>(m_lineWidth->value());
    curve.fillPattern = FillPatternOfIndex(m_pattern->currentIndex());
    curve.frameLineWidth = static_cast<uint16_t>(m_frameWidth->value());
    SetCurveDefaults(curve);
    const bool curves = SaveCurveDefaults();
    if (styles && curves) {
        done(kDefaultStyleClosed);
        return;
    }
    CLogMessage().ShowWarningId(styles   ? kMsgStylesOnlySaved
                                : curves ? kMsgCurveOnlySaved
                                         : kMsgNothingSaved,
                                this);
}

void CRptDefStyleDialog::CloseDropping() {
    LoadDefaultFontStyles();
    done(kDefaultStyleClosed);
}

bool RunDefaultStyleDialog(QWidget* parent) {
    CRptDefStyleDialog dlg(parent);
    dlg.exec();
    return true;
}

// ---- CFontColorDialog

namespace {

// The colour list of the font dialog.
const std::pair<const char*, QRgb> kBasicColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

QIcon Swatch(const QColor& colour) {
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

}  // namespace

CFontColorDialog::CFontColorDialog(const QFont& font, const QColor& colour, QWidget* parent,
                                   bool withColour)
    : QDialog(parent), m_layout(new QVBoxLayout(this)), m_chooser(new QFontDialog(this)) {
    // The font chooser sits inside this dialog; its own buttons are ours.
    m_chooser->setWindowFlags(Qt::Widget);
    m_chooser->setOptions(QFontDialog::NoButtons);
    ShowFont(font);
    m_layout->addWidget(m_chooser);
    if (withColour) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("&Colour:"), this);
        m_colour = new QComboBox(this);
        SetControlId(m_colour, kCtlColour);
        label->setBuddy(m_colour);
        for (const auto& [name, rgb] : kBasicColours) {
            m_colour->addItem(Swatch(QColor(rgb)), QString::fromUtf8(name), QColor(rgb));
        }
        const QColor given = colour.isValid() ? colour.toRgb() : QColor(Qt::black);
        int current = m_colour->findData(given);
        if (current < 0) {
            m_colour->addItem(Swatch(given), QStringLiteral("Custom"), given);
            current = m_colour->count() - 1;
        }
        m_colour->setCurrentIndex(current);
        row->addWidget(label);
        row->addWidget(m_colour, 1);
        m_layout->addLayout(row);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_layout->addWidget(box);
    // Through the virtual functions: a derived dialog's OK takes its own values.
    connect(box, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(box, &QDialogButtonBox::rejected, this, [this] { reject(); });
}

void CFontColorDialog::ShowFont(const QFont& font) {
    QFont inPoints = font;
    if (font.pixelSize() > 0) {
        const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
        inPoints.setPointSizeF(font.pixelSize() * 72.0 / dpi);
    }
    m_chooser->setCurrentFont(InstalledFont(inPoints));
    m_shown = m_chooser->currentFont();
}

bool CFontColorDialog::FontChosen() const {
    return m_chooser->currentFont() != m_shown;
}

QColor CFontColorDialog::ChosenColour() const {
    return m_colour ? m_colour->currentData().value<QColor>() : QColor();
}

void CFontColorDialog::SetChoiceEnabled(bool on) {
    m_chooser->setEnabled(on);
    if (m_colour) m_colour->setEnabled(on);
}

uint8_t FlagsForChosenColour(uint8_t flags, const QColor& chosen) {
    const bool automatic =
        (flags & SReportFont::kAutoColor) != 0 && chosen.toRgb() == QColor(Qt::black);
    return automatic ? flags : static_cast<uint8_t>(flags & ~SReportFont::kAutoColor);
}

// ---- CRptFontDialog

CRptFontDialog::CRptFontDialog(SReportFont& font, QWidget* parent, bool withColour)
    : CFontColorDialog(ToQFont(font, parent ? parent->logicalDpiY() : 96), ReportFontColor(font),
                       parent, withColour),
      m_font(font),
      m_opened(ResolveReportFont(font)),
      m_useDefault(new QCheckBox(QStringLiteral("Use the default style"), this)) {
    // The font as the dialog's own device shows it.
    ShowFont(ToQFont(font, logicalDpiY()));
    SetControlId(m_useDefault, kCtlUseDefault);
    Layout()->insertWidget(Layout()->count() - 1, m_useDefault);  // above the buttons
    m_useDefault->setChecked(font.m_usesDefaultStyle);
    SetChoiceEnabled(!font.m_usesDefaultStyle);
    connect(m_useDefault, &QCheckBox::toggled, this, [this](bool on) {
        m_font.m_usesDefaultStyle = on;
        SetChoiceEnabled(!on);
    });
}

void CRptFontDialog::accept() {
    if (m_useDefault->isChecked()) {
        m_font.m_usesDefaultStyle = true;
        QDialog::accept();
        return;
    }
    m_font.m_usesDefaultStyle = false;
    constexpr uint8_t kShape = SReportFont::kBold | SReportFont::kItalic | SReportFont::kUnderline |
                               SReportFont::kStrikeOut;
    // The font shown when the dialog opened (its style's, when it followed one), with what was
    // changed in the chooser.
    SDefaultStyle taken = m_opened;
    if (FontChosen()) ApplyChangedFont(taken, Shown(), Chooser()->currentFont(), logicalDpiY());
    m_font.m_faceName = taken.face;
    m_font.m_size = taken.size;
    uint8_t flags =
        static_cast<uint8_t>((m_font.m_styleBits & ~kShape) | (taken.styleFlags & kShape));
    if (Colour()) {
        const QColor colour = ChosenColour();
        flags = FlagsForChosenColour(flags, colour);
        m_font.m_red = static_cast<uint8_t>(colour.red());
        m_font.m_green = static_cast<uint8_t>(colour.green());
        m_font.m_blue = static_cast<uint8_t>(colour.blue());
    }
    m_font.m_styleBits = flags;
    QDialog::accept();
}

bool EditReportFont(SReportFont& font, QWidget* window, bool withColour) {
    SReportFont edited = font;
    CRptFontDialog dlg(edited, window, withColour);
    if (dlg.exec() != QDialog::Accepted) return false;
    if (edited.m_usesDefaultStyle) {
        // A font that follows its default style carries that style's colour.
        const SDefaultStyle style = GetDefaultStyle(edited.m_defaultStyleSlot);
        edited.m_red = style.red;
        edited.m_green = style.green;
        edited.m_blue = style.blue;
    }
    font = edited;
    return true;
}
