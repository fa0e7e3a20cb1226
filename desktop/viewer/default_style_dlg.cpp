#include "desktop/viewer/default_style_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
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
    // The font chooser sits inside this dialog (a system's own dialog cannot); its own buttons
    // are ours.
    m_chooser->setWindowFlags(Qt::Widget);
    m_chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Its lists of faces, styles and sizes, in the order it makes them, and the sample it takes
    // its current font from (the line in its group box).
    const QList<QListView*> lists = m_chooser->findChildren<QListView*>();
    if (lists.size() == 3) {
        m_families = lists[0];
        m_styles = lists[1];
        m_sizes = lists[2];
    }
    for (QLineEdit* line : m_chooser->findChildren<QLineEdit*>())
        if (qobject_cast<QGroupBox*>(line->parentWidget())) m_sample = line;
    if (m_families && m_styles && m_sample && m_families->selectionModel() &&
        m_styles->selectionModel()) {
        // After the chooser's own handling of the same change.
        connect(m_families->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { OnFamilyShown(); });
        connect(m_styles->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { OnStyleChosen(); });
        connect(m_chooser, &QFontDialog::currentFontChanged, this, [this] { DrawSample(); });
    } else {
        m_families = m_styles = m_sizes = nullptr;
        m_sample = nullptr;
    }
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
    const QFont installed = InstalledFont(inPoints);
    // The chooser fills its lists anew, more than once: what it picks meanwhile is not chosen.
    m_showing = true;
    m_chooser->setCurrentFont(installed);
    m_showing = false;
    m_family.clear();
    m_bold = installed.bold();
    m_italic = installed.italic();
    // It lists only the styles the face has files of: one it lacks is chosen here.
    OnFamilyShown();
    m_shown = m_chooser->currentFont();
}

void CFontColorDialog::OfferDrawnStyles() {
    m_drawn.clear();
    auto* model = m_styles ? qobject_cast<QStringListModel*>(m_styles->model()) : nullptr;
    if (!model || !m_families) return;
    const QString family = m_families->currentIndex().data().toString();
    const QStringList own = QFontDatabase::styles(family);
    if (own.isEmpty()) return;
    bool has[2][2] = {};
    for (const QString& style : own)
        has[QFontDatabase::weight(family, style) >= QFont::Bold][IsSlanted(family, style)] = true;
    // Named as the system names them where a face has them all. A face has a regular style
    // (there is nothing to take one from where it has not).
    const SDrawnStyle shapes[] = {
        {QStringLiteral("Bold"), true, false},
        {QStringLiteral("Italic"), false, true},
        {QStringLiteral("Bold Italic"), true, true},
    };
    for (const SDrawnStyle& shape : shapes) {
        if (has[shape.bold][shape.italic] || model->stringList().contains(shape.name)) continue;
        const int row = model->rowCount();
        model->insertRows(row, 1);
        model->setData(model->index(row, 0), shape.name);
        m_drawn.push_back(shape);
    }
}

void CFontColorDialog::DrawSample() {
    if (!m_sample || !m_styles) return;
    const QString style = m_styles->currentIndex().data().toString();
    for (const SDrawnStyle& drawn : m_drawn) {
        if (drawn.name != style) continue;
        // The face's own style nearest it, which the chooser drew, slanted or thickened: named
        // by no style, the system draws the weight and slant asked.
        QFont font = m_sample->font();
        font.setStyleName(QString());
        font.setWeight(drawn.bold ? QFont::Bold : QFont::Normal);
        font.setItalic(drawn.italic);
        if (font != m_sample->font()) m_sample->setFont(font);
        return;
    }
}

void CFontColorDialog::ChooseStyle(bool bold, bool italic) {
    if (!m_styles || !m_families || !m_styles->model()) return;
    const QString family = m_families->currentIndex().data().toString();
    // The weight and slant of a listed style: its own, or the drawn one's.
    auto shape = [this, &family](const QString& style, bool& b, bool& i) {
        for (const SDrawnStyle& drawn : m_drawn)
            if (drawn.name == style) {
                b = drawn.bold;
                i = drawn.italic;
                return true;
            }
        if (!QFontDatabase::styles(family).contains(style)) return false;
        b = QFontDatabase::weight(family, style) >= QFont::Bold;
        i = IsSlanted(family, style);
        return true;
    };
    bool b = false, i = false;
    if (shape(m_styles->currentIndex().data().toString(), b, i) && b == bold && i == italic) return;
    // The face's own before a drawn one, the shortest name among equals ("Book" rather than
    // "Condensed"), a regular weight rather than a light one.
    const QAbstractItemModel* model = m_styles->model();
    int best = -1, bestRank = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString style = model->index(row, 0).data().toString();
        if (!shape(style, b, i) || b != bold || i != italic) continue;
        const bool own = QFontDatabase::styles(family).contains(style);
        const bool light = own && QFontDatabase::weight(family, style) < QFont::Normal;
        const int rank = (own ? 0 : 10000) + (light ? 1000 : 0) + static_cast<int>(style.size());
        if (best < 0 || rank < bestRank) {
            best = row;
            bestRank = rank;
        }
    }
    if (best >= 0) m_styles->setCurrentIndex(model->index(best, 0));
}

void CFontColorDialog::OnFamilyShown() {
    if (!m_families || m_showing) return;
    const QString family = m_families->currentIndex().data().toString();
    OfferDrawnStyles();
    // The chooser keeps a style of the same name only (or its italic or oblique twin), and
    // takes its first style for one the new face lacks (a drawn style among them): the weight
    // and slant chosen stay. A font shown anew is shown in its own weight and slant.
    QString twin = m_styleName;
    if (twin.contains(QLatin1String("Italic")))
        twin.replace(QLatin1String("Italic"), QLatin1String("Oblique"));
    else
        twin.replace(QLatin1String("Oblique"), QLatin1String("Italic"));
    const QStringList own = QFontDatabase::styles(family);
    const bool fellBack = m_styles && m_styles->currentIndex().row() == 0 &&
                          !own.contains(m_styleName) && !own.contains(twin);
    const bool keep = m_family.isEmpty() || fellBack;
    m_family = family;
    if (keep) ChooseStyle(m_bold, m_italic);
    OnStyleChosen();
}

void CFontColorDialog::OnStyleChosen() {
    if (!m_families || !m_styles || m_showing) return;
    // While the chooser lists another face's styles it picks one of its own: only the user's
    // choice (or ours) on the face shown is the weight and slant to keep.
    if (m_families->currentIndex().data().toString() != m_family) {
        m_drawn.clear();
        return;
    }
    const QString family = m_family;
    const QString style = m_styles->currentIndex().data().toString();
    bool found = false;
    for (const SDrawnStyle& drawn : m_drawn)
        if (drawn.name == style) {
            m_bold = drawn.bold;
            m_italic = drawn.italic;
            found = true;
        }
    if (!found && QFontDatabase::styles(family).contains(style)) {
        m_bold = QFontDatabase::weight(family, style) >= QFont::Bold;
        m_italic = IsSlanted(family, style);
    }
    m_styleName = style;
    // The font database knows no sizes of a style the face has no file of: the chooser's size
    // list takes those of the face's own style the drawn one is made from, on the size shown.
    auto* sizes = m_sizes ? qobject_cast<QStringListModel*>(m_sizes->model()) : nullptr;
    if (found && sizes && sizes->rowCount() == 0 && m_sample) {
        const QString own = QFontDatabase::font(family, style, 12).styleName();
        QStringList listed;
        for (int points : QFontDatabase::pointSizes(family, own)) listed << QString::number(points);
        sizes->setStringList(listed);
        const int shown =
            static_cast<int>(listed.indexOf(QString::number(m_sample->font().pointSize())));
        if (shown >= 0) m_sizes->setCurrentIndex(sizes->index(shown, 0));
    }
    DrawSample();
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
