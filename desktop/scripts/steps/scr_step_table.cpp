// The script's table of steps in the reports of a service test.
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/scripts/scr_anl_script.h"

namespace {

// Adds a two-column table to a report section, with one row per script step: its number and its
// detail text. The rows are filled into two columns obtained from the model, which the table
// refers to by id.
constexpr unsigned kScrMsgStepColumn = 2094;
constexpr unsigned kScrMsgTextColumn = 2095;
constexpr int32_t kScrStepTableGap = 12;

}  // namespace

CReportTableData* CScrAnlScript::AddStepTable(CReportTypeData& section,
                                              CReportDataItemBase*& lastItem,
                                              CReportModel& model) const {
    CReportTableData* table = section.AddTable();
    table->SetRect({0, 0, 700, 50}, true);
    table->SetShowColumnTitles(true);
    // The caller's lastItem is read and then replaced: the table goes 12 below the item passed in,
    // if there is one, and becomes the anchor for whatever the caller places next.
    if (lastItem) table->PlaceBelow(lastItem, kScrStepTableGap);
    lastItem = table;
    CDataSetColumn* numbers = model.NewColumn();
    CDataSetColumn* texts = model.NewColumn();
    table
        ->InsertColumn(static_cast<int32_t>(numbers->GetId()),
                       CStr::CStrFromResource(kScrMsgStepColumn), numbers)
        ->Get()
        ->m_width = 100;
    table
        ->InsertColumn(static_cast<int32_t>(texts->GetId()),
                       CStr::CStrFromResource(kScrMsgTextColumn), texts)
        ->Get()
        ->m_width = 600;
    for (uint16_t i = 0; i < GetStepCount(); ++i) {
        // Numbers count from 1, so step index 0 is shown as "1".
        numbers->AddString(CStr(MakeFormat(u"%d") % (static_cast<int>(i) + 1)));
        texts->AddString(GetStep(i)->GetDetailText());
    }
    // A script without steps still shows its table, with one empty row.
    if (GetStepCount() == 0) {
        numbers->AddString(CStr());
        texts->AddString(CStr());
    }
    return table;
}
