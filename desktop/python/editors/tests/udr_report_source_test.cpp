// A user-defined report type's outputs as the viewer's user reports, with the header settings
// its script declares.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "desktop/python/editors/udr_report_source.h"
#include "desktop/python/udr_type.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"

namespace {

TEST(UDRReportSource, OutputsBecomeSectionsUnderTheScriptsHeader) {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "udr_source_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    ZEveZad::CUDRType type;
    auto state = type.GetGasAdsState();
    state->Configs[0]->Enabled = 1;
    state->Configs[0]->Title = CStr(u"Lab");
    // The graph and the table share the title 'Plot' on purpose, so their report names must be
    // told apart by something else. Of the two control sets appended, 'header' carries the
    // settings of the report header, while 'main' holds an ordinary control.
    state->Configs[0]->ScriptId = state->Scripts->Add(
        CStr(u"Report"),
        CStr(u"graph('Plot', 'x', 'y').add('a', [1, 2], [3, 4])\n"
             "table('Plot').addtable('T').addcolumn('h', [1])\n"
             "_control.append({'set id': 'main', 'control set': [{'type': 'checkbox', 'id': 'x', "
             "'value': True}]})\n"
             "_control.append({'set id': 'header', 'control set': [\n"
             "  {'type': 'text', 'id': 'report title', 'value': 'Monthly check'},\n"
             "  {'type': 'checkbox', 'id': 'show title', 'value': True},\n"
             "  {'type': 'numeric', 'id': 'bitmap width', 'value': 3.0, 'min': 0, 'max': 9, "
             "'label': 'w'}]})\n"));
    GADList sets;
    // The script uses no measured data, but the source is still given a set, here with one default
    // point.
    auto set = std::make_unique<GAD>(nullptr, nullptr);
    CPressureData r;
    set->AssignPoints({r});
    set->SetCounts(1, 0);
    sets.InsertAt(0, std::move(set));
    CUDRReportSource source(type, sets, CFileSpec(CStr(u"/tmp/lab.PYRPT")), CStr(u"/opt/qvx"));
    auto model = BuildUserReports(source);
    ASSERT_TRUE(model);
    // One section for each output, in the order the script made them: the graph, then the table.
    ASSERT_EQ(model->GetSectionCount(), 2u);
    // Kind 1 is the graph and kind 2 the table.
    EXPECT_EQ(source.GetConfigKind(0), 1);
    EXPECT_EQ(source.GetConfigKind(1), 2);
    EXPECT_NE(MakeUniqueReportName(source, 0), MakeUniqueReportName(source, 1));
    // The title, its visibility and the bitmap width come from the 'header' set, found there by
    // their ids.
    EXPECT_EQ(source.GetTitle(), u"Monthly check");
    EXPECT_TRUE(source.GetShowTitle());
    EXPECT_EQ(source.GetBitmapWidth(), 3.0);
    // The script declares neither a bitmap height nor whether to show the bitmap, so these two are
    // the values the source gives by itself.
    EXPECT_EQ(source.GetBitmapHeight(), 0.25);
    EXPECT_FALSE(source.GetShowBitmap());
}

}  // namespace
