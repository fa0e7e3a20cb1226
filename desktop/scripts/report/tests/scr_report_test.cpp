// Script reports over a recorded service test: the report options and their list stored and read
// back (in a file and byte for byte), the older record forms, the data report's generation into a
// report model with its table item, its error texts and status lines, and the log report.
#include "desktop/scripts/report/scr_report_opt.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QStatusBar>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/scripts/report/scr_choose_reports.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/report/tests/scr_report_dlg_support.h"
#include "desktop/scripts/sample/tests/scr_test_support.h"
#include "desktop/scripts/scr_library.h"

using namespace rtest;
using scrtest::MakeBlock;

namespace {

// Checks the script reports from their stored bytes up to the finished report model. The storage
// tests write a record to bytes, compare them with a layout put together by hand, and read older
// or damaged forms back through the same record classes. The file tests save a service test or an
// options file, close it and open it again. The generation tests run reports over a recorded
// sample and look at the items and cells that land in the model. A common fixture supplies the
// scratch folder, the file manager and a sample with known points.
std::vector<uint8_t> RecordBytes(const CBaseDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

// Expected layouts take the bytes of a text from its own Write, so the tests pin where a text
// stands in a record and not how it is encoded.
std::vector<uint8_t> StoredText(const CStr& text) {
    COutStream out;
    text.Write(out);
    return out.Take();
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Low byte first: 2000 is 0x07D0 and goes in as D0 07.
void AppendU16(std::vector<uint8_t>& to, uint16_t v) {
    to.push_back(static_cast<uint8_t>(v & 0xFF));
    to.push_back(static_cast<uint8_t>(v >> 8));
}

// Older records keep a title in a field of fixed width. The text is padded with zeros, so "Ramp"
// at width 64 is 4 letters and 60 zeros; a text longer than the width would be cut.
std::vector<uint8_t> Narrow(const std::string& text, size_t width) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(width, 0);
    return bytes;
}

template <typename T>
bool ReadBytes(T& record, const std::vector<uint8_t>& bytes) {
    CInStream in(bytes);
    // Passes on what Read says and nothing more; bytes left over in the stream are not looked at.
    return record.Read(in) != 0;
}

// Gives each test its own scratch folder and file manager, while the application, the script
// library and the report kinds are set up once for the suite. The manager is declared after dir
// and so is destroyed first.
class ScrReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scrdlg::App();
        scrtest::EnsureTestLibrary();
        SScrLibrary& library = GetScriptLibrary(0);
        // The library is program-wide, so the signals are set only if nothing has filled it yet.
        if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
        RegisterScriptReports();
    }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // A name that does not exist yet gives a new, complete sample in the scratch folder; a saved
    // one is read back.
    std::unique_ptr<CScrSample> Open(const std::string& name, int32_t mode = kAccessExclusive) {
        return std::make_unique<CScrSample>(0, &manager, At(name), mode, 0);
    }
    static CScrReportOpt& Options(CScrSample& s) {
        // The options belong to the sample, so the reference is good only while the sample lives.
        return *dynamic_cast<CScrReportOpt*>(s.GetReportOptions());
    }

    // A service test whose script records channels 1 and 3 into "Continuous" (table 0) and has
    // an empty table "Quiet" (table 1); 10 points recorded 100 ms apart from 5,000 ms on, point i
    // holding i + 5 and i + 5.1... (see MakeBlock).
    std::unique_ptr<CScrSample> MakeRecordedSample(const std::string& name) {
        auto s = Open(name);
        EXPECT_TRUE(s->IsComplete());
        CScrRecTableList& tables = s->GetAnalysisConditions()->GetScript().GetRecTables();
        // Tables are numbered in the order they are added, and the block below is meant for table
        // 0, so this one has to come first.
        CScrRecTable* continuous = tables.Add(CStr(u"Continuous"));
        continuous->Channels() = {1, 3};
        tables.Add(CStr(u"Quiet"))->Channels() = {2};
        // Two channels and ten points. The 50 moves the points on by 50 steps of 100 ms, which
        // puts the first at 5,000 ms and gives the values a base of 50.
        const std::vector<uint8_t> block = MakeBlock(0, 2, true, 0, 10, 50);
        EXPECT_TRUE(s->GetCollectedData()->AddBlock(block.data(), block.size()));
        return s;
    }

    CScratchDir dir;
    CFileManager manager{S("6573")};
};

// ---- stored forms ----

TEST_F(ScrReportTest, LogReportAndListStoreTheirLayouts) {
    CScrRptList list(0);
    auto log = std::make_unique<CScrRptLog>();
    log->SetTitle(CStr(u"Run log"));
    log->SetSelected(false);
    list.InsertAt(std::move(log), 0);

    // A list writes its version and the number of reports, then a kind tag and the report's own
    // record for each of them.
    std::vector<uint8_t> expected = {1};  // list version
    AppendU16(expected, 1);               // count
    AppendU16(expected, 0);               // kind tag: log
    expected.push_back(2);                // log version
    Append(expected, StoredText(CStr(u"Run log")));
    AppendU16(expected, 0);  // not selected
    EXPECT_EQ(RecordBytes(list), expected);
    // The announced size has to match what Write puts out.
    EXPECT_EQ(list.GetDataSize(), expected.size());

    CScrRptList back(0);
    ASSERT_TRUE(ReadBytes(back, expected));
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetAt(0)->GetTitle().ToUtf8(), "Run log");
    EXPECT_FALSE(back.GetAt(0)->IsSelected());
    // Writing the list that was read gives the same bytes again, so nothing was lost or changed on
    // the way.
    EXPECT_EQ(RecordBytes(back), expected);
}

TEST_F(ScrReportTest, NewReportsHaveTheirDefaults) {
    CScrRptLog log;
    EXPECT_EQ(log.GetTitle().ToUtf8(), CStr::CStrFromResource(3313).ToUtf8());
    EXPECT_TRUE(log.IsSelected());
    EXPECT_FALSE(log.IsEditable());
    // The 3 bytes beside the title are the version byte and the two-byte selected flag.
    EXPECT_EQ(log.GetDataSize(), log.GetTitle().GetStreamSize() + 3);

    CScrRptData data(0);
    EXPECT_EQ(data.GetTitle().ToUtf8(), "Report");
    // The fixture gives its first table the same name, so a report left at its defaults finds
    // recorded points there.
    EXPECT_EQ(data.GetTableName().ToUtf8(), "Continuous");
    EXPECT_TRUE(data.IsSelected());
    EXPECT_EQ(data.GetItemCount(), 0);
    // A data report needs collected data; the log report is less strict and accepts null.
    EXPECT_FALSE(data.IsApplicable(nullptr));

    // The show-if record of this system: version 1, always shown, no entries.
    CScrRptTable table(0);
    EXPECT_EQ(RecordBytes(table.ShowIf()), (std::vector<uint8_t>{1, 1, 0}));
}

TEST_F(ScrReportTest, DataReportStoresItsItemsBehindTags) {
    CScrRptData report(0);
    report.SetTitle(CStr(u"Leak"));
    report.SetTableName(CStr(u"Rise"));
    auto table = std::make_unique<CScrRptTable>(0);
    table->SetTitle(CStr(u"Points"));
    // This and the next value differ from the defaults, so a copy that fell back to defaults would
    // show.
    table->m_window.everyNth = 3;
    table->m_columnKinds[2] = CScrRptTable::kRecordedTime;
    report.InsertItem(std::move(table), 0);

    std::vector<uint8_t> expected = {2};
    Append(expected, StoredText(CStr(u"Leak")));
    Append(expected, StoredText(CStr(u"Rise")));
    AppendU16(expected, 1);  // selected
    AppendU16(expected, 1);  // item count
    AppendU16(expected, 0);  // table tag
    // The item's bytes come from the item itself; TableItemStoresItsLayout checks them field by
    // field.
    Append(expected, RecordBytes(*report.GetItem(0)));
    EXPECT_EQ(RecordBytes(report), expected);
    EXPECT_EQ(report.GetDataSize(), expected.size());

    // The copy is deep and equal byte for byte.
    std::unique_ptr<CScrRpt> copy = report.Clone();
    EXPECT_EQ(RecordBytes(*copy), expected);
    auto* copied = dynamic_cast<CScrRptData*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // Different objects behind equal bytes: changing an item of the copy leaves the original
    // alone.
    EXPECT_NE(copied->GetItem(0), report.GetItem(0));
    auto* copiedTable = dynamic_cast<CScrRptTable*>(copied->GetItem(0));
    ASSERT_NE(copiedTable, nullptr);
    EXPECT_EQ(copiedTable->m_window.everyNth, 3);
    EXPECT_EQ(copiedTable->m_columnKinds[2], CScrRptTable::kRecordedTime);
}

TEST_F(ScrReportTest, TableItemStoresItsLayout) {
    CScrRptTable table(0);
    table.SetTitle(CStr(u"T"));
    std::vector<uint8_t> expected = {5, 1, 1, 0};         // version, show-if record
    AppendU16(expected, 1);                               // every n-th
    AppendU16(expected, 0);                               // use start
    Append(expected, std::vector<uint8_t>(8, 0));         // start 0.0
    AppendU16(expected, 0);                               // use end
    // The double 10000.0 is 0x40C3880000000000, written low byte first.
    Append(expected, {0, 0, 0, 0, 0, 0x88, 0xC3, 0x40});  // end 10000.0
    AppendU16(expected, 1);                               // last N
    // Two counts of 2000: the one for the first N points, then the one for the last N.
    AppendU16(expected, 2000);
    AppendU16(expected, 2000);
    // Eight column kinds: 3 is the elapsed time, 2 a channel.
    for (uint16_t k : {3, 2, 2, 2, 2, 2, 2, 2}) AppendU16(expected, k);
    // One channel per column. The time column has none and stores 0xFFFF, so channels 0 to 6 start
    // at the second column.
    for (uint16_t c : {0xFFFF, 0, 1, 2, 3, 4, 5, 6}) AppendU16(expected, c);
    Append(expected, StoredText(CStr(u"T")));
    AppendU16(expected, 1);  // time base
    EXPECT_EQ(RecordBytes(table), expected);
    EXPECT_EQ(table.GetDataSize(), expected.size());
}

TEST_F(ScrReportTest, OlderRecordsConvertWhenRead) {
    // Data report version 1: two 64-byte narrow texts.
    std::vector<uint8_t> v1 = {1};
    Append(v1, Narrow("Old report", 64));
    Append(v1, Narrow("Ramp", 64));
    // Not selected, then an item count of 0.
    AppendU16(v1, 0);
    AppendU16(v1, 0);
    CScrRptData data(0);
    ASSERT_TRUE(ReadBytes(data, v1));
    EXPECT_EQ(data.GetTitle().ToUtf8(), "Old report");
    EXPECT_EQ(data.GetTableName().ToUtf8(), "Ramp");
    EXPECT_FALSE(data.IsSelected());
    // The old form matters only for reading: written again, the report carries version 2.
    EXPECT_EQ(RecordBytes(data)[0], 2);

    // Log report version 1: a 64-byte narrow title.
    std::vector<uint8_t> log1 = {1};
    Append(log1, Narrow("Old log", 64));
    AppendU16(log1, 1);
    CScrRptLog log;
    ASSERT_TRUE(ReadBytes(log, log1));
    EXPECT_EQ(log.GetTitle().ToUtf8(), "Old log");

    // Table version 1: no show-if, a 64-byte title, no time base (times are raw).
    std::vector<uint8_t> t1 = {1};
    // Every second point, with the start time in use. After the two times come count mode 0, a
    // first count of 5 and a last count of 6.
    AppendU16(t1, 2);
    AppendU16(t1, 1);
    Append(t1, std::vector<uint8_t>(8, 0));
    AppendU16(t1, 0);
    Append(t1, std::vector<uint8_t>(8, 0));
    AppendU16(t1, 0);
    AppendU16(t1, 5);
    AppendU16(t1, 6);
    for (int k = 0; k < 16; ++k) AppendU16(t1, 0);
    Append(t1, Narrow("Old table", 64));
    CScrRptTable table(0);
    ASSERT_TRUE(ReadBytes(table, t1));
    EXPECT_EQ(table.GetTitle().ToUtf8(), "Old table");
    EXPECT_EQ(table.m_window.everyNth, 2);
    EXPECT_EQ(table.m_window.firstN, 5);
    // The missing time base reads as 0, unlike the 1 that a new table stores.
    EXPECT_EQ(table.m_window.timeBase, 0);
    // A record without a show-if condition is taken as one that is shown unconditionally.
    EXPECT_EQ(table.ShowIf().m_always, 1);

    // Table version 4: a legacy show-if word in place of the record.
    std::vector<uint8_t> t4 = RecordBytes(CScrRptTable(0));
    t4[0] = 4;
    // The three bytes of the show-if record go out and four zero bytes come in, so the rest of the
    // record moves by one byte.
    t4.erase(t4.begin() + 1, t4.begin() + 4);
    t4.insert(t4.begin() + 1, {0, 0, 0, 0});
    CScrRptTable legacy(0);
    ASSERT_TRUE(ReadBytes(legacy, t4));
    EXPECT_EQ(legacy.ShowIf().m_always, 1);
}

TEST_F(ScrReportTest, UnknownKindTagsLeaveEmptyListsOnSoundStreams) {
    // A report list with a log report and then a tag of no report kind.
    std::vector<uint8_t> list = {1};
    // Two reports are announced, but the second tag, 7, belongs to no kind.
    AppendU16(list, 2);
    AppendU16(list, 0);
    Append(list, RecordBytes(CScrRptLog()));
    AppendU16(list, 7);
    CScrRptList reports(0);
    // A report already in the list, to show that reading clears out what was there.
    reports.InsertAt(std::make_unique<CScrRptLog>(), 0);
    EXPECT_TRUE(ReadBytes(reports, list));
    // The good log report ahead of the unknown tag is dropped too, so no half-read list remains.
    EXPECT_EQ(reports.GetCount(), 0);

    // A data report whose item list holds a tag above 4.
    CScrRptData report(0);
    report.InsertItem(std::make_unique<CScrRptTable>(0), 0);
    std::vector<uint8_t> bytes = RecordBytes(report);
    // The table is the last thing in the record and its two-byte tag stands right before it, so
    // the tag begins at the total size less the table's size less 2.
    const size_t tagAt = bytes.size() - report.GetItem(0)->GetDataSize() - 2;
    bytes[tagAt] = 5;
    CScrRptData back(0);
    EXPECT_TRUE(ReadBytes(back, bytes));
    EXPECT_EQ(back.GetItemCount(), 0);

    // A stream that ends inside the list fails it.
    list.resize(5);
    // Five bytes are the version, the count and the first tag, so the stream stops where the log
    // record should begin.
    EXPECT_FALSE(ReadBytes(reports, list));
}

TEST_F(ScrReportTest, ReportOptionsRecordLayoutsOfEveryVersion) {
    auto s = Open("layout.svt");
    CScrReportOpt& options = Options(*s);
    options.SetTitle(CStr(u"Opts"));
    std::vector<uint8_t> v3 = {3};
    Append(v3, StoredText(CStr(u"Opts")));
    // Version 3 keeps just the id of the segment that holds the list, not the list itself.
    AppendU16(v3, options.GetListSegmentId());
    EXPECT_EQ(RecordBytes(options), v3);
    EXPECT_EQ(options.GetDataSize(), v3.size());

    // Version 2: a 41-byte title and the segment id.
    std::vector<uint8_t> v2 = {2};
    Append(v2, Narrow("Two", 41));
    AppendU16(v2, 3105);
    ASSERT_TRUE(ReadBytes(options, v2));
    EXPECT_EQ(options.GetTitle().ToUtf8(), "Two");
    EXPECT_EQ(options.GetListSegmentId(), 3105);

    // Version 1: the list inline.
    CScrRptList inline_list(0);
    inline_list.InsertAt(std::make_unique<CScrRptData>(0), 0);
    inline_list.InsertAt(std::make_unique<CScrRptLog>(), 1);
    std::vector<uint8_t> v1 = {1};
    Append(v1, Narrow("One", 41));
    Append(v1, RecordBytes(inline_list));
    ASSERT_TRUE(ReadBytes(options, v1));
    EXPECT_EQ(options.GetTitle().ToUtf8(), "One");
    // An inline list comes from no segment, which the id 0 says.
    EXPECT_EQ(options.GetListSegmentId(), 0);
    ASSERT_EQ(options.GetList().GetCount(), 2);
    EXPECT_EQ(options.GetList().GetAt(1)->GetKind(), CScrRpt::kLog);

    // Newer than this program: refused, defaults.
    v3[0] = 4;
    EXPECT_FALSE(ReadBytes(options, v3));
    // A refused record does not leave the earlier state either: the title "One" and its two
    // reports give way to the defaults.
    EXPECT_EQ(options.GetTitle().ToUtf8(), "Script Test Report Options");
    EXPECT_EQ(options.GetList().GetCount(), 0);
}

// ---- in files ----

TEST_F(ScrReportTest, ReportListLivesInItsOwnSegmentOfTheServiceTestFile) {
    {
        // The block ends the first sample, so that the one opened below takes its state from the
        // file and not from memory.
        auto s = MakeRecordedSample("opts.svt");
        CScrReportOpt& options = Options(*s);
        options.SetTitle(CStr(u"Leak reports"));
        auto data = std::make_unique<CScrRptData>(0);
        data->InsertItem(std::make_unique<CScrRptTable>(0), 0);
        options.GetList().InsertAt(std::move(data), 0);
        options.GetList().InsertAt(std::make_unique<CScrRptLog>(), 1);
        options.GetList().GetAt(1)->SetSelected(false);
        // The empty spec saves to the sample's own file. By the end of the save the list has a
        // segment id from 3100 to 3409.
        ASSERT_NE(s->Create(CFileSpec()), 0);
        EXPECT_GE(options.GetListSegmentId(), 3100);
        EXPECT_LE(options.GetListSegmentId(), 3409);
        EXPECT_EQ(s->GetSelectedReportCount(), 1);
    }
    auto s = Open("opts.svt");
    ASSERT_TRUE(s->IsComplete());
    CScrReportOpt& options = Options(*s);
    EXPECT_EQ(options.GetTitle().ToUtf8(), "Leak reports");
    ASSERT_EQ(options.GetList().GetCount(), 2);
    auto* data = dynamic_cast<CScrRptData*>(options.GetList().GetAt(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetItemCount(), 1);
    EXPECT_FALSE(options.GetList().GetAt(1)->IsSelected());
    // The sample handed its script's tables over.
    EXPECT_EQ(options.GetList().GetRecTables(),
              &s->GetAnalysisConditions()->GetScript().GetRecTables());

    // Further saves replace the list segment rather than leaving old ones behind: the file
    // keeps two segments, the script's and the list's.
    const auto segments = [&s] {
        int n = 0;
        // Goes through the whole id range, so a list left behind under an old id would be counted
        // too.
        for (uint16_t id = 3100; id <= 3409; ++id) n += s->GetRootFile()->HasSubset(id) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(segments(), 2);
    // Together with the first save this makes three; a new list segment per save would bring the
    // count to 4.
    ASSERT_NE(s->Create(CFileSpec()), 0);
    ASSERT_NE(s->Create(CFileSpec()), 0);
    EXPECT_EQ(segments(), 2);
    EXPECT_TRUE(s->GetRootFile()->HasSubset(options.GetListSegmentId()));
}

TEST_F(ScrReportTest, ReportOptionsFileOfItsOwn) {
    const CFileSpec optionsFile = At("reports.sro");
    {
        // Here the options are the root of a file of their own, with no service test around them.
        CScrReportOpt options(0, &manager, optionsFile, kAccessExclusive);
        ASSERT_TRUE(options.IsOpen());
        options.SetTitle(CStr(u"Standard"));
        options.GetList().InsertAt(std::make_unique<CScrRptData>(0), 0);
        ASSERT_NE(options.Create(CFileSpec()), 0);
    }
    CScrReportOpt back(0, &manager, optionsFile, kAccessSharedRead);
    ASSERT_TRUE(back.IsOpen());
    EXPECT_EQ(back.GetTitle().ToUtf8(), "Standard");
    EXPECT_EQ(back.GetList().GetCount(), 1);
    // The file names its kind in one attribute and repeats the options' title in another.
    EXPECT_EQ(back.GetRootFile()->GetAttribute(kAttrDocumentKind).ToUtf8(), "ROpts");
    EXPECT_EQ(back.GetRootFile()->GetAttribute(kAttrDescription).ToUtf8(), "Standard");
}

// The report-choice dialog: one check line per report and no blank line; toggling a line changes
// the report's flag while the dialog is still open; OK keeps the toggles, Cancel puts every flag
// back.
TEST_F(ScrReportTest, ReportChoiceDialogTogglesFlagsAtOnceAndCancelRestoresThem) {
    struct SChoiceCase {
        bool ok;
        std::vector<bool> after;
    };
    // The flags start as true, false, true. The clicks turn the first off and the second on, so OK
    // ends with false, true, true and Cancel with the starting flags.
    const SChoiceCase cases[] = {{true, {false, true, true}}, {false, {true, false, true}}};
    for (const SChoiceCase& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        // A file per case, so the second case starts from an empty list.
        auto s = Open(c.ok ? "choose-ok.svt" : "choose-cancel.svt");
        CScrRptList& list = Options(*s).GetList();
        const char16_t* titles[] = {u"First", u"Second", u"Third"};
        for (uint16_t n = 0; n < 3; ++n) {
            auto log = std::make_unique<CScrRptLog>();
            log->SetTitle(CStr(titles[n]));
            log->SetSelected(n != 1);
            list.InsertAt(std::move(log), n);
        }
        QStringList lines;
        std::vector<bool> checked;
        std::vector<bool> flagsWhileOpen;
        // Queued now and run inside EditReportOptions, which does not return until the dialog has
        // closed; the locals captured by reference are therefore still alive.
        scrdlg::OnOpenDialog([&](QWidget* dlg) {
            auto* box = scrdlg::Ctl<QListWidget>(dlg, kScrCtlChooseList);
            ASSERT_NE(box, nullptr);
            EXPECT_NE(dlg->findChild<QStatusBar*>(), nullptr);
            for (int i = 0; i < box->count(); ++i) {
                lines << box->item(i)->text();
                checked.push_back(box->item(i)->checkState() == Qt::Checked);
            }
            // The user clicks the check marks of the first and second lines.
            box->item(0)->setCheckState(Qt::Unchecked);
            box->item(1)->setCheckState(Qt::Checked);
            for (uint16_t n = 0; n < list.GetCount(); ++n)
                flagsWhileOpen.push_back(list.GetAt(n)->IsSelected());
            scrdlg::Click(dlg, c.ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(s->EditReportOptions(nullptr), c.ok ? 1 : 0);
        EXPECT_EQ(lines, QStringList({"First", "Second", "Third"}));
        EXPECT_EQ(checked, std::vector<bool>({true, false, true}));
        EXPECT_EQ(flagsWhileOpen, std::vector<bool>({false, true, true}));
        std::vector<bool> after;
        for (uint16_t n = 0; n < list.GetCount(); ++n) after.push_back(list.GetAt(n)->IsSelected());
        EXPECT_EQ(after, c.after);
    }
}

// ---- generation ----

std::vector<std::string> CellTexts(const CReportTableData& table, size_t column) {
    // One text per row from the top. The column number counts the columns of the finished table,
    // not the eight slots of the report item.
    std::vector<std::string> out;
    for (const CStr& t : table.GetColumn(column)->m_column->GetTexts()) out.push_back(t.ToUtf8());
    return out;
}

TEST_F(ScrReportTest, DataReportWritesHeadingAndTableRowsOfTheRecordedPoints) {
    auto s = MakeRecordedSample("gen.svt");
    CScrRptData report(0);
    report.SetTitle(CStr(u"Pressure rise"));
    auto table = std::make_unique<CScrRptTable>(0);
    table->SetTitle(CStr(u"Every third"));
    table->m_window.everyNth = 3;
    // Four of the eight slots ask for something, and one of those names a channel the table lacks.
    // Three columns come out: elapsed time, channel 3 and recorded time.
    table->m_columnKinds = {CScrRptTable::kElapsedTime,  CScrRptTable::kChannel,
                            CScrRptTable::kNone,         CScrRptTable::kChannel,
                            CScrRptTable::kRecordedTime, CScrRptTable::kNone,
                            CScrRptTable::kNone,         CScrRptTable::kNone};
    table->m_columnChannels[1] = 3;
    table->m_columnChannels[3] = 2;  // not recorded in "Continuous": left out
    report.InsertItem(std::move(table), 0);
    ASSERT_TRUE(report.IsApplicable(s->GetCollectedData()));

    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Service"));
    // The items go into the section; the return value is the last one added, here the table.
    CReportDataItemBase* last = report.GenerateReport(
        *section, model, nullptr, &s->GetAnalysisConditions()->GetScript().GetRecTables(),
        s->GetCollectedData(), s->GetSampleLog());
    ASSERT_EQ(section->GetItemCount(), 2u);
    auto* heading = dynamic_cast<CReportTextData*>(section->GetItem(0));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->GetText().ToUtf8(), "Pressure rise");
    EXPECT_EQ(heading->GetFont().m_size, 18);
    EXPECT_TRUE(heading->GetFont().m_styleBits & SReportFont::kBold);
    EXPECT_EQ(heading->GetRect(), (SReportRect{30, 0, 775, 20}));
    // The heading comes first and hangs on nothing, while the table is attached below it.
    EXPECT_EQ(heading->GetAttachMode(), CReportDataItemBase::kModeNone);

    auto* rows = dynamic_cast<CReportTableData*>(section->GetItem(1));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(last, rows);
    EXPECT_EQ(rows->GetTitle().ToUtf8(), "Every third");
    EXPECT_EQ(rows->GetAttachMode(), CReportDataItemBase::kModeBelow);
    // Ten points 0..9 every third: 0, 3, 6 and 9 (the graph over them would take three).
    EXPECT_EQ(CellTexts(*rows, 0),
              (std::vector<std::string>{"0:00:00.00", "0:00:00.30", "0:00:00.60", "0:00:00.90"}));
    // Channel 3 is the second recorded signal: values i + 50 + 0.1 in the channel's format.
    const SScrLibrary& library = GetScriptLibrary(0);
    // Row 1 is point 3, so channel 3 holds 3 + 50 + 0.1 = 53.1.
    EXPECT_EQ(CellTexts(*rows, 1)[1], library.FormatSignalValue(3, 53.1f).ToUtf8());
    // Recorded time sits in slot 4 but in column 2, as slots 2 and 3 gave no column. Points are
    // 100 ms apart, so a step of three adds 0.30 s to the start at 5 s.
    EXPECT_EQ(CellTexts(*rows, 2),
              (std::vector<std::string>{"0:00:05.00", "0:00:05.30", "0:00:05.60", "0:00:05.90"}));
}

TEST_F(ScrReportTest, MissingOrEmptyTablesGiveErrorTextsAndRaisedStatus) {
    auto s = MakeRecordedSample("errors.svt");
    const CScrRecTableList* tables = &s->GetAnalysisConditions()->GetScript().GetRecTables();
    struct SCase {
        const char* table;
        unsigned textId;
    };
    // "Nowhere" is not among the script's tables, while "Quiet" is there but has recorded nothing;
    // the two get different texts.
    for (const SCase& c : {SCase{"Nowhere", 2204}, SCase{"Quiet", 2210}}) {
        SCOPED_TRACE(c.table);
        CScrRptData report(0);
        report.SetTableName(CStr::FromUtf8(c.table));
        report.InsertItem(std::make_unique<CScrRptTable>(0), 0);
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"S"));
        CReportDataItemBase* item =
            report.GenerateReport(*section, model, nullptr, tables, s->GetCollectedData(), nullptr);
        auto* text = dynamic_cast<CReportTextData*>(item);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetText().ToUtf8(),
                  "Error:" + CStr::CStrFromResource(c.textId).ToUtf8() + " :  " + c.table);
        const SScrRptStatus status = report.GetStatus(tables, s->GetCollectedData());
        // One entry for the report, under the table's name and with the last flag set, although
        // its table item raises nothing itself.
        ASSERT_EQ(status.entries.size(), 1u);
        EXPECT_EQ(status.entries[0].name.ToUtf8(), c.table);
        EXPECT_EQ(status.entries[0].flags, (std::array<uint8_t, 4>{0, 0, 0, 1}));
    }
    // A table item raises nothing of its own.
    CScrRptData fine(0);
    fine.InsertItem(std::make_unique<CScrRptTable>(0), 0);
    // The default table name is "Continuous", which has points, so the report raises no error of
    // its own either.
    EXPECT_FALSE(fine.GetStatus(tables, s->GetCollectedData()).IsRaised());
}

TEST_F(ScrReportTest, TableColumnsAndTimesEdgeCases) {
    // 3,723,450 ms is 1 h (3,600,000), 2 min (120,000), 3 s and 450 ms, shown to hundredths.
    EXPECT_EQ(CScrRptTable::FormatTime(3723450).ToUtf8(), "1:02:03.45");
    // Hours run on past 24 instead of turning into days.
    EXPECT_EQ(CScrRptTable::FormatTime(360000000).ToUtf8(), "100:00:00.00");

    CScrRecTable recorded(nullptr, 0, CStr(u"R"));
    recorded.Channels() = {4, 9};
    CScrRptTable table(0);
    // Defaults: elapsed time, then channels 0..6 as far as they are recorded.
    auto columns = table.GetColumns(recorded);
    // The defaults ask for channels 0 to 6 and the table has 4 and 9, so 4 is the one in both;
    // with the elapsed time that makes two columns.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].channel, 4);
    // The position is the channel's place in the table's own list {4, 9}.
    EXPECT_EQ(columns[1].position, 0);
    // None, a channel not recorded, elapsed time: one column.
    table.m_columnKinds = {CScrRptTable::kNone, CScrRptTable::kChannel, CScrRptTable::kElapsedTime,
                           CScrRptTable::kNone, CScrRptTable::kNone,    CScrRptTable::kNone,
                           CScrRptTable::kNone, CScrRptTable::kNone};
    table.m_columnChannels[1] = 5;
    columns = table.GetColumns(recorded);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].kind, CScrRptTable::kElapsedTime);
}

TEST_F(ScrReportTest, PointWindowsPickTheRightPoints) {
    CScrCollectedData data(nullptr);
    const std::vector<uint8_t> block = MakeBlock(0, 1, true, 0, 100, 0);  // 0..9,900 ms
    ASSERT_TRUE(data.AddBlock(block.data(), block.size()));
    CScrCollTableData& points = data.GetTable(0);
    struct SCase {
        SScrPointWindow window;
        uint32_t start, end;
    };
    SScrPointWindow last10;
    // The count mode stays at its default, the last N points, so the start is 100 - 10 = 90.
    last10.lastN = 10;
    SScrPointWindow first5by2;
    first5by2.countMode = 0;
    first5by2.firstN = 5;
    // Five points taken two apart, 0, 2, 4, 6 and 8, need a range of 5 * 2 = 10 points.
    first5by2.everyNth = 2;
    SScrPointWindow timed;  // from 0.05 to 0.1 minutes: 3,000 to 6,000 ms
    timed.useStart = 1;
    // 0.05 minutes are 3,000 ms, which at 100 ms a point is point 30; 0.1 minutes are point 60,
    // the first one outside the range.
    timed.startMinutes = 0.05;
    timed.useEnd = 1;
    timed.endMinutes = 0.1;
    SScrPointWindow backwards = timed;  // an end before the start gives nothing
    // 0.01 minutes are 600 ms, point 6, which lies before the start; the end is raised to 30 and
    // the range is empty.
    backwards.endMinutes = 0.01;
    SScrPointWindow beyond = timed;  // times past the data end at its end
    beyond.endMinutes = 500;
    const SCase cases[] = {
        {SScrPointWindow{}, 0, 100}, {last10, 90, 100}, {first5by2, 0, 10}, {timed, 30, 60},
        {backwards, 30, 30},         {beyond, 30, 100},
    };
    for (const auto& c : cases) {
        // The end is one past the last point. A default window asks for the last 2000, more than
        // the 100 there are, so it yields the whole table.
        const auto r = c.window.Select(points);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
    }
}

TEST_F(ScrReportTest, LogReportListsTheSampleLog) {
    auto s = MakeRecordedSample("log.svt");
    CDateTime when;
    // Both entries get the same time, so their order in the report cannot come from the times.
    when.SetTime(1700000000);
    s->GetSampleLog()->AddEntry(when, CStr(u"Started"));
    s->GetSampleLog()->AddEntry(when, CStr(u"Done"));
    CScrRptLog log;
    EXPECT_TRUE(log.IsApplicable(nullptr));
    EXPECT_TRUE(log.GetStatus(nullptr, nullptr).entries.empty());
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"S"));
    // Tables and collected data are null here, since the sample log is enough to make this report.
    auto* table = dynamic_cast<CReportTableData*>(
        log.GenerateReport(*section, model, nullptr, nullptr, nullptr, s->GetSampleLog()));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CellTexts(*table, 2), (std::vector<std::string>{"Started", "Done"}));
}

TEST_F(ScrReportTest, OptionSectionsListEveryReport) {
    // Options without a file manager live in memory and can still be listed.
    CScrReportOpt options(0, nullptr);
    options.GetList().InsertAt(std::make_unique<CScrRptLog>(), 0);
    auto data = std::make_unique<CScrRptData>(0);
    data->InsertItem(std::make_unique<CScrRptTable>(0), 0);
    options.GetList().InsertAt(std::move(data), 1);
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"S"));
    options.AddScrReportSection(section, &model, nullptr);
    // Options title table, the log report's, the data report's and its table item's.
    EXPECT_EQ(section->GetItemCount(), 4u);
}

// An item that reports a fixed status, to see the results section judge it.
class CFixedStatusItem : public CScrRptTable {
public:
    CFixedStatusItem(const char* name, std::array<uint8_t, 4> flags) : CScrRptTable(0) {
        m_status.name = CStr::FromUtf8(name);
        m_status.flags = flags;
    }
    // Table and points are ignored, so the status does not depend on what was recorded.
    SScrRptStatusEntry GetStatus(const CScrRecTable&, CScrCollTableData&) override {
        return m_status;
    }

private:
    SScrRptStatusEntry m_status;
};

std::vector<std::string> SectionNames(const CReportModel& model) {
    std::vector<std::string> names;
    for (size_t n = 0; n < model.GetSectionCount(); ++n)
        names.push_back(model.GetSection(n)->GetName().ToUtf8());
    return names;
}

TEST_F(ScrReportTest, GeneratedReportsStartWithTheResultsOfRaisedStatuses) {
    auto s = MakeRecordedSample("results.svt");
    CScrRptList& list = Options(*s).GetList();
    auto judged = std::make_unique<CScrRptData>(0);
    judged->SetTitle(CStr(u"Judged"));
    // Rise raises the second flag and Drift the first, so the two rows have to get different
    // result texts.
    judged->InsertItem(
        std::make_unique<CFixedStatusItem>("Rise", std::array<uint8_t, 4>{0, 1, 0, 0}), 0);
    judged->InsertItem(
        std::make_unique<CFixedStatusItem>("Drift", std::array<uint8_t, 4>{1, 0, 0, 0}), 1);
    list.InsertAt(std::move(judged), 0);
    list.InsertAt(std::make_unique<CScrRptData>(0), 1);  // no items: nothing to show
    list.InsertAt(std::make_unique<CScrRptLog>(), 2);
    auto unselected = std::make_unique<CScrRptLog>();
    unselected->SetSelected(false);
    list.InsertAt(std::move(unselected), 3);

    CReportModel model;
    s->GenerateReports(model);
    const std::string results = CStr::CStrFromResource(2710).ToUtf8();
    // The number after a title is the report's place in the list, counted from 1. The empty second
    // report gets no section but keeps its number, so the log shows 3; the deselected fourth is
    // left out.
    EXPECT_EQ(SectionNames(model),
              (std::vector<std::string>{results, "Judged - 1",
                                        CStr::CStrFromResource(3313).ToUtf8() + " - 3"}));
    // Results: header, heading, the summary table without rows, then the judged report's rows.
    CReportTypeData* section = model.GetSection(0);
    ASSERT_EQ(section->GetItemCount(), 4u);
    auto* rows = dynamic_cast<CReportTableData*>(section->GetItem(3));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetTitle().ToUtf8(), "Judged");
    EXPECT_EQ(CellTexts(*rows, 0), (std::vector<std::string>{"Rise:", "Drift:"}));
    // The second flag leads to text 2714 and the first to 2713, in the order of the items.
    EXPECT_EQ(CellTexts(*rows, 1),
              (std::vector<std::string>{CStr::CStrFromResource(2714).ToUtf8(),
                                        CStr::CStrFromResource(2713).ToUtf8()}));
}

TEST_F(ScrReportTest, ReportsOfAFileAsItStands) {
    {
        // The block closes the sample, which is open for exclusive access, before
        // BuildScrSampleReports opens the file by its name.
        auto s = MakeRecordedSample("done.svt");
        Options(*s).GetList().InsertAt(std::make_unique<CScrRptLog>(), 0);
        ASSERT_NE(s->Create(CFileSpec()), 0);
    }
    CReportModel model;
    ASSERT_TRUE(BuildScrSampleReports(&manager, At("done.svt"), model));
    EXPECT_EQ(SectionNames(model),
              (std::vector<std::string>{CStr::CStrFromResource(3313).ToUtf8() + " - 1"}));
    CReportModel none;
    // A file that is not there gives false and leaves the model without sections.
    EXPECT_FALSE(BuildScrSampleReports(&manager, At("missing.svt"), none));
    EXPECT_EQ(none.GetSectionCount(), 0u);
}

TEST_F(ScrReportTest, NoResultsSectionWhenNothingIsRaised) {
    auto s = MakeRecordedSample("quiet.svt");
    auto report = std::make_unique<CScrRptData>(0);
    // A plain table item raises no status and its table has points, so the results section drops
    // out and the report itself comes first.
    report->InsertItem(std::make_unique<CScrRptTable>(0), 0);
    Options(*s).GetList().InsertAt(std::move(report), 0);
    CReportModel model;
    s->GenerateReports(model);
    EXPECT_EQ(SectionNames(model), (std::vector<std::string>{"Report - 1"}));
}

}  // namespace
