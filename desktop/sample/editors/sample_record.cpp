/*
 * Supplies a container with the forms of a sample: the full form, built as one view per part, and
 * the extra forms that follow from the sample's report types. CSampleContainerRecord builds a
 * fresh CSampleExtraForms for each question about count, name or opening, so the answers follow
 * the report types of that moment. Under option flag 14 the list is fixed at two forms, the second
 * being a scrolling text listing of the isotherm; otherwise one flat index runs over the editor
 * names of the report types. The full form takes its last two editors from a registry of makers,
 * which must be filled before EditSampleFull runs.
 */
#include "desktop/sample/editors/sample_record.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>
#include <map>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/registry_clash.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/pressure_table.h"
#include "desktop/sample/report_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

// The static's id 1 is the one CSecondExtraForm gives to its CMMStaticField, so the two must
// change together.
void RegisterSampleExtraFormTemplates() {
    SDlgItem text;
    text.id = 1;
    text.kind = ECtlKind::Static;
    text.text = "Isotherm";
    text.row = 0;
    text.col = 0;
    RegisterDialogTemplate({static_cast<int>(kSecondExtraFormTemplate), 0, "Isotherm", {text}});
}

CSampleExtraForms::CSampleExtraForms(bool optionFlag14, std::vector<SExtraFormReportType> types)
    : m_flag14(optionFlag14), m_types(std::move(types)) {}

// Under flag 14 the answer is 2 whatever the list holds. Otherwise a type without editor names
// adds nothing: types with 2, 0 and 3 names give 5.
int CSampleExtraForms::Count() const {
    if (m_flag14) return 2;
    size_t count = 0;
    for (const auto& t : m_types) count += t.editorNames.size();
    return static_cast<int>(count);
}

// Turns the flat index into a type and a position by taking off each type's count in turn. With 2,
// 0 and 3 names, index 3 becomes 1 after the first type, stays 1 after the empty one, and ends as
// the third type with local 1. `local` is written only when a type is found, and the pointer leads
// into m_types, so it must not outlive this object.
const SExtraFormReportType* CSampleExtraForms::Holder(int index, int& local) const {
    if (index < 0) return nullptr;
    for (const auto& t : m_types) {
        const int count = static_cast<int>(t.editorNames.size());
        if (index < count) {
            local = index;
            return &t;
        }
        index -= count;
    }
    return nullptr;
}

// A negative index gives an empty name in both modes, as one past the end does.
QString CSampleExtraForms::Name(int index) const {
    if (m_flag14) {
        if (index == 0) return UiText(kTextFirstExtraForm);
        if (index == 1) return UiText(kTextSecondExtraForm);
        return {};
    }
    int local = 0;
    const SExtraFormReportType* t = Holder(index, local);
    return t ? t->editorNames[static_cast<size_t>(local)] : QString();
}

namespace {
constexpr int kTextIsothermAdsorption = 39470;
constexpr int kTextIsothermDesorption = 39471;
constexpr int kTextIsothermColumns = 39472;
constexpr int kTextIsothermNoPoints = 39473;
}  // namespace

// Having no collected data and having data without points end the same way: the local set stays
// empty and the "no points" text is returned. GetAdsorptionEnd is the index at which desorption
// starts: with 5 points and an end of 3, points 0 to 2 go under the first heading and points 3 and
// 4 under the second.
QString SampleIsothermListing(CGasAdsSample& sample) {
    CGasAdsCollectedData* collected = sample.GetCollectedData();
    CReportDataSet data;
    if (collected) collected->FillReportData(data);
    if (data.m_points.empty()) return UiText(kTextIsothermNoPoints);
    // The quantity in the analyst's unit, named in the heading; the pressure relative.
    const TFormatter<double>& quantity = DVolumeAds::Formatter();
    const QString columns = UiFormat(kTextIsothermColumns, {quantity.GetUnitsText().ToQString()});
    QStringList lines;
    const size_t end = data.GetAdsorptionEnd();
    // Takes the half-open range from `from` up to `to`. An empty branch writes no heading at all,
    // and the blank separator line appears only when something already stands above, so a listing
    // with desorption alone starts directly with its heading.
    auto branch = [&](int heading, size_t from, size_t to) {
        if (from >= to) return;
        if (!lines.isEmpty()) lines << QString();
        lines << UiText(heading) << columns;
        for (size_t i = from; i < to; ++i) {
            const CPressureData& p = data.m_points[i];
            // The widths 12 and 14 right-align the numbers: 0.05 is written as 0.050000, eight
            // characters, and gets four spaces in front. The quantity goes through the same
            // formatter that named the unit in the heading, which keeps number and unit together.
            lines << QStringLiteral("%1   %2")
                         .arg(p.ValueAt(kColRelativePressure), 12, 'f', 6)
                         .arg(quantity.ToDisplayUnits(p.ValueAt(kColVolumeAdsorbed)), 14, 'f', 4);
        }
    };
    branch(kTextIsothermAdsorption, 0, end);
    branch(kTextIsothermDesorption, end, data.m_points.size());
    return lines.join(QLatin1Char('\n'));
}

namespace {
// The second form under option flag 14, "Isotherm": a view on the sample whose static text lists
// the sample's isotherm, point by point, adsorption then desorption. The window's form
// selector and buttons stay below it, so the analyst goes back as from any other form.
class CSecondExtraForm : public CMMIEditor {
public:
    CSecondExtraForm(CContainer* container, CGasAdsSample& sample)
        : CMMIEditor(kSecondExtraFormTemplate, container, &sample, nullptr, QString()) {
        auto* listing = new CMMStaticField(1);
        AddField(listing);
        FinishConstruction();
        // Without a QLabel behind the field the cast gives null and the form stays as the template
        // made it.
        if (auto* label = qobject_cast<QLabel*>(listing->GetControl())) {
            // The listing lines up its columns with spaces, which needs a font of one character
            // width.
            label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            // Plain text keeps the runs of spaces and the line breaks; a label that took the text
            // for rich text would collapse them.
            label->setTextFormat(Qt::PlainText);
            label->setText(SampleIsothermListing(sample));
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Comes after the font and the text, because the label's size is read below for the
            // scroll area's width and the form's size.
            label->adjustSize();
            // The list scrolls inside the form: an isotherm of many points is longer than any
            // window, which shows what its room allows and scrolls to the rest (bar and wheel).
            QWidget* w = GetWnd();
            auto* grid = w ? qobject_cast<QGridLayout*>(w->layout()) : nullptr;
            if (grid) {
                auto* scroll = new QScrollArea(w);
                scroll->setObjectName(QStringLiteral("isothermList"));
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                // replaceWidget hands back the layout item that held the label, and the caller has
                // to delete it. The label itself survives this and is taken over by the scroll
                // area on the next line.
                delete grid->replaceWidget(label, scroll);
                scroll->setWidget(label);
                scroll->setFocusPolicy(Qt::WheelFocus);
                // Where there is room the whole list shows, with no bar.
                const QMargins m = grid->contentsMargins();
                const QSize whole =
                    label->size() + QSize(m.left() + m.right(), m.top() + m.bottom());
                // Leaves room for the vertical bar beside the text. Without it the bar would cut
                // into the label's width and bring up a horizontal bar too: a label of 300 with a
                // bar of 16 needs 316.
                scroll->setMinimumWidth(label->width() +
                                        scroll->verticalScrollBar()->sizeHint().width());
                // expandedTo takes the larger value per direction, so the form can grow but not
                // shrink: 400 by 200 with a whole of 320 by 900 becomes 400 by 900.
                w->resize(w->size().expandedTo(whole));
            }
        }
    }
    ~CSecondExtraForm() override { DestroyParts(); }
};
}  // namespace

// The isotherm type is looked up first because every opener called below receives it, whichever
// type the form belongs to. Under flag 14 index 0 is the isotherm type's own first editor and
// index 1 the listing; other indexes open nothing.
bool CSampleExtraForms::Open(CContainer* container, int index, CGasAdsSample& sample) const {
    auto isotherm = std::find_if(m_types.begin(), m_types.end(),
                                 [](const auto& t) { return t.code == kIsothermReportCode; });
    if (isotherm == m_types.end()) return false;
    if (m_flag14) {
        if (index == 1) {
            if (!container) return false;
            // The container owns the view.
            new CSecondExtraForm(container, sample);
            return true;
        }
        if (index != 0) return false;
        // An empty std::function would throw when called, so `open` is tested first; a type
        // without an opener simply answers false.
        return isotherm->open && isotherm->open(container, *isotherm, 0);
    }
    int local = 0;
    const SExtraFormReportType* t = Holder(index, local);
    return t && t->open && t->open(container, *isotherm, local);
}

namespace {
// A static inside the function is built on first use, so makers can be registered during static
// initialisation, whatever the order of the source files.
std::map<uint16_t, FullFormPartEditorMaker>& FullFormMakers() {
    static std::map<uint16_t, FullFormPartEditorMaker> makers;
    return makers;
}
}  // namespace

void RegisterFullFormPartEditor(uint16_t subsetId, FullFormPartEditorMaker maker) {
    // Two std::function objects cannot be compared with ==, so SameRegisteredFunction is passed in
    // to tell whether two makers for one subset id are the same.
    RegisterOnce(FullFormMakers(), "full form part editor", subsetId, std::move(maker),
                 [](const auto& a, const auto& b) { return SameRegisteredFunction(a, b); });
}

// From here on EditSampleFull returns false until makers for both of its subset ids are registered
// again.
void ClearFullFormPartEditors() {
    FullFormMakers().clear();
}

// A false answer does not mean an empty container: views made before the failing step are still in
// it.
bool EditSampleFull(CGasAdsSample& sample, CContainer* container,
                    const SSimpleSampleContext& context) {
    if (!sample.IsComplete() || !container) return false;
    // The cast gives null both for an absent part and for one of another class, and either ends
    // the form before any view is made.
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
    if (!info) return false;
    SSmpInfoEditorContext infoContext;
    infoContext.hub = context.hub;
    infoContext.filePath = sample.GetFileSpec().GetFullPath().ToQString();
    infoContext.fileKey = sample.GetFileKey();
    infoContext.askLogText = context.askLogText;
    // The views add themselves to the container, which owns them from then on.
    if (sample.GetSubsetId() == kSubsetMethod || sample.IsDefaultSample()) {
        auto* ids = dynamic_cast<NewSampleIDControl*>(sample.GetPart(kSubsetSampleIdControl));
        if (!ids) return false;
        new CGasAdsDefSmpInfoEditor(container, *info, *ids, infoContext);
    } else {
        new CGasAdsSmpInfoEditor(container, *info, infoContext);
    }
    if (context.showDegasConditions) {
        auto* degas = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions));
        // The template is looked up before the editor is built, so a degas form that was not
        // registered ends the full form here.
        if (!degas || !FindDialogTemplate(degas->GetFormTemplateId())) return false;
        new CDegasCondEditor(container, *degas, context.hub, infoContext.filePath,
                             context.degasFolders, context.source);
    }
    // The order of the ids is the order of the tabs. An id without a maker, an empty maker and a
    // maker that answers false all stop the loop.
    for (uint16_t id : {kSubsetAnalysisConditions, kSubsetReportOptions}) {
        auto it = FullFormMakers().find(id);
        if (it == FullFormMakers().end() || !it->second || !it->second(container, sample))
            return false;
    }
    return true;
}

CSampleContainerRecord::CSampleContainerRecord(CGasAdsSample& sample,
                                               const SSimpleSampleContext& context,
                                               SampleReportTypesSource reportTypes,
                                               bool optionFlag14, FormMaker fullForm)
    : CCoordSubsetRecord(
          sample,
          [context](CCoordSubset& doc, CContainer* container) {
              // The cast is unchecked: it relies on the record passing back the sample it was
              // constructed with. The context is captured by copy, so the caller's own may go
              // away, while the sample is held by reference and must outlive the record.
              return EditSampleSimple(static_cast<CGasAdsSample&>(doc), container, context);
          },
          fullForm
              ? std::move(fullForm)
              : FormMaker([context](CCoordSubset& doc, CContainer* container) {
                    return EditSampleFull(static_cast<CGasAdsSample&>(doc), container, context);
                })),
      m_sample(sample),
      m_reportTypes(std::move(reportTypes)),
      m_flag14(optionFlag14) {}

// Asks the source again on every call, so an index is good only as long as the report types stay
// the same between counting and opening. Without a source the list is empty, which means no extra
// forms, or two names under flag 14 that cannot be opened.
CSampleExtraForms CSampleContainerRecord::Forms() {
    return CSampleExtraForms(
        m_flag14, m_reportTypes ? m_reportTypes(m_sample) : std::vector<SExtraFormReportType>{});
}

bool CSampleContainerRecord::MatchesStateFilter() const {
    // Any state the file list shows; what decides is whether the sample holds points.
    return m_sample.MatchesStateFilter(0xFFFF);
}

int CSampleContainerRecord::GetExtraFormCount() {
    return Forms().Count();
}

QString CSampleContainerRecord::GetExtraFormName(int index) {
    return Forms().Name(index);
}

bool CSampleContainerRecord::OpenExtraForm(CContainer* container, int index) {
    return Forms().Open(container, index, m_sample);
}

namespace {
constexpr int kTextUnreadMark = 39460;
constexpr int kTextUnreadNotice = 39461;
}  // namespace

// Empty when there is nothing to report. Otherwise the text gets the file's name without its
// folder and one "- " line per unread part.
QString CSampleContainerRecord::UnreadNotice() const {
    const std::vector<CStr> names = m_sample.UnreadPartNames();
    if (names.empty()) return {};
    QStringList parts;
    for (const CStr& n : names) parts << QStringLiteral("- ") + n.ToQString();
    const QString name = QFileInfo(m_sample.GetFileSpec().GetFullPath().ToQString()).fileName();
    return UiFormat(kTextUnreadNotice, {name, parts.join(QLatin1Char('\n'))});
}

// Goes by IsSampleDamaged and not by the list of part names that UnreadNotice uses, so mark and
// notice rest on separate tests.
QString CSampleContainerRecord::UnreadTitleMark() const {
    return m_sample.IsSampleDamaged() ? UiText(kTextUnreadMark) : QString();
}
