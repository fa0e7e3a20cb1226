// The stored options of the DFT reports: the smoothing choice and the model identity in their
// current and older forms, the report record with its pages, and what each report type starts
// with. Older forms are written byte by byte here as the files of earlier versions hold them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "desktop/core/tests/unit_choice.h"
#include "desktop/core/units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/reporttypes/isotherm/dft_report.h"

namespace {

// Serialises a record into a stream created with the record's own GetDataSize, so the tests can
// compare the byte count really written with the size the record announces.
std::vector<uint8_t> Bytes(const CDataContainer& record) {
    COutStream out(record.GetDataSize());
    record.Write(out);
    return out.Take();
}

// Returns what Read returns, nonzero for success, so callers can assert on it. The bytes may be a
// temporary such as v1.Take(), which lives until the whole call expression ends. The stream
// position is lost on return; a test that checks what follows a record needs its own CInStream.
template <class T>
uint16_t ReadBack(T& record, const std::vector<uint8_t>& bytes) {
    CInStream in(bytes);
    return record.Read(in);
}

// The size is fixed by the layout: 1 byte of version, 2 of index, 15 x 8 = 120 of values and 2 of
// flag give 125. Entries 3 and 14 are both changed, so the comparison of all values covers an
// entry that is not the chosen one.
TEST(DftRegularization, WritesAndReadsItsFifteenValuesIndexAndFlag) {
    CDFTRegularization r;
    r.chosen = 14;
    r.values[14] = 0.75;
    r.values[3] = 0.0002;
    r.flag = 0;
    const std::vector<uint8_t> bytes = Bytes(r);
    ASSERT_EQ(bytes.size(), 125u);
    ASSERT_EQ(r.GetDataSize(), 125u);
    CDFTRegularization back;
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_EQ(back.chosen, 14);
    EXPECT_EQ(back.values, r.values);
    EXPECT_EQ(back.flag, 0);
    EXPECT_DOUBLE_EQ(back.GetSelectedValue(), 0.75);
    // The entries run from 0 to 14, so index 15 is the first one outside and must give 0 rather
    // than read beyond the array.
    EXPECT_EQ(back.GetValue(15), 0) << "past the last entry";
}

TEST(DftRegularization, OlderFormsKeepTheirChoice) {
    // Version 1: index 3, five values; the chosen one (0.0005) becomes the user's value.
    COutStream v1(64);
    v1.PutU8(1);
    v1.PutU16(3);
    // The old list also has its 0.0005 at index 3. The check of values[3] below therefore tells a
    // reader that moves the chosen value to entry 14 from one that copies the five old values over
    // the new list.
    for (double v : {0.0, 0.1, 0.2, 0.0005, 0.9}) v1.PutF64(v);
    CDFTRegularization a;
    ASSERT_TRUE(ReadBack(a, v1.Take()));
    EXPECT_EQ(a.chosen, 14);
    EXPECT_DOUBLE_EQ(a.values[14], 0.0005);
    EXPECT_DOUBLE_EQ(a.values[3], CDFTRegularization().values[3]) << "defaults elsewhere";
    // Version 2: fifteen values and no flag, which reads as off.
    COutStream v2(128);
    v2.PutU8(2);
    v2.PutU16(7);
    // These bytes end after 1 + 2 + 120 = 123, two short of the current form. A reader that asked
    // for the flag here would run out of data.
    for (int i = 0; i < 15; ++i) v2.PutF64(CDFTRegularization().values[static_cast<size_t>(i)]);
    CDFTRegularization b;
    ASSERT_TRUE(ReadBack(b, v2.Take()));
    EXPECT_EQ(b.chosen, 7);
    EXPECT_EQ(b.flag, 0);
    // A damaged index reads as the first entry; a version from the future is refused.
    COutStream bad(128);
    bad.PutU8(2);
    bad.PutU16(99);
    // All fifteen values are present, so the index 99 is the one thing out of range. The read
    // still succeeds and just the choice falls back to entry 0.
    for (int i = 0; i < 15; ++i) bad.PutF64(0.5);
    CDFTRegularization c;
    ASSERT_TRUE(ReadBack(c, bad.Take()));
    EXPECT_EQ(c.chosen, 0);
    // The value 0.01 selects entry 7, so d starts with a choice other than 0 and the last check
    // can see the reset. The first byte of the record is its version.
    std::vector<uint8_t> future = Bytes(CDFTRegularization(0.01));
    future[0] = 4;
    CDFTRegularization d(0.01);
    EXPECT_FALSE(ReadBack(d, future));
    EXPECT_EQ(d.chosen, 0) << "reset to its defaults";
}

// A value equal to one of the fixed entries selects that entry and leaves the user's entry 14 at
// its default 0.2: 0.001 gives index 5. Other values go into entry 14, as 0.5 does. A negative one
// is stored there without its sign, so -0.001 selects 14 and not the fixed 0.001 at 5.
TEST(DftRegularization, AValueChoosesTheEntryThatShowsTheSame) {
    struct SCase {
        double value;
        uint16_t index;
        double user;
    } cases[] = {{0.001, 5, 0.2},     {0.2, 14, 0.2}, {-0.001, 14, 0.001},
                 {0.0000316, 2, 0.2}, {0.5, 14, 0.5}, {0, 0, 0.2}};
    for (const SCase& c : cases) {
        CDFTRegularization r(c.value);
        EXPECT_EQ(r.GetSelectedIndex(), c.index) << c.value;
        EXPECT_DOUBLE_EQ(r.values[14], c.user) << c.value;
    }
    // The expected text is built from the same resource format, with 0.001 written to three
    // significant digits, so the test does not depend on the wording around the number.
    EXPECT_EQ(CDFTRegularization(0.001).GetSelectedText(),
              CStr(LoadFormat(3346) % CStr(u"0.00100").ToWide()));
}

TEST(DftModelSpec, ReadsTheOldFixedFieldsAndTheTaggedTexts) {
    // Version 1: the four texts in 4, 40, 40 and 128 narrow characters.
    COutStream v1(256);
    v1.PutU8(1);
    // Three 2-byte words and the 8-byte temperature make up the 14 bytes between the version and
    // the texts.
    v1.PutU16(0);
    v1.PutU16(1);
    v1.PutU16(1);
    v1.PutF64(87.3);
    const char* texts[] = {"Ar", "Cylinder pores", "NLDFT", "made for argon"};
    const size_t widths[] = {4, 40, 40, 128};
    // Each text takes its full width whatever its length, 4 + 40 + 40 + 128 = 212 bytes in all, so
    // the reader must skip the filling to find the next one.
    for (size_t i = 0; i < 4; ++i) WriteFixedAnsiText(v1, CStr::FromUtf8(texts[i]), widths[i]);
    v1.PutU16(0xBEEF);  // what follows the record
    const std::vector<uint8_t> bytes = v1.Take();
    // The stream is kept here instead of using ReadBack because its position matters: the next
    // word is 0xBEEF just when the old record was consumed to its exact end.
    CInStream in(bytes);
    CDFTModelSpec old;
    ASSERT_TRUE(old.Read(in));
    EXPECT_EQ(old.gas, "Ar");
    EXPECT_EQ(old.identifier, "Cylinder pores");
    EXPECT_EQ(old.description, "made for argon");
    EXPECT_EQ(old.modelType, 1);
    EXPECT_DOUBLE_EQ(old.bathTemperatureK, 87.3);
    EXPECT_EQ(in.GetU16(), 0xBEEF) << "exactly 1 + 14 + 212 bytes were read";

    // The identity read from the old form is copied and written in the current one. The new
    // identifier has letters outside ASCII, which must come back unchanged, and the gas and
    // geometry must survive both the Assign and the round trip.
    CDFTModelSpec identity;
    identity.Assign(old);
    identity.identifier = "Ünïcode slit";
    const std::vector<uint8_t> current = Bytes(identity);
    EXPECT_EQ(current.size(), identity.GetDataSize());
    CDFTModelSpec back;
    ASSERT_TRUE(ReadBack(back, current));
    EXPECT_EQ(back.identifier, "Ünïcode slit");
    EXPECT_EQ(back.gas, "Ar");
    EXPECT_EQ(back.geometry, 1);
}

// Gives null when the report is of another type, so a test can check the dynamic type through the
// base reference.
CDFTPoreSizeReportType* Pore(CDFTReportType& r) {
    return dynamic_cast<CDFTPoreSizeReportType*>(&r);
}

// Each member gets a value that a fresh report does not have or that can be told apart after
// reading, on pages at both ends of the list as well as in the dual-model part written with it. A
// member left out of Write or Read, or read in another order, then shows up in the checks.
TEST(DftReportRecord, WritesAndReadsEveryMember) {
    CDFTDualModelReportType dual;
    dual.regularization = CDFTRegularization(0.0316);
    dual.modelSpec.identifier = "N2 slit";
    dual.pressureRange.Set(0.001, 0.8, 1);
    dual.subReports.GetAt(3)->selected = 0;
    // The static casts here and below rely on the page order: index 0 is the result table and
    // index 6 a result graph. Changing the order of the pages means changing these indexes too.
    static_cast<CDFTPoreResultTable*>(dual.subReports.GetAt(0))->columns.columns = {2, 0, 3,
                                                                                    0, 0, 0};
    auto* graph = static_cast<CDFTResultGraph*>(dual.subReports.GetAt(6));
    graph->secondCurve = CDFTResultGraph::kVolumePerWidth;
    graph->yAxis.automatic = 0;
    graph->yAxis.maximum = 0.5;
    dual.dualSamplePath = CStr(u"reference/silica.smp");
    dual.dualModelSpec.identifier = "N2 cylinder";
    dual.dualPressureRange.Set(0.01, 0.95, 1);
    const std::vector<uint8_t> bytes = Bytes(dual);
    EXPECT_EQ(bytes.size(), dual.GetDataSize());

    CDFTDualModelReportType back;
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_EQ(back.regularization.GetSelectedIndex(), 8);
    EXPECT_EQ(back.modelSpec.identifier, "N2 slit");
    EXPECT_DOUBLE_EQ(back.pressureRange.GetLow(), 0.001);
    EXPECT_EQ(back.subReports.GetAt(3)->selected, 0);
    // Page 2 was left alone and must still be selected, which shows that the 0 of page 3 did not
    // spread to its neighbour.
    EXPECT_EQ(back.subReports.GetAt(2)->selected, 1);
    EXPECT_EQ(static_cast<CDFTPoreResultTable*>(back.subReports.GetAt(0))->columns.columns,
              (std::array<uint16_t, 6>{2, 0, 3, 0, 0, 0}));
    auto* g = static_cast<CDFTResultGraph*>(back.subReports.GetAt(6));
    EXPECT_EQ(g->secondCurve, CDFTResultGraph::kVolumePerWidth);
    EXPECT_EQ(g->yAxis.automatic, 0);
    EXPECT_DOUBLE_EQ(g->yAxis.maximum, 0.5);
    EXPECT_EQ(back.dualSamplePath, CStr(u"reference/silica.smp"));
    EXPECT_EQ(back.dualModelSpec.identifier, "N2 cylinder");
    EXPECT_DOUBLE_EQ(back.dualPressureRange.GetHigh(), 0.95);

    // Every cut of the record fails as a whole and leaves the defaults, never half a record.
    for (size_t n = 1; n < bytes.size(); n += 7) {
        CDFTDualModelReportType cut;
        // A value set beforehand makes the reset visible: it has to be empty after the failed
        // read, even when the cut comes before the model is reached.
        cut.modelSpec.identifier = "kept?";
        EXPECT_FALSE(ReadBack(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
        EXPECT_EQ(cut.modelSpec.identifier, "") << n;
        EXPECT_EQ(cut.subReports.GetCount(), 12u) << n;
    }
}

// The old list has ten pages and the new one twelve. The additions go in at 4 and 8, so old pages
// 4 to 6 move up by one and old pages 7 to 9 by two, and each must take its options along.
TEST(DftReportRecord, AFirstVersionPoreRecordGainsTheTwoGraphsPerWidthStep) {
    // A version-1 record as the first program wrote it: an old report header (the empty old
    // layout), smoothing, model, range and a ten-entry pore list, the third graph deselected.
    CDFTPoreSizeReportType writer;
    COutStream out(4096);
    out.PutU8(1);
    // The old report header: two texts and eight bytes.
    CStr(u"DFT").Write(out);
    CStr().Write(out);
    out.PutU32(0);
    out.PutU32(0);
    writer.regularization = CDFTRegularization(0.01);
    writer.regularization.Write(out);
    writer.modelSpec.identifier = "old model";
    writer.modelSpec.Write(out);
    writer.pressureRange.Write(out);
    out.PutU8(1);  // the list's own version
    out.PutU16(10);
    using G = CDFTResultGraph;
    // The order is that of the old pages 2 to 7. It lacks the two kinds per width step,
    // kAreaPerWidth and kVolumePerWidth, which the reader has to add.
    const uint16_t kinds[] = {G::kCumArea,   G::kIncArea,   G::kAreaPerLogWidth,
                              G::kCumVolume, G::kIncVolume, G::kVolumePerLogWidth};
    CDFTPoreResultTable table;
    table.columns.columns = {1, 5, 0, 0, 0, 0};
    // These pointers do not own the pages. The table, the isotherm table and the two fit graphs
    // are locals and the vector owns the six graphs, so all of them outlive the writing loop.
    CBaseReport* old[10] = {};
    CDFTIsothermTable iso;
    std::vector<std::unique_ptr<G>> graphs;
    for (uint16_t k : kinds) graphs.push_back(std::make_unique<G>(0, k, nullptr));
    // One option is changed on each side of the second inserted page: graphs[2] is old page 4 and
    // graphs[5] is old page 7. A reader that kept old indexes would leave these options on the
    // wrong graphs.
    graphs[2]->selected = 0;
    graphs[5]->secondCurve = G::kNone;
    CDFTGoodnessOfFitGraph logFit(true), linFit(false);
    old[0] = &table;
    old[1] = &iso;
    for (size_t i = 0; i < 6; ++i) old[2 + i] = graphs[i].get();
    old[8] = &logFit;
    old[9] = &linFit;
    // Each entry of the list is a 2-byte word followed by the page's own record.
    for (CBaseReport* e : old) {
        out.PutU16(0);
        e->Write(out);
    }
    std::vector<uint8_t> bytes = out.Take();
    CDFTPoreSizeReportType r;
    ASSERT_TRUE(ReadBack(r, bytes));
    ASSERT_EQ(r.subReports.GetCount(), 12u);
    EXPECT_EQ(r.modelSpec.identifier, "old model");
    EXPECT_EQ(r.regularization.GetSelectedIndex(), 7);
    EXPECT_EQ(static_cast<CDFTPoreResultTable*>(r.subReports.GetAt(0))->columns.columns[1], 5);
    // The old graph of kind 4 (index 4 then) is at 5 now; kind 7's options at 9.
    EXPECT_EQ(r.subReports.GetAt(5)->selected, 0);
    EXPECT_EQ(static_cast<G*>(r.subReports.GetAt(9))->secondCurve, G::kNone);
    EXPECT_EQ(r.subReports.GetAt(4)->selected, 0) << "new graph dA/dw off";
    EXPECT_EQ(r.subReports.GetAt(8)->selected, 0) << "new graph dV/dw off";
    // The graph types confirm that the inserted pages are the per-width kinds, not old graphs that
    // happen to be deselected.
    EXPECT_EQ(r.GetSubReport(4)->GetGraphType(), G::kAreaPerWidth);
    EXPECT_EQ(r.GetSubReport(8)->GetGraphType(), G::kVolumePerWidth);
    // The old record ends after its page list and holds nothing for a second sample or model, so
    // these members must have their starting values after a successful read.
    EXPECT_TRUE(r.dualSamplePath.IsEmpty());
    EXPECT_DOUBLE_EQ(r.dualPressureRange.GetLow(), 1e-9);
    EXPECT_EQ(r.dualModelSpec.category, 0);
}

TEST(DftReportRecord, EachReportTypeStartsWithItsOwnPagesAndCategory) {
    CDFTPoreSizeReportType pore;
    CDFTSurfaceEnergyReportType energy;
    CDFTDualModelReportType dual;
    EXPECT_EQ(pore.subReports.GetCount(), 12u);
    EXPECT_EQ(energy.subReports.GetCount(), 7u);
    EXPECT_EQ(energy.modelSpec.category, 1);
    // The category is first overwritten with 0, so the 1 that follows must come from SetDefaults
    // itself and not be left from construction.
    energy.modelSpec.category = 0;
    energy.SetDefaults();
    EXPECT_EQ(energy.modelSpec.category, 1) << "after SetDefaults too";
    EXPECT_EQ(energy.dualModelSpec.category, 1);
    EXPECT_EQ(pore.modelSpec.category, 0);
    EXPECT_TRUE(Pore(pore));
    dual.EnableOverlays(true);
    EXPECT_EQ(dual.overlaysEnabled, 0) << "the dual-model report draws no overlays";
    pore.EnableOverlays(true);
    EXPECT_EQ(pore.overlaysEnabled, 1);
    EXPECT_EQ(pore.GetSubsetId(), 328);
    EXPECT_EQ(energy.GetSubsetId(), 329);
    EXPECT_EQ(dual.GetSubsetId(), 340);
}

TEST(DftReportRecord, TheOptionsXmlNamesTheModelSmoothingAndRanges) {
    CParamXmlDoc doc("options", "1");
    // Both reports add their element under this node, so it is made before they write. The order
    // of the two calls is the order in which the elements are found below.
    doc.GetRoot().append_child("reportOptions");
    CDFTPoreSizeReportType pore;
    pore.regularization = CDFTRegularization(0.1);
    CDFTDualModelReportType dual;
    pore.WriteOptionsXml(doc);
    dual.WriteOptionsXml(doc);
    pugi::xml_node options = doc.GetRoot().child("reportOptions");
    pugi::xml_node first = options.child("report");
    EXPECT_STREQ(first.attribute("id").value(), "dft");
    EXPECT_DOUBLE_EQ(first.child("regularization").attribute("value").as_double(), 0.1);
    EXPECT_TRUE(first.child("modelSpec"));
    // A missing child is an empty pugi node that converts to false. The pore report must leave out
    // the dual elements altogether, not write them empty.
    EXPECT_FALSE(first.child("dualModelSpec"));
    EXPECT_FALSE(first.child("dualSampleId"));
    pugi::xml_node second = first.next_sibling("report");
    EXPECT_STREQ(second.attribute("id").value(), "nldft");
    EXPECT_TRUE(second.child("dualSampleId"));
    EXPECT_TRUE(second.child("dualModelSpec"));
}

TEST(DftGoodnessVsSmoothing, AFullScanDrawsItsUserValueInPlace) {
    // Fifteen calculations: the fourteen fixed values (the first, 0, gives no point) and the
    // user's 0.00005, calculated last, which lies between the third and fourth drawn values.
    DFTCalcList scan;
    const CDFTRegularization values;
    for (size_t i = 0; i < 15; ++i) {
        auto c = std::make_shared<qvx::CDFTCalc>(qvx::SDFTInput());
        c->m_lambda = i < 14 ? values.values[i] : 0.00005;
        // The roughness is set to the calculation's own index, so a y value tells which
        // calculation a point came from: 14 at x[2] is the user's one, moved there from the end of
        // the scan.
        c->m_roughness = static_cast<double>(i);
        scan.push_back(c);
    }
    std::vector<double> x, y;
    // Column 3 asks for the roughness; the units test below asks for column 2, the deviation of
    // the fit.
    CDFTGoodnessVsSmoothing::CurvePoints(scan, 3, x, y);
    ASSERT_EQ(x.size(), 14u);
    EXPECT_DOUBLE_EQ(x[2], 0.00005) << "between 0.0000316 and 0.0001";
    EXPECT_DOUBLE_EQ(y[2], 14);
    EXPECT_DOUBLE_EQ(x[3], 0.0001);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    // A part scan keeps its order.
    scan.resize(5);
    CDFTGoodnessVsSmoothing::CurvePoints(scan, 2, x, y);
    EXPECT_EQ(x.size(), 4u);
}

// The fit pages in the analyst's unit of quantity adsorbed. A fit of two points measured at
// 22.414 and 44.828 cm3/g STP and fitted at 22.0 and 44.0: 1 mmol of gas at STP takes 22.414 cm3,
// so in mmol/g the points are 1 and 2, the fit 22.0 / 22.414 = 0.981529 and 1.963058, the
// differences 0.018471 and 0.036942; the deviation of the fit is
// sqrt((0.414^2 + 0.828^2) / 2) = 0.6545915 cm3/g STP. In umol/g every value is 1000 times that.
struct SQuantityUnitCase {
    int16_t code;
    // The unit as it has to appear in the column headings, the axis title and the subtitle.
    const char16_t* unit;
    double perMmol;  // 1 mmol/g in the unit
};

class DftFitPagesInUnits : public ::testing::TestWithParam<SQuantityUnitCase> {};

// A table's cells as a spreadsheet receives them: its texts, and its numbers by column from the
// first row down.
struct SFitTableCells : CReportSheet {
    std::u16string texts;
    std::map<int, std::vector<double>> columns;
    // The separator keeps the texts of neighbouring cells apart, so a search cannot match across
    // two of them.
    void SetCellText(int, int, const CStr& text) override { texts += text.Text() + u"|"; }
    // The row is dropped and the numbers keep the order in which they are exported. A column
    // without numbers is an empty vector when looked up, which the size checks catch.
    void SetCellNumber(int, int column, double value) override { columns[column].push_back(value); }
};

// Reads the number after the first ": " of the line; std::stod stops at the unit behind it.
// Without that separator the result is -1, which no expected deviation comes near, so the test
// fails on the value.
double ShownDeviation(const CStr& line) {
    const std::string text = line.ToUtf8();
    const size_t colon = text.find(": ");
    return colon == std::string::npos ? -1 : std::stod(text.substr(colon + 2));
}

TEST_P(DftFitPagesInUnits, ShowTheFitInTheUnitTheirTitlesName) {
    const SQuantityUnitCase u = GetParam();
    // The choice is held by a local that lives to the end of the test, so the table, the graph and
    // the sweep curve are all made under the same unit.
    const CScopedUnitChoice quantity(GasAmountAdsorbed_T::Instance(), u.code);
    const double k = u.perMmol;
    auto calc = std::make_shared<qvx::CDFTCalc>(qvx::SDFTInput());
    // The calculation holds cm3/g STP in each of the three cases. The unit is applied when a page
    // is made, so the same stored numbers must come out differently for each choice.
    calc->m_fitPressures = {0.1, 0.2};
    calc->m_fitMeasured = {22.414, 44.828};
    calc->m_fitValues = {22.0, 44.0};
    const DFTCalcList calcs{calc};
    CDFTPoreSizeReportType type;
    // The list of data sets stays empty: the pages have to take their points from the calculation
    // alone.
    GADList sets;
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"DFT"));

    CDFTIsothermTable table;
    auto* items = table.AddItems(type, sets, calcs, *section, model, nullptr);
    ASSERT_NE(items, nullptr);
    SFitTableCells cells;
    int rows = 0, columns = 0;
    items->ExportCells(cells, 0, 0, rows, columns);
    EXPECT_NE(cells.texts.find(std::u16string(u"(") + u.unit + u")"), std::u16string::npos)
        << "the columns name the unit";
    const std::vector<double> measured = cells.columns[1], fitted = cells.columns[2],
                              difference = cells.columns[3];
    ASSERT_EQ(measured.size(), 2u);
    ASSERT_EQ(fitted.size(), 2u);
    ASSERT_EQ(difference.size(), 2u);
    // The expected numbers are rounded to six decimals in mmol/g and then multiplied by k, so the
    // tolerance has to grow with k too: 1e-5 in mmol/g and 0.01 in µmol/g.
    const double tolerance = 1e-5 * k;
    EXPECT_NEAR(measured[0], 1.0 * k, tolerance);
    EXPECT_NEAR(measured[1], 2.0 * k, tolerance);
    EXPECT_NEAR(fitted[0], 0.981529 * k, tolerance);
    EXPECT_NEAR(fitted[1], 1.963058 * k, tolerance);
    // The difference is measured minus fitted: (22.414 - 22.0) / 22.414 = 0.018471. It is
    // converted like the quantities themselves, and a positive sign means the fit lies below the
    // measurement.
    EXPECT_NEAR(difference[0], 0.018471 * k, tolerance);
    EXPECT_NEAR(difference[1], 0.036942 * k, tolerance);

    CDFTGoodnessOfFitGraph fit(true);
    auto* graph =
        dynamic_cast<CReportGraphData*>(fit.AddItems(type, sets, calcs, *section, model, nullptr));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetCurveCount(), 2u);
    const CRSGraphAxisData* y = graph->FindAxis(2);
    ASSERT_NE(y, nullptr);
    EXPECT_NE(y->m_title.Text().find(u.unit), std::u16string::npos) << y->m_title.ToUtf8();
    // Curve 0 holds the measured points and curve 1 the fit, with the quantities in column 1 of
    // each. The numbers are checked as well as the axis title, since a title in the new unit over
    // unconverted points would mislead.
    const std::vector<double>& drawnMeasured = graph->GetCurve(0)->GetColumn(1)->GetNumbers();
    const std::vector<double>& drawnFit = graph->GetCurve(1)->GetColumn(1)->GetNumbers();
    ASSERT_EQ(drawnMeasured.size(), 2u);
    ASSERT_EQ(drawnFit.size(), 2u);
    EXPECT_NEAR(drawnMeasured[0], 1.0 * k, tolerance);
    EXPECT_NEAR(drawnFit[1], 1.963058 * k, tolerance);
    ASSERT_NE(graph->GetSubtitleItem(), nullptr);
    const CStr subtitle = graph->GetSubtitleItem()->GetText();
    EXPECT_NE(subtitle.Text().find(u.unit), std::u16string::npos) << subtitle.ToUtf8();
    // The deviation is parsed back from displayed text, so a fixed 1e-5 is added for its rounding.
    // In mmol/g the expected value is 0.6545915 / 22.414 = 0.029205.
    EXPECT_NEAR(ShownDeviation(subtitle), 0.6545915 / 22.414 * k, tolerance + 1e-5)
        << subtitle.ToUtf8();

    // The smoothing sweep's deviation curve: the same fit at smoothing 0.001.
    calc->m_lambda = 0.001;
    std::vector<double> x, deviation;
    CDFTGoodnessVsSmoothing::CurvePoints(calcs, 2, x, deviation);
    ASSERT_EQ(deviation.size(), 1u);
    EXPECT_NEAR(deviation[0], 0.6545915 / 22.414 * k, tolerance);
}

// With cm³/g STP the factor 22.414 brings the stored numbers back unchanged, while the other two
// cases need a real conversion. A page that ignored the chosen unit would pass the first case and
// fail the others.
INSTANTIATE_TEST_SUITE_P(QuantityUnits, DftFitPagesInUnits,
                         ::testing::Values(SQuantityUnitCase{27, u"cm³/g STP", 22.414},
                                           SQuantityUnitCase{26, u"mmol/g", 1.0},
                                           SQuantityUnitCase{28, u"µmol/g", 1000.0}));

}  // namespace
