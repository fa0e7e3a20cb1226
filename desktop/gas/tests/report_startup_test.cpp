/*
 * Checks what the gas records give to the rest of the program: report tables, exported XML, member
 * descriptions and start-up registrations. The report tests pass a recording page, or fake
 * builders behind the real page adapter, to the code under test and then compare what was
 * collected. An item handle travels through these calls by reference: it names the table above,
 * and each added table replaces it with its own handle. Page factory, length formatter, document
 * types and user folder are shared by the whole process, so tests that change them put them back
 * or clear them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <pugixml.hpp>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_meta.h"
#include "desktop/gas/gas_report.h"
#include "desktop/gas/gas_startup.h"
#include "desktop/gas/mass_spec.h"
#include "desktop/gas/po_and_t_dc.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/meta.h"
#include "gas_test_support.h"
#include "platform/desktop/dialog_template.h"

using namespace qvx;
using namespace gtest_gas;

namespace {

// ---- a report page that records what the records build on it ----

struct STable {
    bool tabular = false;
    int placedAfter = 0;  // number of the table above it, 0 when unattached
    CStr title;
    bool show = true;
    uint16_t columnCount = 0;
    std::vector<std::string> labels, values;  // option rows; yes/no values as "yes"/"no"
    std::vector<std::string> columnTitles;
    std::vector<std::vector<std::string>> cells;  // tabular: per column its texts
};

// Stands in for the report and keeps each table as plain data. The builders it returns write back
// into this page, so the page must outlive them.
class CRecordingPage : public IGasReportPage {
public:
    std::vector<STable> tables;

    std::unique_ptr<IGasOptionTable> AddOptionTable(void*& after, const CStr& title,
                                                    bool show) override {
        STable& t = Place(after);
        t.title = title;
        t.show = show;
        // Place has already appended the entry, so the new table sits at size() - 1.
        return std::make_unique<COption>(*this, tables.size() - 1);
    }
    std::unique_ptr<IGasTabularTable> AddTabularTable(void*& after, uint16_t columnCount,
                                                      const CStr& title) override {
        STable& t = Place(after);
        t.tabular = true;
        t.title = title;
        t.columnCount = columnCount;
        // Sizing the columns here lets the builder address them with at(): with three columns,
        // index 3 throws std::out_of_range and the test fails instead of writing past the end.
        t.cells.resize(columnCount);
        t.columnTitles.resize(columnCount);
        return std::make_unique<CTabular>(*this, tables.size() - 1);
    }
    // The item handle of table n (1-based), as the page hands it out.
    void* Item(size_t n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(n)); }
    // Reverses Item. A null handle gives 0, which is why 0 means unattached and real tables count
    // from 1.
    static int Number(void* item) { return static_cast<int>(reinterpret_cast<uintptr_t>(item)); }

private:
    // Reads the incoming handle before replacing it, or the table would be recorded as placed
    // below itself. On an empty page, Item(7) gives placedAfter 7 and leaves after as Item(1); the
    // next table then records 1. The returned reference holds only until another table is added,
    // because the vector may move its elements.
    STable& Place(void*& after) {
        tables.emplace_back();
        tables.back().placedAfter = Number(after);
        after = Item(tables.size());
        return tables.back();
    }
    // Keeps an index, not a pointer to the table, since adding a further table can move the
    // vector's storage while this builder is still in use.
    class COption : public IGasOptionTable {
    public:
        COption(CRecordingPage& page, size_t index) : m_page(page), m_index(index) {}
        void AddRow(const CStr& label, const CStr& value) override {
            m_page.tables[m_index].labels.push_back(label.ToUtf8());
            m_page.tables[m_index].values.push_back(value.ToUtf8());
        }
        void AddYesNoRow(const CStr& label, bool flag) override {
            // Goes through AddRow so that labels and values grow together; tests use a label's
            // position to find its value.
            AddRow(label, CStr::FromUtf8(flag ? "yes" : "no"));
        }

    private:
        CRecordingPage& m_page;
        size_t m_index;
    };
    class CTabular : public IGasTabularTable {
    public:
        CTabular(CRecordingPage& page, size_t index) : m_page(page), m_index(index) {}
        void AddColumn(uint16_t index, const CStr& title) override {
            // Titles are stored by index and may come in any order, while AddText appends, so the
            // order of its calls decides the row within a column.
            m_page.tables[m_index].columnTitles.at(index) = title.ToUtf8();
        }
        void AddText(uint16_t index, const CStr& text) override {
            m_page.tables[m_index].cells.at(index).push_back(text.ToUtf8());
        }

    private:
        CRecordingPage& m_page;
        size_t m_index;
    };
};

// Expected texts come from the same string resources as the program's, so the tests hold whatever
// wording those resources carry.
std::string Text(unsigned id) {
    return CStr::CStrFromResource(id).ToUtf8();
}

// Resets the registered page factory however a test ends.
struct SFactoryGuard {
    // A destructor also runs when an ASSERT returns early, so a factory that refers to a test's
    // locals does not stay registered for the next test.
    ~SFactoryGuard() { SetGasReportPageFactory({}); }
};

}  // namespace

// ---- options report of the adsorptive ----

TEST(GasReport, AdsorptiveTableHasItsRowsAndTheSaturationTableFollowsIt) {
    auto record = FreeRecord();
    record->SetDescription(S("Nitrogen"));
    record->SetAdsorptiveName(S("N2"));
    record->Data().nonCondensable = 1;
    record->Data().compressibilityCorrection = 1;
    // The options must be set before the report is built, as they decide which rows and tables
    // appear; the test without them gets a single table.
    GiveOptions(*record, {7171, 7172, 7181});

    CRecordingPage page;
    void* const last = record->AddReportSection(page, page.Item(7));
    ASSERT_EQ(page.tables.size(), 2u);
    const STable& options = page.tables[0];
    EXPECT_FALSE(options.tabular);
    EXPECT_EQ(options.placedAfter, 7) << "placed below the given item";
    // Checks the first rows from the front and the last three from the back, leaving open how many
    // lie between. The size check keeps both ways of indexing in range.
    ASSERT_GE(options.labels.size(), 3u);
    EXPECT_EQ(options.labels[0], Text(3203));
    EXPECT_EQ(options.values[0], "Nitrogen (N2)");
    EXPECT_EQ(options.labels[1], Text(3225));
    EXPECT_EQ(options.values[1], "yes") << "a yes/no row through the page's own yes text";
    // Entered factors with the correction choice: a header row without value, then the factors.
    const std::vector<std::string> tail(options.labels.end() - 3, options.labels.end());
    EXPECT_EQ(tail, (std::vector<std::string>{Text(3229), Text(3207), Text(3208)}));
    // Third from the end is the header row, whose value is empty; the two factors follow it.
    EXPECT_EQ(options.values[options.values.size() - 3], "");
    EXPECT_EQ(options.values.back(), "0.0015468");

    const STable& psat = page.tables[1];
    EXPECT_TRUE(psat.tabular);
    EXPECT_EQ(psat.placedAfter, 1) << "the saturation table hangs below the options table";
    EXPECT_EQ(psat.title.ToUtf8(), Text(3232));
    ASSERT_EQ(psat.columnCount, 3);
    EXPECT_EQ(psat.columnTitles[0], "");
    EXPECT_NE(psat.columnTitles[1].find(DPoPress::Formatter().GetUnitsText().ToUtf8()),
              std::string::npos);
    // Column 0 numbers the points from 1, so ten entries mean ten points. The checks below take
    // the pressure of the first point and the temperature of the tenth.
    EXPECT_EQ(psat.cells[0],
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(psat.cells[1][0], DPoPress::Formatter().FormatEditText(600.193).ToUtf8());
    EXPECT_EQ(psat.cells[2][9], DPsatTemperature::Formatter().FormatEditText(78.85).ToUtf8());
    EXPECT_EQ(CRecordingPage::Number(last), 2) << "the last table is handed back";
}

TEST(GasReport, HardSphereDiameterIsShownAsALengthWithItsUnit) {
    auto record = FreeRecord();
    GiveOptions(*record, {7183});
    CRecordingPage page;
    record->AddReportSection(page, nullptr);
    ASSERT_EQ(page.tables.size(), 1u);
    const auto& labels = page.tables[0].labels;
    const auto row = std::find(labels.begin(), labels.end(), Text(3209));
    ASSERT_NE(row, labels.end());
    // The label's offset from begin() is also the index of its value.
    const std::string value = page.tables[0].values[size_t(row - labels.begin())];
    // Shown in the selected length unit, with that unit's label after the number.
    const CUnitsTypeList lengths = CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance());
    const std::string unit = CBaseUnits::Instance().GetUnitsText(lengths, true).ToUtf8();
    ASSERT_FALSE(unit.empty()) << "lengths have a unit label";
    // Makes sure there is at least one character before the space and unit; otherwise the
    // subtraction in the next check would wrap around and substr would throw.
    ASSERT_GT(value.size(), unit.size() + 1);
    EXPECT_EQ(value.substr(value.size() - unit.size() - 1), " " + unit) << value;
    // std::stod reads the leading number and stops at the space before the unit. The stored 3.86
    // is multiplied by the scale of the selected unit, so the check does not depend on which
    // length unit is chosen.
    EXPECT_NEAR(std::stod(value), 3.86 * CBaseUnits::Instance().GetScale(lengths), 1e-9) << value;
}

// The row shows the diameter through the length class the report side registers, and through
// the built-in one (four decimals) once that is taken back.
TEST(GasReport, HardSphereDiameterTakesTheRegisteredLengthClass) {
    // Registered by address, as the comparison below shows, so it must stay alive until the
    // registration is taken back. Its empty units list is what leaves the value without a unit.
    const TFormatter<double> twoDecimals(0.0, 100.0, 1.0, FixedFormat(6, 2), FixedFormat(0, 2),
                                         CUnitsTypeList());
    // Builds a new record and page on each call, so each result reflects the formatter registered
    // at that moment. A missing row gives an empty string, which fails the comparison instead of
    // reading past the end.
    const auto shown = [] {
        auto record = FreeRecord();
        GiveOptions(*record, {7183});
        CRecordingPage page;
        record->AddReportSection(page, nullptr);
        const auto& labels = page.tables.at(0).labels;
        const auto row = std::find(labels.begin(), labels.end(), Text(3209));
        return row == labels.end() ? std::string()
                                   : page.tables[0].values[size_t(row - labels.begin())];
    };
    SetGasReportLengthFormatter(&twoDecimals);
    EXPECT_EQ(&GasReportLengthFormatter(), &twoDecimals);
    EXPECT_EQ(shown(), "3.86") << "no unit: the registered class has none";
    // Null brings back the built-in formatter. This has to happen before twoDecimals goes out of
    // scope.
    SetGasReportLengthFormatter(nullptr);
    const std::string builtIn = shown();
    // Cuts the text at the first space to drop the unit; with no space, find gives npos and the
    // whole text is kept.
    EXPECT_EQ(builtIn.substr(0, builtIn.find(' ')),
              GasReportLengthFormatter().FormatEditText(3.86).ToUtf8());
    EXPECT_EQ(GasReportLengthFormatter().CopyEditFormat().precision, 4);
}

TEST(GasReport, WithoutTheTableOptionOnlyTheOptionsTableIsAdded) {
    auto record = FreeRecord();
    CRecordingPage page;
    void* last = record->AddReportSection(page, nullptr);
    ASSERT_EQ(page.tables.size(), 1u);
    // A null starting item is allowed and gives a table that is attached to nothing.
    EXPECT_EQ(page.tables[0].placedAfter, 0);
    EXPECT_EQ(CRecordingPage::Number(last), 1);
}

TEST(GasReport, RecordHookBuildsOnTheRegisteredPageAndNothingWithoutOne) {
    SFactoryGuard guard;
    auto record = FreeRecord();
    // Only the addresses matter: four distinct variables show whether the pointers are passed on
    // unchanged and in the right order.
    int section = 0, model = 0, exportOptions = 0, previous = 0;
    CDataContainer& asRecord = *record;
    EXPECT_EQ(asRecord.AddReportSection(&section, &model, &exportOptions, &previous), &previous)
        << "no report side registered: nothing is added";

    CRecordingPage page;
    void* seen[3] = {};
    // The lambda holds page and seen by reference, so it may be called only while this test runs;
    // the guard at the top unregisters it.
    SetGasReportPageFactory([&](void* s, void* m, void* e) -> std::unique_ptr<IGasReportPage> {
        seen[0] = s;
        seen[1] = m;
        seen[2] = e;
        // The recording page lives in the test; hand out a forwarding page.
        struct SForward : IGasReportPage {
            // The factory must give up ownership of what it returns. This wrapper can be destroyed
            // by the caller while the recording page, with its tables, stays readable for the
            // checks below.
            explicit SForward(CRecordingPage& p) : page(p) {}
            std::unique_ptr<IGasOptionTable> AddOptionTable(void*& a, const CStr& t,
                                                            bool show) override {
                return page.AddOptionTable(a, t, show);
            }
            std::unique_ptr<IGasTabularTable> AddTabularTable(void*& a, uint16_t n,
                                                              const CStr& t) override {
                return page.AddTabularTable(a, n, t);
            }
            CRecordingPage& page;
        };
        return std::make_unique<SForward>(page);
    });
    void* last = asRecord.AddReportSection(&section, &model, &exportOptions, page.Item(4));
    EXPECT_EQ(seen[0], &section);
    EXPECT_EQ(seen[1], &model);
    EXPECT_EQ(seen[2], &exportOptions);
    ASSERT_EQ(page.tables.size(), 1u);
    EXPECT_EQ(page.tables[0].placedAfter, 4);
    EXPECT_EQ(CRecordingPage::Number(last), 1);
}

// ---- options report of the Po and temperature options ----

TEST(GasReport, PoOptionsTableTakesThePoUnitAndTheShowFlag) {
    PoAndTDC po(nullptr, nullptr);
    // Both options are set explicitly because the rows and texts checked below depend on them.
    po.poOption = 0;
    po.temperatureOption = 0;
    CRecordingPage page;
    void* after = page.Item(3);
    void* table = po.AddOptionsTable(page, after, false);
    // The handle is passed by reference and also returned: after goes in as item 3 and comes out
    // as item 1, the first table on this page.
    EXPECT_EQ(table, after) << "the last item becomes the new table";
    ASSERT_EQ(page.tables.size(), 1u);
    const STable& t = page.tables[0];
    EXPECT_EQ(t.placedAfter, 3);
    EXPECT_FALSE(t.show) << "a hidden table hides title and labels";
    CStr unit;
    CBaseUnits::Instance().FormatUnitsText(
        unit, CUnitsTypeList::CUnitsTypeListOf(GasPo_T::Instance()), true);
    ASSERT_FALSE(unit.IsEmpty());
    EXPECT_NE(t.title.ToUtf8().find(unit.ToUtf8()), std::string::npos) << t.title.ToUtf8();
    // The title is a format string with a place for the unit, so a remaining percent sign would
    // mean it was not filled in.
    EXPECT_EQ(t.title.ToUtf8().find('%'), std::string::npos) << "no placeholder left";
    EXPECT_EQ(t.labels, (std::vector<std::string>{Text(6231), Text(6237), Text(8263), Text(6335)}));
    EXPECT_EQ(t.values[1], po.po.FormatWithUnits(0).ToUtf8());
    EXPECT_EQ(t.values[2], Text(6232));

    // Without a registered report side the section-and-model form adds nothing.
    void* previous = page.Item(9);
    int section = 0, model = 0;
    // With no factory registered the previous item comes back as it was, and the recording page
    // still holds only the table from the first call. This relies on earlier tests having cleared
    // their factory.
    EXPECT_EQ(po.AddOptionsTable(&section, &model, previous, true), page.Item(9));
    EXPECT_EQ(page.tables.size(), 1u);
}

// ---- the page over the report model's builders ----

namespace {

struct SFakeItem {
    int number = 0;
};
// Owns the items through unique_ptr, so the item pointers handed out as positions stay valid when
// the vector grows. The log keeps builder calls in the order they arrive, across all tables.
struct SFakeModel {
    std::vector<std::unique_ptr<SFakeItem>> items;
    std::vector<std::string> log;
};
struct SFakeSection {};

// Shaped like the report model's option-table builder: made by ConstructAfterFlagged, it places
// its table below the last item and makes it the last item.
struct SFakeOptionBuilder {
    SFakeModel* model;
    // The log entry must be written before last is replaced, since it records the number of the
    // table above, with 0 for none. A first table logs after=0 and becomes item 1; the next logs
    // after=1.
    static SFakeOptionBuilder ConstructAfterFlagged(bool show, SFakeSection*, SFakeItem*& last,
                                                    const CStr& title, int32_t left, int32_t right,
                                                    SFakeModel& model) {
        model.items.push_back(std::make_unique<SFakeItem>());
        model.items.back()->number = static_cast<int>(model.items.size());
        model.log.push_back("option " + title.ToUtf8() + " show=" + std::to_string(show) +
                            " after=" + std::to_string(last ? last->number : 0) + " " +
                            std::to_string(left) + ".." + std::to_string(right));
        last = model.items.back().get();
        return SFakeOptionBuilder{&model};
    }
    void AddRow(const CStr& label, const CStr& value) {
        model->log.push_back(label.ToUtf8() + "=" + value.ToUtf8());
    }
    void AddYesNoRow(const CStr& label, bool flag) {
        model->log.push_back(label.ToUtf8() + "?" + std::to_string(flag));
    }
};
// Works like the option builder but leaves the two position arguments out of the log, so the test
// does not check them for tabular tables.
struct SFakeTabularBuilder {
    SFakeModel* model;
    static SFakeTabularBuilder ConstructAfter(SFakeSection*, SFakeItem*& last, uint16_t count,
                                              const CStr& title, int32_t, int32_t,
                                              SFakeModel& model) {
        model.items.push_back(std::make_unique<SFakeItem>());
        model.items.back()->number = static_cast<int>(model.items.size());
        model.log.push_back("tabular " + title.ToUtf8() + " columns=" + std::to_string(count) +
                            " after=" + std::to_string(last ? last->number : 0));
        last = model.items.back().get();
        return SFakeTabularBuilder{&model};
    }
    void AddColumn(uint16_t index, const CStr& title) {
        model->log.push_back("column " + std::to_string(index) + " " + title.ToUtf8());
    }
    void AddText(uint16_t index, const CStr& text) {
        model->log.push_back("cell " + std::to_string(index) + " " + text.ToUtf8());
    }
};

}  // namespace

TEST(GasReport, RegisteredBuildersPlaceEachTableBelowThePreviousOne) {
    SFactoryGuard guard;
    // The report side supplies its own types here; the page made afterwards turns the untyped
    // section, model and item pointers back into them. The fakes must therefore match the member
    // names and signatures the template uses.
    RegisterGasReportBuilders<SFakeOptionBuilder, SFakeTabularBuilder, SFakeSection, SFakeModel,
                              SFakeItem>();
    SFakeSection section;
    SFakeModel model;
    CPsatVsTDC psat;
    // Starts from an empty table so that the added point is the only one and the log holds exactly
    // one cell per column.
    psat.Clear();
    psat.AddPoint(600.5, 75.5);
    std::unique_ptr<IGasReportPage> page = MakeGasReportPage(&section, &model, nullptr);
    ASSERT_TRUE(page);
    void* after = nullptr;
    {
        // The inner block destroys the option builder before the next table is started.
        auto table = page->AddOptionTable(after, S("T"), false);
        table->AddRow(S("a"), S("1"));
        table->AddYesNoRow(S("b"), true);
    }
    // Here after already points to the first item, so the saturation table must log after=1 and
    // then move the pointer on to the second.
    psat.AddReportTable(*page, after);
    ASSERT_EQ(model.items.size(), 2u);
    EXPECT_EQ(after, model.items[1].get());
    // The whole log is compared, so order counts as well as content: table, then rows or column
    // titles, then cells. The yes/no row reaches the builder as a flag, logged as 1, and not as
    // text.
    const std::vector<std::string> expected = {
        "option T show=0 after=0 75..775",
        "a=1",
        "b?1",
        "tabular " + Text(3232) + " columns=3 after=1",
        "column 0 ",
        "column 1 " +
            CStr(LoadFormat(3233) % DPoPress::Formatter().GetUnitsText().ToWide()).ToUtf8(),
        "column 2 " +
            CStr(LoadFormat(3234) % DPsatTemperature::Formatter().GetUnitsText().ToWide()).ToUtf8(),
        "cell 0 1",
        "cell 1 " + DPoPress::Formatter().FormatEditText(600.5).ToUtf8(),
        "cell 2 " + DPsatTemperature::Formatter().FormatEditText(75.5).ToUtf8(),
    };
    EXPECT_EQ(model.log, expected);
    EXPECT_FALSE(MakeGasReportPage(&section, nullptr, nullptr)) << "no model, no page";
    EXPECT_FALSE(MakeGasReportPage(nullptr, &model, nullptr)) << "no section, no page";
}

// ---- the sample export's adsorptive part ----

TEST(GasSampleXml, WritesTheAnalysisAdsorptiveOfTheSampleIntoItsInformation) {
    // A sample whose conditions hold the analysis adsorptive and, beside it, the
    // saturation-pressure gas: only the analysis adsorptive belongs in the export.
    CAdsorptiveDataSubset sample(nullptr, CFileSpec(), 0, 300, S("none"));
    // Parents are passed by pointer and declared before their children, so the children are
    // destroyed first. The saturation gas is also created before the analysis one, so an export
    // that took the first adsorptive it met would write Kr instead of Ar.
    CGasAdsAdsorptiveData conditions(&sample, 302, S("none"));
    CPsatAdsorptiveData psatGas(&conditions);
    psatGas.SetAdsorptiveName(S("Kr"));
    CAnalysisCondAdsorptiveData analysis(&conditions);
    analysis.SetAdsorptiveName(S("Ar"));
    analysis.Data().molecularWeight = 39.95;

    // Both targets must give the same document: from the root the export has to find the existing
    // sampleInformation element, and from that element it has to write directly into it.
    for (bool intoInfo : {false, true}) {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("root");
        pugi::xml_node info = root.append_child("sampleInformation");
        // An element that is already there makes it visible whether the export appends or inserts
        // in front.
        info.append_child("sampleId");
        ASSERT_TRUE(WriteSampleAdsorptiveXml(intoInfo ? info : root, sample));
        EXPECT_EQ(std::distance(root.children().begin(), root.children().end()), 1)
            << "no second sample information element";
        EXPECT_FALSE(info.child("sampleInformation")) << "nothing nested";
        EXPECT_STREQ(info.child("adsorptive").child("value").text().get(), "Ar");
        EXPECT_DOUBLE_EQ(info.child("molecularWeight").child("value").text().as_double(), 39.95);
        EXPECT_STREQ(info.first_child().name(), "sampleId") << "appended after what was there";
    }

    CAdsorptiveDataSubset empty(nullptr, CFileSpec(), 0, 300, S("none"));
    pugi::xml_document doc;
    EXPECT_FALSE(WriteSampleAdsorptiveXml(doc.append_child("root"), empty));
    // doc.first_child() is the root element, so its first child must be missing: the failed export
    // left no empty elements behind.
    EXPECT_FALSE(doc.first_child().first_child()) << "a sample without adsorptive adds nothing";
}

// ---- reflection ----

TEST(GasMeta, PoOptionsAndBackfillAreDescribedMemberByMember) {
    RegisterGasDescriptions();
    PoAndTDC po(nullptr, nullptr);
    // The description holds its own texts, so this one still shows the old state after po changes
    // and can be compared with a second.
    NMeta::STypeValue before = NMeta::Describe<PoAndTDC>(&po);
    ASSERT_EQ(before.m_first.size(), 12u);
    EXPECT_EQ(before.m_first[4]->m_name.ToUtf8(), Text(3509)) << "bath temperature";
    po.bathTemperature.SetValue(87.3);
    NMeta::STypeValue after = NMeta::Describe<PoAndTDC>(&po);
    std::vector<size_t> changed;
    for (size_t i = 0; i < before.m_first.size(); ++i)
        if (before.m_first[i]->m_value.Text() != after.m_first[i]->m_value.Text())
            changed.push_back(i);
    // Exactly one index may differ. This shows that entry 4 reads the bath temperature and that no
    // other entry is tied to the same member.
    EXPECT_EQ(changed, std::vector<size_t>{4});
    EXPECT_NE(after.m_first[4]->m_display.ToUtf8().find("87.3"), std::string::npos);

    // A stand-in with the backfill options' shape (the real class lives with the conditions).
    struct SBackfill : CDataContainer {
        void SetDefaults() override {}
        uint32_t GetDataSize() const override { return 1; }
        uint16_t ReadData(CInStream&) override { return 1; }
        uint16_t WriteData(COutStream&) const override { return 1; }
        uint16_t first = 1;
        uint16_t second = 0;
        CStr gas{u"He"};
    };
    // Member pointers let the description be registered for a class that the library does not know
    // by name. Their order sets the order of the described entries.
    RegisterAnalysisBackfDescription(&SBackfill::first, &SBackfill::second, &SBackfill::gas);
    SBackfill backfill;
    // The template argument is the base class, yet three members come back, so the description is
    // looked up by the object's actual type.
    NMeta::STypeValue described = NMeta::Describe<CDataContainer>(&backfill);
    ASSERT_EQ(described.m_first.size(), 3u);
    EXPECT_EQ(described.m_first[0]->m_name.ToUtf8(), Text(3541));
    EXPECT_EQ(described.m_first[1]->m_value.ToUtf8(), "0");
    EXPECT_EQ(described.m_first[2]->m_value.ToUtf8(), "He");
    EXPECT_EQ(NMeta::FindTypeDesc(typeid(SBackfill)).getter().ToUtf8(), Text(8693));
}

TEST(GasMeta, ThePsatAdsorptiveIsItsGasAdsorptionPartUnderALabelOfItsOwn) {
    RegisterGasDescriptions();
    CAdsorptiveDataSubset sample(nullptr, CFileSpec(), 0, 300, S("none"));
    CGasAdsAdsorptiveData conditions(&sample, 302, S("none"));
    CPsatAdsorptiveData psat(&conditions);
    psat.Data().description = S("Po gas");
    psat.SetAdsorptiveName(S("Kr"));
    psat.Data().dosingMode = 9;  // no such mode
    psat.Data().nonCondensable = 1;
    psat.Data().nonIdealityFactor = 7.5e-5;
    EXPECT_EQ(NMeta::FindTypeDesc(typeid(psat)).getter().ToUtf8(), Text(8684));

    // One member, the gas-adsorption part, unnamed as base parts are; it holds the adsorptive
    // record that the gas-adsorption record describes.
    const NMeta::STypeValue tree = NMeta::Describe<CPsatAdsorptiveData>(&psat);
    // Plain values are listed in m_first and nested parts in m_second. This record has no values
    // of its own, so the checks go down two levels, from the part to the adsorptive, before
    // reading any.
    EXPECT_TRUE(tree.m_first.empty());
    ASSERT_EQ(tree.m_second.size(), 1u);
    const NMeta::STypeValue& part = *tree.m_second[0];
    EXPECT_EQ(part.m_name.ToUtf8(), "");
    ASSERT_EQ(part.m_second.size(), 1u);
    const NMeta::STypeValue& adsorptive = *part.m_second[0];
    EXPECT_EQ(adsorptive.m_name.ToUtf8(), Text(3203));
    struct SRow {
        unsigned name;
        std::string shown;
    };
    // Pairs the resource id of a member's name with its displayed text. An empty text means the
    // display is not compared, so for 3482 only the name is checked.
    const SRow rows[] = {{3464, "\"Po gas\""}, {3470, "\"Kr\""},   {3471, Text(3433)},
                         {3482, ""},           {3483, Text(1480)}, {3484, "7.5e-05"}};
    // More members than listed are allowed, but fewer would make the loop read past the end.
    ASSERT_GE(adsorptive.m_first.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(adsorptive.m_first[i]->m_name.ToUtf8(), Text(rows[i].name)) << i;
        if (!rows[i].shown.empty()) {
            EXPECT_EQ(adsorptive.m_first[i]->m_display.ToUtf8(), rows[i].shown) << i;
        }
    }
}

// ---- start-up and exit ----

TEST(GasStartup, OneCallRegistersWhatTheProgramNeedsAndExitUndoesTheHooks) {
    CScratch dir;
    CQuietSink sink;
    CProgram program(dir.Path());
    // Removes types registered earlier in the process, so the document created below can only come
    // from what StartGasLibrary registers.
    ClearSubsetDocTypes();
    const CStr previousFolder = GetUserDataFolder();
    // The second entry answers whether a numbered switch is on; here only 12 is.
    StartGasLibrary({S(dir.Path()), [](int n) { return n == 12; }});
    EXPECT_EQ(GetUserDataFolder().ToUtf8(), dir.Path());
    EXPECT_TRUE(FindDialogTemplate(1380)) << "the adsorptive editor's form";
    EXPECT_TRUE(FindDialogTemplate(1379)) << "the saturation table's form";
    // The caller owns the created document, so it goes straight into a unique_ptr. The file name
    // lies in the scratch folder, which keeps the new document away from real data.
    std::unique_ptr<CCoordSubset> document(CreateSubsetDocument(CAdsorptiveDataSubset::kSubsetId,
                                                                CFileSpec(S(dir.File("new.ADP"))),
                                                                kAccessExclusive, false));
    EXPECT_TRUE(dynamic_cast<CGasAdsAdsorptiveData*>(document.get()))
        << "the adsorptive document type is the gas-adsorption record";
    // Releases the document, opened for exclusive access, while the library is still running.
    document.reset();
    CGasAdsAdsorptiveData record(nullptr, CFileSpec(), 0, 320, S("N2"));
    GiveOptions(record, {1029, 7169});
    EXPECT_EQ(record.GetEditorTemplateId(), 5390) << "the option key's switch 12 is seen";

    StopGasLibrary();
    // The same record answered 5390 before the stop, so the switch is asked on each call and not
    // remembered in the record.
    EXPECT_EQ(record.GetEditorTemplateId(), 5369) << "the switches are dropped at exit";
    // The test itself clears the document types and restores the folder, so later tests do not
    // inherit the scratch path.
    ClearSubsetDocTypes();
    SetUserDataFolder(previousFolder);
}
