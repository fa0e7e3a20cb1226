/*
 * Builds the four dialogs that edit a report graph's curve, axis, legend and title. Each
 * constructor first has its controls made from a template registered here, then finds them by id,
 * loads them from the record and connects the signals. While a dialog is open, choices stay in the
 * widgets and in member copies of colours and fonts. The record is written only in accept(), after
 * the input checks where there are any, so Cancel leaves it as it was. The callbacks chooseColour
 * and chooseFont, when set, take the place of the colour and font dialogs.
 */
#include "desktop/viewer/graph_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "desktop/viewer/default_style_dlg.h"
#include "desktop/viewer/graph_axis_view.h"
#include "desktop/viewer/graph_views.h"
#include "desktop/viewer/report_fonts.h"
#include "platform/desktop/dialog_template.h"

namespace {

// All four templates use these two ids, and BuildGraphDialog connects the buttons by them, so a
// new template must have both.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
// Hatch styles in the order of the curve dialog's list.
constexpr int32_t kHatchOrder[7] = {-1, 2, 4, 5, 3, 0, 1};

// The work sits in the initialiser of a local static, so the first call registers the templates
// and later calls do nothing. BuildGraphDialog calls this before its lookup, so no start-up code
// has to.
void RegisterGraphDialogTemplates() {
    static const bool registered = [] {
        using K = ECtlKind;
        // Each control a constructor looks up must be listed with a kind that yields the widget
        // class asked for there, such as Combo for QComboBox. Combos carry no texts here because
        // FillCombo adds them.
        RegisterDialogTemplate({kCurveDlgTemplate,
                                0,
                                "Curve style",
                                {{0, K::Static, 0, "Title:", 0, 0},
                                 {kCtlCurveTitle, K::Edit, 0, "", 0, 1, 3},
                                 {0, K::Static, 0, "Graph type:", 1, 0},
                                 {kCtlGraphType, K::Combo, 0, "", 1, 1},
                                 {kCtlMarkerLabel, K::Static, 0, "Marker:", 1, 2},
                                 {kCtlMarker, K::Combo, 0, "", 1, 3},
                                 {kCtlSmoothingLabel, K::Static, 0, "Smoothing:", 2, 0},
                                 {kCtlSmoothing, K::Combo, 0, "", 2, 1},
                                 {kCtlAnchorLabel, K::Static, 0, "Labels:", 2, 2},
                                 {kCtlLabelAnchor, K::Combo, 0, "", 2, 3},
                                 {kCtlCurveColour, K::Button, 0, "Colour...", 3, 0},
                                 {kCtlLineStyleLabel, K::Static, 0, "Line style:", 3, 2},
                                 {kCtlLineStyle, K::Combo, 0, "", 3, 3},
                                 {kCtlDefaultWidth, K::Check, 0, "Default width", 4, 0},
                                 {kCtlWidthLabel, K::Static, 0, "Width:", 4, 2},
                                 {kCtlWidth, K::Edit, 0, "", 4, 3},
                                 {kCtlDefaultFill, K::Check, 0, "Default fill", 5, 0},
                                 {kCtlSecondColour, K::Button, 0, "Fill colour...", 5, 1},
                                 {kCtlHatchLabel, K::Static, 0, "Fill:", 5, 2},
                                 {kCtlHatch, K::Combo, 0, "", 5, 3},
                                 {kIdOk, K::DefButton, 0, "OK", 6, 2},
                                 {kIdCancel, K::Button, 0, "Cancel", 6, 3}}});
        RegisterDialogTemplate({kAxisDlgTemplate,
                                0,
                                "Axis",
                                {{0, K::Static, 0, "Title:", 0, 0},
                                 {kCtlAxisTitle, K::Edit, 0, "", 0, 1, 3},
                                 {0, K::Static, 0, "Major grid:", 1, 0},
                                 {kCtlMajorGrid, K::Combo, 0, "", 1, 1},
                                 {0, K::Static, 0, "Minor grid:", 1, 2},
                                 {kCtlMinorGrid, K::Combo, 0, "", 1, 3},
                                 {kCtlAutoMax, K::Check, 0, "Automatic maximum", 2, 0},
                                 {kCtlMaximum, K::Edit, 0, "", 2, 1},
                                 {kCtlAutoMin, K::Check, 0, "Automatic minimum", 3, 0},
                                 {kCtlMinimum, K::Edit, 0, "", 3, 1},
                                 {kCtlReversed, K::Check, 0, "Reversed", 4, 0},
                                 {kCtlScaleLinear, K::Radio, 0, "Linear", 4, 1},
                                 {kCtlScaleLog, K::Radio, 0, "Logarithmic", 4, 2},
                                 {kCtlTitleFont, K::Button, 0, "Title font...", 5, 0},
                                 {kCtlLabelFont, K::Button, 0, "Label font...", 5, 1},
                                 {kIdOk, K::DefButton, 0, "OK", 6, 2},
                                 {kIdCancel, K::Button, 0, "Cancel", 6, 3}}});
        // A text's place in this list is the legend mode that accept() stores, so reordering the
        // texts would change the meaning of modes already stored. If the count grew past these
        // eight texts, the extra entries would be null pointers.
        static const char* const kPositions[kLegendPositions] = {
            "None",     "Above",           "Above, in a grid", "Left", "Right", "Below, in a grid",
            "In a row", "In a row, framed"};
        SDlgTemplate legend{kLegendDlgTemplate, 0, "Legend", {}};
        // The radios take consecutive ids from kCtlLegendPosition, which the dialog's constructor
        // relies on to find them. No other control of this dialog may use an id in that range.
        for (int i = 0; i < kLegendPositions; ++i)
            legend.items.push_back({kCtlLegendPosition + i, K::Radio, 0, kPositions[i], i, 0});
        legend.items.push_back({kCtlLegendFont, K::Button, 0, "Font...", 0, 1});
        // The last radio has the number kLegendPositions - 1 here, so OK and Cancel come after it
        // however many positions there are.
        legend.items.push_back({kIdOk, K::DefButton, 0, "OK", kLegendPositions, 0});
        legend.items.push_back({kIdCancel, K::Button, 0, "Cancel", kLegendPositions, 1});
        RegisterDialogTemplate(legend);
        // Reuses the title and title font ids of the axis template. They do not clash, because
        // controls are looked up within one dialog.
        RegisterDialogTemplate({kTitleDlgTemplate,
                                0,
                                "Title",
                                {{0, K::Static, 0, "Title:", 0, 0},
                                 {kCtlAxisTitle, K::Edit, 0, "", 0, 1, 2},
                                 {kCtlTitleFont, K::Button, 0, "Font...", 1, 0},
                                 {kIdOk, K::DefButton, 0, "OK", 2, 1},
                                 {kIdCancel, K::Button, 0, "Cancel", 2, 2}}});
        return true;
    }();
    (void)registered;
}

// Gives null when the id is not found or the control has another class. The constructors use the
// result unchecked, so ids and kinds in the templates must agree with the types requested.
template <typename T>
T* GraphDlgControl(QWidget* dlg, int id) {
    return qobject_cast<T*>(FindControl(dlg, id));
}

// Must come first in each constructor, since the control lookups find nothing before it has run.
// The template id has to be one of the four registered above, as the lookup result is dereferenced
// directly.
void BuildGraphDialog(QDialog* dlg, int templateId) {
    RegisterGraphDialogTemplates();
    const SDlgTemplate* t = FindDialogTemplate(templateId);
    BuildTemplateControls(*t, dlg);
    dlg->setWindowTitle(DialogText(t->captionTextId, t->caption));
    // QDialog::accept is virtual, so connecting to the base function still runs the accept() of
    // the dialog's own class, with its checks and its writing of the record.
    QObject::connect(GraphDlgControl<QPushButton>(dlg, kIdOk), &QPushButton::clicked, dlg,
                     &QDialog::accept);
    QObject::connect(GraphDlgControl<QPushButton>(dlg, kIdCancel), &QPushButton::clicked, dlg,
                     &QDialog::reject);
}

// Fills a combo with texts first..last and selects `value` when it is one of them.
void FillCombo(QComboBox* combo, int first, int last, int value) {
    // Both ends are included: 2860 to 2863 gives four entries with indexes 0 to 3.
    for (int id = first; id <= last; ++id) combo->addItem(DialogText(id, ""));
    // An out-of-range value is not an error. Qt selects the first entry added to an empty combo,
    // so that one then shows, and OK would store its index.
    if (value >= 0 && value < combo->count()) combo->setCurrentIndex(value);
}

void SetEnabled(QWidget* dlg, int id, bool on) {
    if (QWidget* w = FindControl(dlg, id)) w->setEnabled(on);
}

// A caller's chooser decides alone and is not told about withColour; that flag only reaches the
// built-in font dialog.
bool ChooseReportFont(const std::function<bool(SReportFont&)>& chooser, SReportFont& font,
                      QWidget* parent, bool withColour = true) {
    return chooser ? chooser(font) : EditReportFont(font, parent, withColour);
}

QString NumberText(double v) {
    return QString::number(v, 'g', 10);
}

}  // namespace

// Turns a stored hatch style into its place in the list: style 5 gives index 3, style 0 gives
// index 5. An unlisted style such as 9 falls back to index 0, the entry for -1.
int HatchIndex(int32_t hatch) {
    for (int i = 0; i < 7; ++i)
        if (kHatchOrder[i] == hatch) return i;
    return 0;
}

// The inverse of HatchIndex: index 3 gives 5 again. An index outside 0 to 6, such as the -1 of a
// combo without a selection, gives -1.
int32_t HatchOfIndex(int index) {
    return index >= 0 && index < 7 ? kHatchOrder[index] : -1;
}

// ---- curve

CRSGraphCurveDlg::CRSGraphCurveDlg(CRSGraphCurveData& curve, QWidget* parent)
    : QDialog(parent),
      m_curve(curve),
      m_colour(curve.m_color),
      m_secondColour(curve.m_secondColor) {
    BuildGraphDialog(this, kCurveDlgTemplate);
    m_title = GraphDlgControl<QLineEdit>(this, kCtlCurveTitle);
    m_type = GraphDlgControl<QComboBox>(this, kCtlGraphType);
    m_marker = GraphDlgControl<QComboBox>(this, kCtlMarker);
    m_smoothing = GraphDlgControl<QComboBox>(this, kCtlSmoothing);
    m_anchor = GraphDlgControl<QComboBox>(this, kCtlLabelAnchor);
    m_lineStyle = GraphDlgControl<QComboBox>(this, kCtlLineStyle);
    m_hatch = GraphDlgControl<QComboBox>(this, kCtlHatch);
    m_defaultFill = GraphDlgControl<QCheckBox>(this, kCtlDefaultFill);
    m_defaultWidth = GraphDlgControl<QCheckBox>(this, kCtlDefaultWidth);
    m_width = GraphDlgControl<QLineEdit>(this, kCtlWidth);
    m_title->setText(curve.GetTitle().ToQString());
    // For the type, marker, smoothing and anchor lists the index is the stored value itself, so
    // the order of the text ids has to follow the values in the record.
    FillCombo(m_type, 2860, 2863, curve.m_graphType);
    FillCombo(m_marker, 2866, 2875, curve.m_marker);
    FillCombo(m_smoothing, 2864, 2865, curve.m_styleByte18);
    FillCombo(m_anchor, 2888, 2896, curve.m_styleByte44);
    // A pen style the list does not know shows as solid.
    FillCombo(m_lineStyle, 2876, 2880,
              curve.m_lineStyle >= 0 && curve.m_lineStyle <= 4 ? curve.m_lineStyle : 0);
    // Hatch styles are not stored in list order, so they are translated here and back in accept().
    // The seven texts must match the seven entries of kHatchOrder.
    FillCombo(m_hatch, 2881, 2887, HatchIndex(curve.m_styleNumber32));
    m_defaultFill->setChecked(curve.m_styleByte40 != 0);
    m_defaultWidth->setChecked(curve.m_styleByte41 != 0);
    m_width->setText(QString::number(curve.m_styleNumber42));
    // Connected only after all fields are loaded, so filling them does not trigger ApplyEnabling;
    // the call at the end sets the first state.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { ApplyEnabling(); });
    connect(m_smoothing, &QComboBox::currentIndexChanged, this, [this] { ApplyEnabling(); });
    connect(m_defaultFill, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    connect(m_defaultWidth, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    connect(m_width, &QLineEdit::editingFinished, this, [this] { ApplyEnabling(); });
    connect(GraphDlgControl<QPushButton>(this, kCtlCurveColour), &QPushButton::clicked, this,
            [this] { ChooseColour(m_colour); });
    connect(GraphDlgControl<QPushButton>(this, kCtlSecondColour), &QPushButton::clicked, this,
            [this] { ChooseColour(m_secondColour); });
    ApplyEnabling();
}

// Works out every enabled state afresh from the widgets, so it can be called after any change and
// in any order. Type 0 is bars, 1 a line, 2 markers and 3 a line with markers.
void CRSGraphCurveDlg::ApplyEnabling() {
    const int type = m_type->currentIndex();
    const bool line = type == 1 || type == 3, markers = type == 2 || type == 3, bars = type == 0;
    // The width that would be used for drawing: the general default or the typed one. Text that is
    // not a number counts as 0, which also disables the line style below.
    const int width =
        m_defaultWidth->isChecked() ? GetCurveDefaults().lineWidth : m_width->text().toInt();
    for (int id : {kCtlSmoothing, kCtlSmoothingLabel}) SetEnabled(this, id, line);
    for (int id : {kCtlMarker, kCtlMarkerLabel}) SetEnabled(this, id, markers);
    SetEnabled(this, kCtlCurveColour, line || markers);
    // A line style can be chosen only at width 1. With type 3 and a typed width of 2 the list is
    // greyed out, and it comes back when the width is 1 again.
    for (int id : {kCtlLineStyle, kCtlLineStyleLabel}) SetEnabled(this, id, line && width == 1);
    SetEnabled(this, kCtlDefaultFill, bars);
    for (int id : {kCtlHatch, kCtlHatchLabel, kCtlSecondColour})
        SetEnabled(this, id, bars && !m_defaultFill->isChecked());
    SetEnabled(this, kCtlDefaultWidth, line || markers);
    for (int id : {kCtlWidth, kCtlWidthLabel})
        SetEnabled(this, id, (line || markers) && !m_defaultWidth->isChecked());
    // The label position matters only when the curve has a column 3 to take labels from.
    const CDataSetColumn* labels = m_curve.GetColumn(3);
    for (int id : {kCtlLabelAnchor, kCtlAnchorLabel}) SetEnabled(this, id, labels != nullptr);
}

// Changes the dialog's own copy of a colour, passed by reference so that one function serves both
// buttons. The curve gets the colours in accept().
void CRSGraphCurveDlg::ChooseColour(int32_t& colour) {
    QColor c = ColorFromRef(colour);
    // Cancelling the colour dialog returns an invalid colour; c then keeps its old value and the
    // result is false.
    const bool chosen = chooseColour ? chooseColour(c) : [&] {
        const QColor picked = QColorDialog::getColor(c, this);
        if (picked.isValid()) c = picked;
        return picked.isValid();
    }();
    // Packs the colour with red in the lowest byte: red 255, green 128, blue 0 gives 255 + 32768 =
    // 33023, or 0x0080FF. Alpha is dropped.
    if (chosen) colour = c.red() | (c.green() << 8) | (c.blue() << 16);
}

void CRSGraphCurveDlg::accept() {
    const QString w = m_width->text().trimmed();
    // Exactly one digit from 1 to 9 may remain after trimming: " 3 " passes, while "0", "12" and
    // an empty field do not. The return comes before the first setter, so a refused OK changes
    // nothing and the dialog stays open.
    if (w.size() != 1 || w[0] < u'1' || w[0] > u'9') {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Enter a whole number from 1 to 9."));
        m_width->setFocus();
        return;
    }
    m_curve.SetTitle(CStr::FromQString(m_title->text()));
    m_curve.SetGraphType(static_cast<uint8_t>(m_type->currentIndex()));
    m_curve.SetMarker(static_cast<uint8_t>(m_marker->currentIndex()));
    m_curve.SetStyleByte18(static_cast<uint8_t>(m_smoothing->currentIndex()));
    m_curve.m_styleByte44 = static_cast<uint8_t>(m_anchor->currentIndex());
    m_curve.SetColor(m_colour);
    m_curve.SetSecondColor(m_secondColour);
    // The index is stored as the pen style, so a style that was shown as solid for want of an
    // entry becomes 0 once OK is pressed.
    m_curve.SetLineStyle(m_lineStyle->currentIndex());
    m_curve.SetStyleNumber32(HatchOfIndex(m_hatch->currentIndex()));
    m_curve.SetStyleByte40(m_defaultFill->isChecked() ? 1 : 0);
    m_curve.SetStyleByte41(m_defaultWidth->isChecked() ? 1 : 0);
    m_curve.SetStyleNumber42(static_cast<uint16_t>(w.toInt()));
    QDialog::accept();
}

// ---- axis

CRSGraphAxisDlg::CRSGraphAxisDlg(CRSGraphAxisData& axis, const CRSGraphAxisView* view,
                                 QWidget* parent)
    : QDialog(parent), m_axis(axis), m_titleFont(axis.m_titleFont), m_labelFont(axis.m_tickFont) {
    BuildGraphDialog(this, kAxisDlgTemplate);
    m_title = GraphDlgControl<QLineEdit>(this, kCtlAxisTitle);
    m_major = GraphDlgControl<QComboBox>(this, kCtlMajorGrid);
    m_minor = GraphDlgControl<QComboBox>(this, kCtlMinorGrid);
    m_autoMax = GraphDlgControl<QCheckBox>(this, kCtlAutoMax);
    m_autoMin = GraphDlgControl<QCheckBox>(this, kCtlAutoMin);
    m_reversed = GraphDlgControl<QCheckBox>(this, kCtlReversed);
    m_max = GraphDlgControl<QLineEdit>(this, kCtlMaximum);
    m_min = GraphDlgControl<QLineEdit>(this, kCtlMinimum);
    m_linear = GraphDlgControl<QRadioButton>(this, kCtlScaleLinear);
    m_log = GraphDlgControl<QRadioButton>(this, kCtlScaleLog);
    // Auto-exclusive radios release each other only among children of one parent, so checking
    // Linear clears Logarithmic without a button group.
    m_linear->setAutoExclusive(true);
    m_log->setAutoExclusive(true);
    m_title->setText(axis.m_title.ToQString());
    FillCombo(m_major, 2897, 2899, axisrec::MajorGrid(axis));
    FillCombo(m_minor, 2897, 2899, axisrec::MinorGrid(axis));
    m_autoMax->setChecked(axisrec::AutoMax(axis));
    m_autoMin->setChecked(axisrec::AutoMin(axis));
    m_reversed->setChecked(axisrec::IsReversed(axis));
    // An autoscaled end shows the limit drawn now.
    m_max->setText(NumberText(view && axisrec::AutoMax(axis) ? view->Maximum() : axis.m_storedMax));
    // Without a view, or with a fixed end, the stored limit is shown. Clearing the automatic box
    // therefore starts the editing from the limit now on screen.
    m_min->setText(NumberText(view && axisrec::AutoMin(axis) ? view->Minimum() : axis.m_storedMin));
    (axisrec::IsLinear(axis) ? m_linear : m_log)->setChecked(true);
    connect(m_autoMax, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    connect(m_autoMin, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    connect(GraphDlgControl<QPushButton>(this, kCtlTitleFont), &QPushButton::clicked, this,
            [this] { ChooseReportFont(chooseFont, m_titleFont, this); });
    connect(GraphDlgControl<QPushButton>(this, kCtlLabelFont), &QPushButton::clicked, this,
            [this] { ChooseReportFont(chooseFont, m_labelFont, this); });
    ApplyEnabling();
}

// An automatic end cannot be typed, but its greyed field keeps its number and accept() still reads
// it.
void CRSGraphAxisDlg::ApplyEnabling() {
    m_max->setEnabled(!m_autoMax->isChecked());
    m_min->setEnabled(!m_autoMin->isChecked());
}

void CRSGraphAxisDlg::accept() {
    bool maxOk = false, minOk = false;
    const double maximum = m_max->text().trimmed().toDouble(&maxOk);
    const double minimum = m_min->text().trimmed().toDouble(&minOk);
    if (!maxOk || !minOk || !std::isfinite(maximum) || !std::isfinite(minimum)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Enter a number."));
        (maxOk ? m_min : m_max)->setFocus();
        return;
    }
    m_axis.m_title = CStr::FromQString(m_title->text());
    // A combo without a selection reports -1, which the cast would turn into 255; the lower bound
    // makes it 0.
    m_axis.m_furtherBytes[1] = static_cast<uint8_t>(std::max(0, m_major->currentIndex()));
    m_axis.m_furtherBytes[2] = static_cast<uint8_t>(std::max(0, m_minor->currentIndex()));
    // The places in m_options and m_furtherBytes must stay those that the axisrec functions read:
    // options 0 linear, 1 automatic minimum, 2 automatic maximum; further bytes 0 reversed, 1
    // major grid, 2 minor grid.
    m_axis.m_options[2] = m_autoMax->isChecked() ? 1 : 0;
    m_axis.m_options[1] = m_autoMin->isChecked() ? 1 : 0;
    m_axis.m_furtherBytes[0] = m_reversed->isChecked() ? 1 : 0;
    // Stored even when the end is automatic. If the record holds 10 and the view drew up to 12.5,
    // OK puts 12.5 in the record.
    m_axis.m_storedMax = maximum;
    m_axis.m_storedMin = minimum;
    m_axis.m_options[0] = m_linear->isChecked() ? 1 : 0;
    m_axis.m_titleFont = m_titleFont;
    m_axis.m_tickFont = m_labelFont;
    // The axis has no colour button: its colour follows that of the label font, packed with red in
    // the lowest byte as axisrec::Colour hands it out.
    const QColor c = ReportFontColor(m_labelFont);
    m_axis.m_furtherNumber = c.red() | (c.green() << 8) | (c.blue() << 16);
    QDialog::accept();
}

// ---- legend

CRSGraphLegendDlg::CRSGraphLegendDlg(CReportGraphData& graph, QWidget* parent)
    : QDialog(parent), m_graph(graph), m_font(graph.m_legendFont) {
    BuildGraphDialog(this, kLegendDlgTemplate);
    for (int i = 0; i < kLegendPositions; ++i) {
        auto* r = GraphDlgControl<QRadioButton>(this, kCtlLegendPosition + i);
        r->setAutoExclusive(true);
        // Kept in id order, so the index in m_positions equals the legend mode, both when loading
        // and in accept().
        m_positions.push_back(r);
    }
    // A mode beyond the list would index past the end of m_positions, so it leaves all radios
    // clear.
    if (graph.GetLegendMode() < kLegendPositions)
        m_positions[graph.GetLegendMode()]->setChecked(true);
    // The legend's font is chosen without a colour.
    connect(GraphDlgControl<QPushButton>(this, kCtlLegendFont), &QPushButton::clicked, this,
            [this] { ChooseReportFont(chooseFont, m_font, this, false); });
}

void CRSGraphLegendDlg::accept() {
    // With no radio checked, SetLegendMode is not called and the graph keeps the mode it had, even
    // one this dialog cannot show.
    for (size_t i = 0; i < m_positions.size(); ++i)
        if (m_positions[i]->isChecked()) m_graph.SetLegendMode(static_cast<uint8_t>(i));
    m_graph.m_legendFont = m_font;
    QDialog::accept();
}

// ---- title

CRSGraphTitleDlg::CRSGraphTitleDlg(CReportTextData& title, QWidget* parent)
    : QDialog(parent), m_titleItem(title), m_font(title.GetFont()) {
    // The text field and font button are found under the ids also used by the axis dialog, as the
    // title template declares them.
    BuildGraphDialog(this, kTitleDlgTemplate);
    m_text = GraphDlgControl<QLineEdit>(this, kCtlAxisTitle);
    m_text->setText(title.GetText().ToQString());
    connect(GraphDlgControl<QPushButton>(this, kCtlTitleFont), &QPushButton::clicked, this,
            [this] { ChooseReportFont(chooseFont, m_font, this); });
}

void CRSGraphTitleDlg::accept() {
    // Any text is accepted, an empty one included, so there is no check that could keep the dialog
    // open.
    m_titleItem.SetText(CStr::FromQString(m_text->text()));
    m_titleItem.SetFont(m_font);
    QDialog::accept();
}
