/*
 * Builds the report pieces that report types share: error tables, notices, a fallback table,
 * titles, column formats and styled graph curves. Functions that place an item take the one it
 * should sit below as `after` and return the item they added; the notice and heading helpers
 * return `after` unchanged when they add nothing, so calls can be chained. Data columns come from
 * the report model, while tables and curves only refer to them. Option flags and dialog callbacks
 * are process-wide, and until a callback is registered the matching editor does nothing.
 */
#include "desktop/report/report_type.h"

#include <array>
#include <mutex>

#include <QColor>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/pressure_table.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/event_server.h"

namespace {

struct SCodeTexts {
    uint16_t code;
    unsigned title;
};

// A title of 0 (codes 115 and 124) gives the same result as a code missing from the table:
// GetDefaultTitle starts from an empty string.
constexpr SCodeTexts kTitles[] = {
    {100, 6169}, {101, 6202}, {102, 5488}, {103, 5201}, {104, 5131}, {105, 5607}, {106, 5221},
    {107, 5223}, {108, 5791}, {109, 5626}, {110, 5951}, {111, 6481}, {112, 3313}, {113, 7211},
    {114, 7241}, {115, 0},    {116, 7286}, {117, 7322}, {118, 7392}, {119, 7393}, {120, 7831},
    {121, 7833}, {122, 7991}, {123, 8174}, {124, 0},    {125, 7445},
};

constexpr int32_t Rgb(int r, int g, int b) {
    // Red sits in the low byte, so Rgb(0, 128, 0) is 0x008000 and Rgb(0, 0, 225) is 0xE10000.
    // LightColor unpacks and repacks the same layout.
    return r | (g << 8) | (b << 16);
}

// GetCurveColor wraps its index at 16, so the length here and the modulus there must change
// together.
constexpr std::array<int32_t, 16> kPalette = {
    Rgb(224, 0, 0),   Rgb(0, 128, 0),   Rgb(0, 0, 225),   Rgb(0, 128, 128),
    Rgb(128, 0, 128), Rgb(128, 128, 0), Rgb(0, 0, 0),     Rgb(128, 128, 128),
    Rgb(0, 255, 255), Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 0),
    Rgb(0, 128, 128), Rgb(128, 0, 128), Rgb(0, 255, 0),   Rgb(0, 0, 128),
};

std::mutex g_flagsLock;
uint32_t g_optionFlags = 0xFFFFFFFFu;  // every report type offered until the shell says otherwise

// A line of text centred across the page in the heading style, below `after` or at the top.
CReportDataItemBase* AddCentredHeading(CReportTypeData& section, const CStr& text,
                                       CReportDataItemBase* after) {
    CReportTextData* t = section.AddText();
    t->SetText(text);
    t->SetRect({0, 0, 775, 25}, true);
    t->AlignCenter();
    // Edits a copy of the item's current font and hands it back, so the font fields not named here
    // keep their values.
    SReportFont font = t->GetFont();
    font.m_usesDefaultStyle = true;
    font.m_defaultStyleSlot = 2;
    t->SetFont(font);
    if (after)
        t->PlaceBelow(after, 6);
    else
        t->ClearAttachments();
    return t;
}

}  // namespace

unsigned GetDefaultTitleId(uint16_t code, bool optionFlag8) {
    // The flag overrides the table for this one code. GetDefaultTitle passes option flag 8, which
    // is on by default, so 3724 is used until that flag is cleared.
    if (code == kCodeSampleLog && optionFlag8) return 3724;
    for (const auto& t : kTitles)
        if (t.code == code) return t.title;
    return 0;
}

unsigned GetReportIdTextId(uint16_t code) {
    // Text ids run parallel to the codes from 3400 upwards, so the resource strings must stay
    // consecutive and in code order. A code outside the range gives 0.
    return code >= kCodeFirst && code <= kCodeLast ? 3400u + (code - kCodeFirst) : 0;
}

bool CReportOptionFlags::IsSet(unsigned index) {
    std::lock_guard<std::mutex> g(g_flagsLock);
    // The range test must come before the shift, since shifting a 32-bit value by 32 or more is
    // undefined. An index out of range reads as off, and Set ignores it.
    return index < 32 && ((g_optionFlags >> index) & 1u) != 0;
}

void CReportOptionFlags::Set(unsigned index, bool on) {
    std::lock_guard<std::mutex> g(g_flagsLock);
    if (index >= 32) return;
    if (on)
        g_optionFlags |= 1u << index;
    else
        g_optionFlags &= ~(1u << index);
}

// ---- CReport

bool CReport::AddError(const CStr& text) {
    // The return value tells whether the text was recorded. With collecting switched off, nothing
    // is stored and the caller gets false.
    if (!collectErrors) return false;
    errors.push_back(text);
    return true;
}

bool CReport::AddErrorRes(unsigned id) {
    // Tested here as well as in AddError so that the resource string is not loaded just to be
    // dropped.
    if (!collectErrors) return false;
    return AddError(CStr::CStrFromResource(id));
}

bool CReport::AddMemoryError() {
    return AddError(CStr(u"1002-  INTERNAL: Memory Exhausted Generating This Report"));
}

bool CReport::AddNoDataError() {
    if (!collectErrors) return false;
    return AddError(CStr(u"1001-  INTERNAL ERROR: No sample data items passed to class ") +
                    GetClassName());
}

// Marks the section as an error page and adds a table with one untitled column and one row per
// collected error, in the order they were added. The error list itself is left as it was.
CReportTableData* CReport::DoError(CReportTypeData& section, CReportModel& model,
                                   CReportDataItemBase* after) {
    section.MarkErrorPage();
    CReportTableData* table = section.AddTable();
    table->SetTitle(GetTitle());
    table->SetRect({75, 0, 775, 50}, true);
    if (after)
        table->PlaceBelow(after, 6);
    else
        table->ClearAttachments();
    table->SetFlagBit1(false);
    table->SetShowColumnTitles(false);
    table->SetFlagBit2(false);
    CDataSetColumn* column = model.NewColumn();
    // Keeps the table from coming out with no rows when the caller had nothing to report.
    if (errors.empty())
        column->AddString(CStr(u"9997- (INTERNAL) ") + CStr(u"::DoError called with no errors."));
    for (const CStr& e : errors) column->AddString(e);
    auto* entry =
        table->InsertColumn(static_cast<int32_t>(table->GetColumnCount()), CStr(), column);
    entry->Get()->SetAlignment(STableColumnInfo::kAlignLeft);
    entry->Get()->m_width = 500;
    return table;
}

// ---- CReportType

int CReportType::GetDataSetCount(const GADList& dataSets) const {
    // With three data sets, a non-interactive report uses all three if any graph is selected and
    // otherwise one; an interactive report uses three only with overlays enabled. An empty list
    // gives 0 in both modes.
    int n = static_cast<int>(dataSets.GetCount());
    if (n == 0) return 0;
    if (!interactive) return IsAnyGraphSelected() ? n : 1;
    return overlaysEnabled ? n : 1;
}

CStr CReportType::GetDefaultTitle(int output) const {
    unsigned id = GetDefaultTitleId(GetReportTypeCode(), CReportOptionFlags::IsSet(8));
    CStr title = id ? CStr::CStrFromResource(id) : CStr();
    // Outputs count from zero but are shown from one: output 0 keeps the bare title, output 1 gets
    // " - 2".
    if (output != 0) {
        CWideFormat f = MakeFormat(u" - %d");
        f % (output + 1);
        title += CStr(f);
    }
    return title;
}

// Fallback body for a report type that does not override this: a one-column table with a blank
// row, followed by the sample file path of the first data set. With no data sets only the blank
// row remains.
CReportDataItemBase* CReportType::GenerateReport(int, CReportModel& model, CReportTypeData& section,
                                                 GADList& dataSets, CReportDataItemBase* after) {
    CReportTableData* table = section.AddTable();
    table->SetTitle(CStr::CStrFromResource(kMsgBaseReportTitle));
    table->SetRect({75, 0, 775, 50}, true);
    if (after)
        table->PlaceBelow(after, 6);
    else
        table->ClearAttachments();
    table->SetFlagBit1(false);
    table->SetShowColumnTitles(true);
    table->SetFlagBit2(false);
    CDataSetColumn* column = model.NewColumn();
    column->AddString(CStr());
    if (GAD* first = dataSets.GetAt(0)) column->AddString(first->GetSampleFileSpec().GetFullPath());
    auto* entry =
        table->InsertColumn(static_cast<int32_t>(table->GetColumnCount()), CStr(), column);
    entry->Get()->SetAlignment(STableColumnInfo::kAlignCenter);
    entry->Get()->m_width = 500;
    return table;
}

namespace {
// The lock covers both callbacks; they are replaced and copied only while it is held.
struct SPageOpener {
    std::mutex lock;
    ReportOptionsPageOpener opener;
    ReportOptionsPageQuery query;
};
// A function-local static is built on first use, so a registration made during static
// initialisation already finds it constructed.
SPageOpener& PageOpener() {
    static SPageOpener opener;
    return opener;
}
}  // namespace

void SetReportOptionsPageOpener(ReportOptionsPageOpener opener) {
    SPageOpener& p = PageOpener();
    std::lock_guard<std::mutex> g(p.lock);
    p.opener = std::move(opener);
}

void SetReportOptionsPageQuery(ReportOptionsPageQuery query) {
    SPageOpener& p = PageOpener();
    std::lock_guard<std::mutex> g(p.lock);
    p.query = std::move(query);
}

bool CReportTypeBase::CanOpenOptionsEditor() const {
    if (!HasOptionsEditor()) return false;
    // The callback is copied under the lock and called after its release. The mutex is not
    // recursive, so a callback that registered a new one while the lock was held would deadlock.
    ReportOptionsPageQuery query;
    {
        SPageOpener& p = PageOpener();
        std::lock_guard<std::mutex> g(p.lock);
        query = p.query;
    }
    // An unset query counts as no, so the editor is offered only once a query is registered and
    // accepts this code.
    return query && query(GetReportTypeCode());
}

bool CReportTypeBase::OpenOptionsEditor(CContainer& container) {
    ReportOptionsPageOpener opener;
    {
        SPageOpener& p = PageOpener();
        std::lock_guard<std::mutex> g(p.lock);
        opener = p.opener;
    }
    return opener && opener(*this, container);
}

bool CReportType::OpenInteractiveEditor(QWidget*, void*, std::shared_ptr<GADList> dataSets, int) {
    // Releases only this call's share of the list; the base type has no interactive editor, hence
    // false.
    dataSets.reset();
    return false;
}

namespace {
PressuresDialogRunner& PressuresDialog() {
    static PressuresDialogRunner runner;
    return runner;
}
}  // namespace

void RegisterPressuresDialog(PressuresDialogRunner runner) {
    PressuresDialog() = std::move(runner);
}

// Runs the pressures dialog directly on the caller's range, table and flag. The return value is
// the event's value whether the user accepts or cancels, so acceptance shows only in event->param,
// which is set to 1. A null event or a value of 0 returns before anything is touched.
int CReportType::EditPressures(zEvent* event, CPressureRange& range, CPressureTable* table,
                               int16_t* useTable, QWidget* parent) {
    if (!event || event->value == 0) return event ? event->value : 0;
    // The sample is reached through the parent chain, from report type to options to sample. If
    // either link is missing or of another type, the dialog runs with a null data set.
    auto* options = dynamic_cast<CReportOptionsBase*>(GetParent());
    auto* sample = dynamic_cast<CGasAdsSample*>(options ? options->GetParent() : nullptr);
    std::unique_ptr<GAD> dataSet;
    if (sample) {
        dataSet = std::make_unique<GAD>(sample, options);
        // A sample whose points cannot be read still lets the range be edited.
        if (dataSet->Fill() != 0) dataSet.reset();
    }

    // The dialog writes into the records while it is open; these put them back on Cancel.
    const CPressureRange rangeBefore = range;
    std::unique_ptr<CPressureTable> tableBefore;
    if (table) {
        // The backup must be a table of its own, because the dialog changes `table` in place and a
        // second pointer to it would change too.
        tableBefore = std::make_unique<CPressureTable>(table->GetReportList());
        tableBefore->AssignTable(*table);
    }
    const int16_t useTableBefore = useTable ? *useTable : 0;

    const uint16_t code = GetReportTypeCode();
    const PressuresDialogRunner& dialog = PressuresDialog();
    // Without the dialog (a program part that does not edit reports) nothing can be edited.
    if (!dialog) return event->value;
    const bool ok = dialog(
        SPressuresDialogRequest{parent, dataSet.get(), code, GetTitle(), range, table, useTable});
    if (!ok) {
        range = rangeBefore;
        if (table) table->AssignTable(*tableBefore);
        if (useTable) *useTable = useTableBefore;
        return event->value;
    }
    // Point exclusions live in the temporary data set until this copy, so a cancelled dialog drops
    // them and the copy has to happen before the function returns.
    if (dataSet) dataSet->CopyExclusionsToSample(code);
    event->param = 1;
    return event->value;
}

CReportDataItemBase* CReportType::AddNotGeneratedNotice(GADList& dataSets, CReportTypeData& section,
                                                        CReportDataItemBase* after) {
    if (DoPlotReport(dataSets, GetDataSetCount(dataSets))) return after;
    CWideFormat f = MakeFormat(u"%s not generated.");
    f % GetTitle().ToWide();
    return AddCentredHeading(section, CStr(f), after);
}

// Takes the options from the first data set only. Both this report and the validation report must
// be selected there, and the validation report must have its check for this code turned on.
bool CReportType::IsValidationOn(const GADList& dataSets) const {
    const GAD* first = dataSets.GetAt(0);
    const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
    if (!options) return false;
    const uint16_t code = GetReportTypeCode();
    if (!options->FindReportType(code) || !options->IsSelected(code) ||
        !options->IsSelected(kCodeValidation))
        return false;
    const CReportType* validation = options->FindReportType(kCodeValidation);
    return validation && validation->IsValidationCheckOn(code);
}

CReportDataItemBase* CReportType::AddWarningsHeading(GADList& dataSets, CReportTypeData& section,
                                                     CReportDataItemBase* after) {
    // CalculateAndCheck runs only when validation is on; a true result is what puts the heading
    // in.
    if (!IsValidationOn(dataSets) || !CalculateAndCheck(dataSets)) return after;
    return AddCentredHeading(section, CStr::CStrFromResource(kMsgValidationWarnings), after);
}

// Translates a number format into the table column's own fields. Only the automatic notation uses
// the limits and the second precision; an unknown notation changes the width alone.
void CReportType::ApplyColumnFormat(STableColumnInfo& entry, const SNumberFormat& format) {
    entry.m_formatWidth = format.width;
    switch (format.notation) {
        case SNumberFormat::kFixed:
            entry.m_numberFormat = STableColumnInfo::kFixed;
            entry.m_digits = format.precision;
            break;
        case SNumberFormat::kScientific:
            entry.m_numberFormat = STableColumnInfo::kExponential;
            entry.m_digits = format.precision;
            break;
        case SNumberFormat::kSignificant:
            entry.m_numberFormat = STableColumnInfo::kGeneral;
            entry.m_digits = format.precision;
            break;
        case SNumberFormat::kAutomatic:
            entry.SetAutoFormat(format.precision, format.upperLimit, format.lowerLimit,
                                format.autoPrecision);
            break;
        default:
            break;
    }
}

int32_t CReportType::GetCurveColor(int index) {
    // The remainder of a negative number is negative in C++, so 16 is added before the second
    // modulus: -1 gives 15 and 17 gives 1.
    return kPalette[static_cast<size_t>(((index % 16) + 16) % 16)];
}

uint16_t CReportType::GetCurveMarker(uint16_t index) {
    // The low byte cycles through 0 to 8, and the high byte goes up once every 2304 (9 * 256)
    // curves: index 10 gives 1, index 2304 gives 0x0100. AddStyledCurve keeps only the low byte.
    return static_cast<uint16_t>(((index / 2304) << 8) | (index % 9));
}

// Scales the saturation and keeps hue and lightness, so greys come back as they were. With factor
// 0.4, (224, 0, 0) turns into roughly (157, 67, 67). The factor should keep the saturation within
// 0 to 1, the range Qt accepts.
int32_t CReportType::LightColor(int32_t color, double factor) {
    QColor c(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    QColor hsl = c.toHsl();
    hsl.setHslF(hsl.hslHueF(), hsl.hslSaturationF() * factor, hsl.lightnessF());
    QColor rgb = hsl.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

// Adds a curve on two new columns, which the caller still has to fill with points. A nonzero
// linkMode also attaches a second curve with its own columns on the same axes; mode 1 gives that
// one a title, marker and colour as well.
CRSGraphCurveData* CReportType::AddStyledCurve(CReportGraphData& graph, CReportModel& model,
                                               const CStr& title, int32_t xAxis, int32_t yAxis,
                                               int index, int linkMode, bool fitLine,
                                               int baseIndex) {
    CDataSetColumn* x = model.NewColumn();
    CDataSetColumn* y = model.NewColumn();
    CRSGraphCurveData* curve = graph.AddCurve(title, x, xAxis, y, yAxis);
    int32_t color = GetCurveColor(index);
    // Taken before the interactive branch may replace `color`, so the fit line and the linked
    // curve follow the palette entry of `index`, not the final curve colour.
    const int32_t light = LightColor(color, 0.4);
    auto marker = static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(index)) & 0xFF);
    if (interactive) {
        if (linkMode == 1) {
            // Later curves cycle through markers 3 to 8 (index 1 gives 4, index 6 gives 3), which
            // keeps them apart from marker 1 of the first.
            marker = index == 0 ? 1 : static_cast<uint8_t>(index % 6 + 3);
        } else if (index == 0) {
            color = GetCurveColor(baseIndex);
            marker = static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(baseIndex)) & 0xFF);
        } else {
            // Marker 9 lies outside the 0 to 8 that GetCurveMarker yields in its low byte, so
            // these curves differ from the first in shape as well as colour.
            marker = 9;
            color = GetCurveColor(index + 2);
            if (baseIndex != 0) color = LightColor(color, 0.4);
        }
    }
    curve->SetMarker(marker);
    curve->SetColor(color);
    curve->SetGraphType(3);
    curve->SetLineStyle(0);
    curve->Show();
    if (fitLine) {
        CRSGraphOverlayData* fit = curve->SetFitLine(0, 0);
        fit->m_shown = 1;
        fit->m_color = light;
        fit->m_styleNumber = 0;
        curve->SetGraphType(2);
    }
    if (linkMode != 0) {
        auto linked = std::make_unique<CRSGraphCurveData>();
        linked->SetDataColumn(0, model.NewColumn(), xAxis);
        linked->SetDataColumn(1, model.NewColumn(), yAxis);
        // Fetched before the move, because `linked` is null once ownership has passed to the curve
        // and the styling below still needs the object.
        CRSGraphCurveData* second = linked.get();
        curve->LinkCurve(std::move(linked));
        if (linkMode == 1) {
            // Even indexes get marker 0 and odd ones marker 2.
            second->SetMarker(static_cast<uint8_t>((index & 1) * 2));
            second->SetGraphType(2);
            second->SetTitle(CStr::CStrFromResource(kMsgLinkedCurveTitle));
            second->m_styleByte20 = 1;
            second->SetColor(light);
            curve->SetGraphType(2);
        }
        second->SetLineStyle(0);
        second->Show();
    }
    return curve;
}
