/*
 * Turns one recorded table of a script run into a report table whose columns show recorded time,
 * elapsed time or a channel's values. GetColumns reduces the stored column slots to those the
 * given table can fill, and BuildTable and FillRows both start from that result, so headers and
 * cells share an index. AddToReport runs the two in that order, or adds one line of text when no
 * column is left. The slots live in two parallel arrays, one of kinds and one of channels, which
 * ReadData and WriteData store and AddOptionSection lists.
 */
#include "desktop/scripts/report/scr_rpt_table.h"

#include <cstdio>

#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

// The data table and the option table share these edges, so both are 700 units wide and line up.
constexpr int32_t kScrTableLeft = 75;
constexpr int32_t kScrTableRight = 775;
constexpr unsigned kMsgTableOptionsTitle = 2099;
constexpr unsigned kMsgTitleRow = 2096;
constexpr unsigned kMsgColumnRow = 2100;
constexpr unsigned kMsgColumnNone = 2101;
constexpr unsigned kMsgColumnRecordedTime = 2102;
constexpr unsigned kMsgColumnElapsedTime = 2157;
constexpr unsigned kMsgRecordedTimeName = 2212;
constexpr unsigned kMsgElapsedTimeName = 2213;
constexpr unsigned kMsgTimeUnit = 2214;
constexpr unsigned kMsgNoColumnsA = 3109;
constexpr unsigned kMsgNoColumnsB = 2211;

CStr ScrTableHeader(const CStr& name, const CStr& unit) {
    return CStr(MakeFormat(u"%s\u0008 (%s)") % name.ToWide() % unit.ToWide());
}

// Any kind other than channel and recorded time is headed as elapsed time; GetColumns lets no
// further kinds through.
CStr ScrTableColumnHeader(uint32_t kind, const CScrRptTable::SActiveColumn& column) {
    if (column.kind == CScrRptTable::kChannel) return ScrChannelHeader(kind, column.channel);
    return ScrTableHeader(
        CStr::CStrFromResource(column.kind == CScrRptTable::kRecordedTime ? kMsgRecordedTimeName
                                                                          : kMsgElapsedTimeName),
        CStr::CStrFromResource(kMsgTimeUnit));
}

}  // namespace

// Gives the position of a channel among those recorded, or the channel count if it is absent, so
// callers must compare before using it. With channels 4, 7 and 9 recorded, 7 gives 1 and 5 gives
// 3.
uint16_t ScrFindChannel(const CScrRecTable& table, uint16_t channel) {
    const auto& channels = table.Channels();
    for (size_t n = 0; n < channels.size(); ++n)
        if (channels[n] == channel) return static_cast<uint16_t>(n);
    return table.GetChannelCount();
}

CStr ScrChannelHeader(uint32_t kind, uint16_t channel) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    CStr name;
    CStr unit;
    // The library is indexed by channel number, not by position in a table. A number beyond its
    // descriptions leaves name and unit empty.
    if (channel < library.signalDescs.size()) {
        name = CStr::CStrFromResource(library.signalDescs[channel].nameId);
        unit = CStr::CStrFromResource(library.signalDescs[channel].unitCode);
    }
    return ScrTableHeader(name, unit);
}

CScrRptTable::CScrRptTable(uint32_t kind) : CScrRptItem(kind) {
    m_columnChannels.fill(kNoChannel);
    SetDefaults();
}

// Slot 0 shows elapsed time and slot k shows channel k - 1, so slot 3 shows channel 2. Channels
// that a table lacks are dropped later, in GetColumns.
void CScrRptTable::SetDefaults() {
    m_showIf.SetDefaults();
    m_window = SScrPointWindow{};
    m_columnKinds.fill(kChannel);
    m_columnKinds[0] = kElapsedTime;
    m_columnChannels[0] = kNoChannel;
    for (uint16_t k = 1; k < kColumnCount; ++k) m_columnChannels[k] = k - 1;
    m_title = CStr::CStrFromResource(kMsgDefaultTitle);
}

// m_version must be set before the call, since it selects the layout. The fields have to be read
// in the order in which WriteData puts them.
uint16_t CScrRptTable::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    if (!ReadShowIf(in, v, 5)) return 0;
    m_window.Read(in);
    for (auto& k : m_columnKinds) in.Get(k);
    for (auto& c : m_columnChannels) in.Get(c);
    // Up to version 2 the title is stored as ASCII text with kOldTitleWidth; later versions use
    // the form that WriteData writes.
    if (v <= 2 ? !m_title.ReadAscii(in, kOldTitleWidth) : !m_title.Read(in)) return 0;
    // Version 1 data ends with the title and has no time base, so 0 stands in for it.
    m_window.timeBase = 0;
    if (v >= 2) in.Get(m_window.timeBase);
    return in.Ok() ? 1 : 0;
}

// Writes only the newest layout, with the time base last. Another order or a new field needs a new
// version and a matching branch in ReadData.
uint16_t CScrRptTable::WriteData(COutStream& out) const {
    m_showIf.Write(out);
    m_window.Write(out);
    for (uint16_t k : m_columnKinds) out.PutU16(k);
    for (uint16_t c : m_columnChannels) out.PutU16(c);
    m_title.Write(out);
    out.PutU16(m_window.timeBase);
    return 1;
}

// The result is packed: slots with elapsed time, none and a recorded channel give two columns, the
// channel at index 1. channel names the signal in the library, while position finds its value
// within a point.
std::vector<CScrRptTable::SActiveColumn> CScrRptTable::GetColumns(const CScrRecTable& table) const {
    std::vector<SActiveColumn> columns;
    for (uint16_t k = 0; k < kColumnCount; ++k) {
        const uint16_t kind = m_columnKinds[k];
        if (kind == kRecordedTime || kind == kElapsedTime) {
            columns.push_back({kind, kNoChannel, 0});
        } else if (kind == kChannel) {
            const uint16_t position = ScrFindChannel(table, m_columnChannels[k]);
            if (position < table.GetChannelCount())
                columns.push_back({kind, m_columnChannels[k], position});
        }
    }
    return columns;
}

// Cuts to hundredths without rounding and lets the hours grow past 24: 3725678 ms becomes
// 1:02:05.67.
CStr CScrRptTable::FormatTime(uint32_t ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%u:%02u:%02u.%02u", ms / 3600000u, (ms / 60000u) % 60u,
                  (ms / 1000u) % 60u, (ms / 10u) % 100u);
    return CStr::FromUtf8(text);
}

void CScrRptTable::FillRows(CTabularTableBuilder& builder, const CScrRecTable& table,
                            CScrCollTableData& data) const {
    const std::vector<SActiveColumn> columns = GetColumns(table);
    const uint8_t* first = data.GetRowCount() ? data.GetPoint(0) : nullptr;
    // Elapsed time counts from the first row of the whole table, not of the window, so a window
    // that begins later starts with a time above zero.
    const uint32_t t0 = first ? CScrCollTableData::PointTime(first) : 0;
    const SScrPointWindow::SRange range = m_window.Select(data);
    const auto columnCount = static_cast<uint16_t>(columns.size());
    for (uint16_t i = 0; i < columnCount; ++i) builder.ClearColumn(i);
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    // A 64-bit counter cannot wrap when the step is added near the 32-bit limit. The loop relies
    // on Select giving a step of at least 1 for a range that is not empty.
    for (uint64_t n = range.start; n < range.end; n += range.step) {
        const uint8_t* point = data.GetPoint(static_cast<uint32_t>(n));
        for (uint16_t i = 0; i < columnCount; ++i) {
            CStr cell;
            if (point && columns[i].kind == kChannel) {
                const double value = CScrCollTableData::PointValue(point, columns[i].position);
                cell = library.FormatSignalValue(columns[i].channel, value);
            } else if (point) {
                uint32_t g = CScrCollTableData::PointTime(point);
                if (columns[i].kind == kElapsedTime) g -= t0;
                cell = FormatTime(g);
            }
            // A missing point still adds an empty cell to each column, which keeps the columns
            // equally long.
            builder.AddText(i, cell);
        }
    }
}

CReportDataItemBase* CScrRptTable::AddToReport(CReportTypeData& section, CReportModel& model,
                                               CReportDataItemBase* last, const CScrRecTable& table,
                                               CScrCollTableData& data,
                                               const std::shared_ptr<CSampleLog>& log,
                                               const CStr& reportTitle) {
    (void)log;
    (void)reportTitle;
    const std::vector<SActiveColumn> columns = GetColumns(table);
    // Without columns a line of text takes the table's place and becomes the item that the next
    // part follows.
    if (columns.empty()) {
        CReportTextData* text = section.AddText();
        if (!text) return last;
        text->SetText(
            CStr(MakeFormat(u"%s : %s") % CStr::CStrFromResource(kMsgNoColumnsA).ToWide() %
                 CStr::CStrFromResource(kMsgNoColumnsB).ToWide()));
        return text;
    }
    CReportDataItemBase* item = last;
    // item goes in by reference so that BuildTable can move it on. The columns must exist before
    // FillRows adds cells to them.
    auto builder = BuildTable(section, model, item, table);
    FillRows(builder, table, data);
    return item;
}

CTabularTableBuilder CScrRptTable::BuildTable(CReportTypeData& section, CReportModel& model,
                                              CReportDataItemBase*& last,
                                              const CScrRecTable& table) const {
    const std::vector<SActiveColumn> columns = GetColumns(table);
    const auto count = static_cast<uint16_t>(columns.size());
    auto builder = CTabularTableBuilder::ConstructAfter(&section, last, count ? count : 1, m_title,
                                                        kScrTableLeft, kScrTableRight, model);
    // No columns become a single one with an empty, hidden title, so the builder is never asked
    // for a width of 0.
    if (count == 0) {
        builder.AddColumn(0, CStr());
        builder.HideColumnTitles();
    }
    for (uint16_t i = 0; i < count; ++i) {
        builder.AddColumn(i, ScrTableColumnHeader(m_kind, columns[i]));
        if (STableColumnInfo* info = builder.GetColumnInfo(i)) {
            // Clears bit 0x02, sets bit 0x04 and keeps the rest, so 0x03 becomes 0x05.
            info->m_flags = static_cast<uint8_t>((info->m_flags & ~0x02) | 0x04);
            info->m_numberFormat = 1;
            info->m_digits = 1;
        }
    }
    return builder;
}

// Lists every slot as it is set, because no recorded table is known here; a channel shown here can
// therefore be absent from the data table.
CReportDataItemBase* CScrRptTable::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                    CReportDataItemBase* last) const {
    auto table = COptionTableBuilder::ConstructAfter(&section, last,
                                                     CStr::CStrFromResource(kMsgTableOptionsTitle),
                                                     kScrTableLeft, kScrTableRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(kMsgTitleRow, m_title);
    AddConditionRows(table);
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    for (uint16_t k = 0; k < kColumnCount; ++k) {
        const CStr label(LoadFormat(kMsgColumnRow) % static_cast<int>(k));
        switch (m_columnKinds[k]) {
            case kNone:
                table.AddRow(label, CStr::CStrFromResource(kMsgColumnNone));
                break;
            case kRecordedTime:
                table.AddRow(label, CStr::CStrFromResource(kMsgColumnRecordedTime));
                break;
            case kChannel: {
                const uint16_t c = m_columnChannels[k];
                // A channel unknown to the library keeps its row with an empty value.
                table.AddRow(label, c < library.signalDescs.size()
                                        ? CStr::CStrFromResource(library.signalDescs[c].nameId)
                                        : CStr());
                break;
            }
            case kElapsedTime:
                table.AddRow(label, CStr::CStrFromResource(kMsgColumnElapsedTime));
                break;
            default:
                // An unknown kind still takes up a row, so there is one for each slot.
                table.AddBlankRow();
                break;
        }
    }
    return last;
}
