// The report options record: its stored forms old and new, the selection rules, the report
// types' own options as subsets of the same file, and the options report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/meta.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/export_options.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_options.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_links.h"
#include "desktop/sample/sample_meta.h"

using rtest::CRecordingSink;
using rtest::CScratchDir;
using rtest::S;

namespace {

// A report type whose own options are one 32-bit number kept in subset `id`.
class COptionsReportType : public CReportType {
public:
    // With the default subsetId of 0 the type keeps no options of its own, as types 100 and 102 in
    // CTestOptions show. A nonzero requiredOption ties the type to a report option flag, and while
    // that flag is off a selected type is left out of the count of selected reports.
    COptionsReportType(uint16_t code, uint16_t subsetId = 0, unsigned requiredOption = 0,
                       CCoordSubset* parent = nullptr)
        : CReportType(parent, requiredOption), m_code(code), m_subsetId(subsetId) {}
    CStr GetClassName() const override { return CStr(u"CTestReportType"); }
    CStr GetTitle() const override { return CStr(u"Title"); }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    CStr GetReportName() const override {
        return CStr(u"Report ") + CStr::FromUtf8(std::to_string(m_code));
    }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override {
        // The new instance takes over code, subset and required option but not value, so it starts
        // at -1 like a freshly defaulted one. The parent comes from the caller and decides which
        // file the instance reaches.
        return std::make_unique<COptionsReportType>(m_code, m_subsetId, GetRequiredOption(),
                                                    parent);
    }
    bool DoPlotReport(GADList&, int) override { return true; }

    uint16_t GetSubsetId() const override { return m_subsetId; }
    // The value -1 marks "defaults were applied". The tests store other numbers such as 42, 7 or
    // 5, so reading -1 after a load proves a reset rather than a leftover.
    void SetDefaults() override { value = -1; }
    // Four bytes for value plus one that WriteData does not put itself. CDocument below counts the
    // same single byte although its WriteData writes nothing.
    uint32_t GetDataSize() const override { return 5; }
    // The conditional binds last, so this is (!failLoad && in.Get(value)) ? 1 : 0. With failLoad
    // set the stream is not touched and value keeps what SetDefaults gave it, which lets a test
    // tell a failed load from a half-read record.
    uint16_t ReadData(CInStream& in) override { return !failLoad && in.Get(value) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutI32(value);
        return 1;
    }
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel&,
                                           const CExportOptions&,
                                           CReportDataItemBase* after) override {
        // Returning the new text lets the caller place the next section below it. The options
        // report test relies on this when it expects the last item returned to be this very text.
        CReportTextData* t = page.AddText();
        t->PlaceBelow(after, 6);
        t->SetText(CStr(u"options of ") + GetReportName());
        return t;
    }

    void SetSummaryFlag(bool on) override { inSummary = on; }
    // Counts its calls instead of acting on them, so a test can see that the call came exactly
    // once and not merely that it came.
    void TakeItemsFromReportFlags() override { ++itemsTaken; }
    void ApplyAdsorptive(const CStr& name) override { adsorptive = name; }

    int32_t value = -1;
    bool failLoad = false;
    bool inSummary = false;
    int itemsTaken = 0;
    CStr adsorptive;

private:
    uint16_t m_code;
    uint16_t m_subsetId;
};

// Options offering report types 100, 102, 103 and 107 (103 and 107 keep options of their own).
class CTestOptions : public CReportOptionsBase {
public:
    // Without a parent the options live only in memory and are read from and written to byte
    // streams. Tests that need a file use the constructor taking a parent.
    CTestOptions() { AddTypes(); }
    explicit CTestOptions(CCoordSubset* parent) : CReportOptionsBase(parent) {
        // The report types are added before Initialize. A stored code that no type in the list
        // offers is dropped from the selection at reading, so anything read before the types exist
        // would lose its codes.
        AddTypes();
        Initialize();
    }
    COptionsReportType* Type(uint16_t code) {
        // Gives null both when no type has the code and when the type found is not a
        // COptionsReportType, since dynamic_cast passes a null pointer through.
        return dynamic_cast<COptionsReportType*>(GetReportList().FindByCode(code));
    }

private:
    void AddTypes() {
        // The second argument tells whether the type starts selected. False throughout means that
        // every test on CTestOptions begins with an empty selection, while the list order 100,
        // 102, 103, 107 is fixed here and some tests count on its indexes.
        AddReportType(std::make_unique<COptionsReportType>(100), false);
        AddReportType(std::make_unique<COptionsReportType>(102), false);
        AddReportType(std::make_unique<COptionsReportType>(103, 350), false);
        AddReportType(std::make_unique<COptionsReportType>(107, 351), false);
    }
};

// The file document the options are a part of.
class CDocument : public CCoordSubset {
public:
    CDocument(Hub* hub, const CFileSpec& fileSpec)
        : CCoordSubset(hub, fileSpec, kAccessExclusive, false) {
        // Called from the body of this class's constructor, where virtual calls already reach the
        // overrides below. During the base class's construction they would not.
        Initialize();
    }
    uint16_t GetSubsetId() const override { return 300; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
};

// Returns the codes in the order they were selected, which is also the stored order.
// GetSelectedReport walks the report list instead, so the two can disagree for the same selection.
std::vector<uint16_t> Selection(const CReportOptionsBase& o) {
    std::vector<uint16_t> codes;
    for (int i = 0; i < o.GetSelectedCount(); ++i) codes.push_back(o.GetSelectedCode(i));
    return codes;
}

// The older stored forms, written field by field as the older programs laid them out.
std::vector<uint8_t> OlderForm(uint8_t version, uint16_t sub, const std::vector<uint16_t>& codes) {
    COutStream out;
    out.PutU8(version);
    // Version 2 has no sub-version field, so its count follows the version byte directly. The
    // caller still passes sub as 0 there, and it steers the branches below without being stored.
    if (version >= 3) out.PutU16(sub);
    out.PutU16(static_cast<uint16_t>(codes.size()));
    // The array has 30 entries whatever the count, with zeros after the used ones. For codes {107,
    // 102} the count is 2, followed by 107, 102 and 28 zeros, 60 bytes in all.
    for (size_t i = 0; i < 30; ++i) out.PutU16(i < codes.size() ? codes[i] : 0);
    // Description and title are fixed narrow fields of 41 and 51 for sub-versions 0 and 1, and
    // self-describing texts from 2 on. The logo name below changes form at the same point, but
    // sub-version 0 has none at all.
    const bool narrow = sub < 2;
    if (narrow) {
        WriteFixedAnsiText(out, CStr(u"Old options"), 41);
        WriteFixedAnsiText(out, CStr(u"Old title"), 51);
    } else {
        CStr(u"Old options").Write(out);
        CStr(u"Old title").Write(out);
    }
    out.PutU16(1);       // smoothed
    out.PutU16(0xBEEF);  // reserved: ignored
    if (sub >= 1) {
        out.PutU16(0);  // title not shown
        out.PutU16(0);  // logo not shown
        if (sub == 1)
            WriteFixedAnsiText(out, CStr(u"/logos/old.emf"), 256);
        else
            CStr(u"/logos/old.emf").Write(out);
        // Height comes first, then width, the same order the newest form uses. The differing
        // values 0.5 and 3.0 make a swapped read show up in the height the test checks.
        out.Put(0.5);
        out.Put(3.0);
    }
    OverlayList overlays;
    overlays.m_paths[0] = CStr(u"/data/over.smp");
    overlays.Write(out);
    // Only sub-versions below 3 carry this list. A reader has to step over it even though nothing
    // is kept from it, and the test proves that by finding no bytes remaining.
    if (sub < 3) {
        // The dropped file-name list: two texts, one tagged and one narrow.
        out.PutU8(1);
        out.PutU16(1);
        out.PutU16(0);
        CStr(u"first.smp").Write(out);
        WriteFixedAnsiText(out, CStr(u"second.smp"), 80);
    }
    return out.Take();
}

}  // namespace

TEST(ReportOptions, NewestFormRoundTripsEveryField) {
    CTestOptions a;
    // 103 is selected before 100 although it comes later in the report list, so a round trip that
    // sorted the codes by list order would fail the comparison below.
    a.SelectReport(103);
    a.SelectReport(100);
    a.SetDescription(CStr(u"Mesopores"));
    a.SetHeaderTitle(CStr(u"Lab 4"));
    // The flags are set to differ from a fresh record, where title and logo are shown. A field
    // that was skipped in reading would then come back with its default and be noticed.
    a.SetHeaderTitleShown(false);
    a.SetIsothermSmoothed(true);
    a.SetLogo(false, 1.5, 0.75, CStr(u"/logos/ours.emf"));
    a.SetOverlayFile(24, CStr(u"/data/last.smp"));
    const std::vector<uint8_t> bytes = RecordBytes(a);
    // GetDataSize must match what is really written, byte for byte. A field added to the writing
    // but not to the size breaks this line first.
    EXPECT_EQ(bytes.size(), a.GetDataSize());

    CTestOptions b;
    CInStream in(bytes);
    ASSERT_NE(b.Read(in), 0);
    EXPECT_EQ(Selection(b), (std::vector<uint16_t>{103, 100}));
    EXPECT_EQ(b.GetDescription(), CStr(u"Mesopores"));
    EXPECT_EQ(b.GetHeaderTitle(), CStr(u"Lab 4"));
    EXPECT_FALSE(b.IsHeaderTitleShown());
    EXPECT_TRUE(b.IsIsothermSmoothed());
    EXPECT_FALSE(b.IsLogoShown());
    EXPECT_EQ(b.GetLogoFile(), CStr(u"/logos/ours.emf"));
    EXPECT_DOUBLE_EQ(b.GetLogoWidth(), 1.5);
    EXPECT_DOUBLE_EQ(b.GetLogoHeight(), 0.75);
    EXPECT_EQ(b.GetOverlayFile(24), CStr(u"/data/last.smp"));
    // Writing the copy again and comparing the bytes also covers stored fields that have no getter
    // checked above.
    EXPECT_EQ(RecordBytes(b), bytes);
}

// A logo size out of what the header can draw (0.1 to 7.5 in), from a damaged or foreign file, is
// settled where it is read; saved, it reads back as it was settled.
TEST(ReportOptions, StoredLogoSizesOutOfRangeAreSettledOnceAtRead) {
    CTestOptions good;
    good.SetLogo(true, 1.5, 0.75, CStr(u"/logos/ours.emf"));
    const std::vector<uint8_t> plain = RecordBytes(good);
    auto bytesOf = [](double v) {
        std::vector<uint8_t> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // The position of the logo size is searched for instead of being computed, so the test does
    // not depend on the lengths of the texts stored ahead of it. Height 0.75 and width 1.5 form a
    // 16-byte pattern, and since they differ, a record storing width first would not match.
    std::vector<uint8_t> pair = bytesOf(0.75);
    const std::vector<uint8_t> width = bytesOf(1.5);
    pair.insert(pair.end(), width.begin(), width.end());
    const auto at = std::search(plain.begin(), plain.end(), pair.begin(), pair.end());
    ASSERT_NE(at, plain.end()) << "height then width, as stored";
    const size_t offset = static_cast<size_t>(at - plain.begin());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Finite positive sizes are clamped to the nearer end, so 0.005 becomes 0.1 and 8.0 becomes
    // 7.5. Zero, negative, infinite and not-a-number values are no size at all and give the
    // defaults, 0.25 high and 2.0 wide. Infinity therefore ends at 2.0 and not at the upper limit
    // of 7.5.
    struct SCase {
        double height, width;
        double settledHeight, settledWidth;
    } cases[] = {
        {0.005, 0.005, 0.1, 0.1},  // below the range: its lower end
        {1e300, 8.0, 7.5, 7.5},    // above it: its upper end
        {nan, std::numeric_limits<double>::infinity(), 0.25, 2.0},  // no size: the defaults
        {-5, 0, 0.25, 2.0},
        {0.1, 7.5, 0.1, 7.5},  // the ends themselves are kept
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " x " << c.width);
        // Each case patches a fresh copy of the good record, so only the 16 bytes of the logo size
        // differ and nothing carries over from the case before.
        std::vector<uint8_t> bytes = plain;
        const std::vector<uint8_t> h = bytesOf(c.height), w = bytesOf(c.width);
        std::copy(h.begin(), h.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        // The width sits 8 bytes after the height because each is stored as one double.
        std::copy(w.begin(), w.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset + 8));
        CTestOptions read;
        CInStream in(bytes);
        ASSERT_NE(read.Read(in), 0);
        EXPECT_DOUBLE_EQ(read.GetLogoHeight(), c.settledHeight);
        EXPECT_DOUBLE_EQ(read.GetLogoWidth(), c.settledWidth);
        // The settled value is what gets saved, so a second read finds nothing left to settle.
        // Without that, a file would change a little each time it is opened and saved.
        const std::vector<uint8_t> saved = RecordBytes(read);
        CTestOptions again;
        CInStream in2(saved);
        ASSERT_NE(again.Read(in2), 0);
        EXPECT_DOUBLE_EQ(again.GetLogoHeight(), c.settledHeight);
        EXPECT_DOUBLE_EQ(again.GetLogoWidth(), c.settledWidth);
        EXPECT_EQ(RecordBytes(again), saved) << "read again, saved again: the same record";
    }
}

TEST(ReportOptions, OlderFormsReadWithTheirFieldForms) {
    // Each expected row follows from what OlderForm writes for that sub-version. Sub-version 0 has
    // no logo fields, so 0.25 and the program's own logo are the defaults, while from 1 on the
    // stored 0.5 and file name must appear.
    struct SCase {
        uint8_t version;
        uint16_t sub;
        bool showLogo;
        const char16_t* logoFile;
        double logoHeight;
    };
    // The oldest form stores no header settings: title and logo are shown, the logo the
    // program's own.
    const SCase cases[] = {
        {2, 0, true, u"qvxlogo.emf", 0.25},  // no sub-version stored: the oldest form
        {3, 0, true, u"qvxlogo.emf", 0.25},    {3, 1, false, u"/logos/old.emf", 0.5},
        {3, 2, false, u"/logos/old.emf", 0.5}, {4, 3, false, u"/logos/old.emf", 0.5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " sub " << c.sub);
        CTestOptions o;
        const std::vector<uint8_t> bytes = OlderForm(c.version, c.sub, {107, 102});
        CInStream in(bytes);
        ASSERT_NE(o.Read(in), 0);
        EXPECT_EQ(in.Remaining(), 0u) << "every byte of the form was read";
        EXPECT_EQ(Selection(o), (std::vector<uint16_t>{107, 102}));
        EXPECT_EQ(o.GetDescription(), CStr(u"Old options"));
        EXPECT_EQ(o.GetHeaderTitle(), CStr(u"Old title"));
        EXPECT_TRUE(o.IsIsothermSmoothed());
        EXPECT_EQ(o.IsLogoShown(), c.showLogo);
        // One expected value serves both switches. OlderForm writes 0 for title and logo together
        // from sub-version 1 on, and below that neither is stored, so both default to shown.
        EXPECT_EQ(o.IsHeaderTitleShown(), c.showLogo) << "stored along with the logo's";
        EXPECT_EQ(o.GetLogoFile(), CStr(c.logoFile));
        EXPECT_DOUBLE_EQ(o.GetLogoHeight(), c.logoHeight);
        EXPECT_EQ(o.GetOverlayFile(0), CStr(u"/data/over.smp"));
    }
}

TEST(ReportOptions, StoredCodesOfMissingReportTypesAreDroppedKeepingTheOrder) {
    CTestOptions o;
    // Missing codes stand at both ends and twice in a row (998, 997). Removing an entry while
    // stepping forward would skip the neighbour that moves into its place, and this arrangement
    // would catch it.
    const std::vector<uint8_t> bytes = OlderForm(4, 3, {999, 107, 998, 997, 100, 996});
    CInStream in(bytes);
    ASSERT_NE(o.Read(in), 0);
    EXPECT_EQ(Selection(o), (std::vector<uint16_t>{107, 100}));
    // An index past the end of the selection reads as 0 and is no error, which matches the zeros
    // that fill the stored array.
    EXPECT_EQ(o.GetSelectedCode(2), 0);
}

TEST(ReportOptions, ASelectionOfReportTypesMissingHereIsSavedBackAsItWas) {
    // Written by a program that also offers report type 111.
    CTestOptions full;
    // This type is added on top of the four of CTestOptions, so full offers 111 while the plain
    // CTestOptions further down does not.
    full.AddReportType(std::make_unique<COptionsReportType>(111), false);
    full.SelectReport(103);
    full.SelectReport(111);
    full.SelectReport(100);
    const std::vector<uint8_t> bytes = RecordBytes(full);

    CTestOptions here;
    CInStream in(bytes);
    ASSERT_NE(here.Read(in), 0);
    EXPECT_EQ(Selection(here), (std::vector<uint16_t>{103, 100})) << "only what is offered here";
    // The missing code 111 has to return to its place between 103 and 100. Keeping it only as an
    // addition at the end would change the bytes of a file nobody has edited.
    EXPECT_EQ(RecordBytes(here), bytes) << "unchanged: byte for byte";

    // A changed selection is saved with the missing report types' codes after it.
    here.DeselectReport(100);
    // The visible selection goes from {103, 100} to {103, 107}. On saving, the remembered 111 is
    // put after it, which gives {103, 107, 111}. Its old position means nothing once its
    // neighbours have changed.
    here.SelectReport(107);
    CTestOptions back;
    back.AddReportType(std::make_unique<COptionsReportType>(111), false);
    const std::vector<uint8_t> changed = RecordBytes(here);
    CInStream again(changed);
    ASSERT_NE(back.Read(again), 0);
    EXPECT_EQ(Selection(back), (std::vector<uint16_t>{103, 107, 111}));

    // Defaults forget what was read.
    here.SetDefaults();
    CTestOptions cleared;
    cleared.AddReportType(std::make_unique<COptionsReportType>(111), false);
    const std::vector<uint8_t> none = RecordBytes(here);
    CInStream fresh(none);
    ASSERT_NE(cleared.Read(fresh), 0);
    EXPECT_TRUE(Selection(cleared).empty());
}

TEST(ReportOptions, DamagedRecordsReadAsErrorsAndLeaveTheDefaults) {
    CTestOptions source;
    source.SelectReport(102);
    source.SetHeaderTitle(CStr(u"kept out"));
    const std::vector<uint8_t> good = RecordBytes(source);
    // Tries every proper prefix of a good record, from no bytes up to one byte short. Each must be
    // refused, whichever field the cut falls into.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        CTestOptions o;
        // A title that is neither the default nor the stored one separates three outcomes:
        // "before" would mean the read left the object alone, "kept out" that it stopped halfway,
        // and an empty title that the defaults were restored.
        o.SetHeaderTitle(CStr(u"before"));
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        CInStream in(bytes);
        ASSERT_EQ(o.Read(in), 0) << "cut at " << cut;
        EXPECT_EQ(o.GetSelectedCount(), 0) << cut;
        EXPECT_TRUE(o.GetHeaderTitle().IsEmpty()) << cut;
    }
    // A count beyond the 30 entries is damage, not a selection to walk past the array.
    std::vector<uint8_t> bad = good;
    // Index 0 is the version byte and indexes 1 and 2 the sub-version, so index 3 is the low byte
    // of the 16-bit count, which was 1. It becomes 31, one more than the array holds, and the
    // whole record is refused without clipping the count.
    bad[3] = 31;  // after the version byte and the sub-version
    CTestOptions o;
    CInStream in(bad);
    EXPECT_EQ(o.Read(in), 0);
    EXPECT_EQ(o.GetSelectedCount(), 0);
}

TEST(ReportOptions, SelectionRules) {
    CTestOptions o;
    o.SelectReport(103);
    // Selecting a code twice stores it once, and a code no type offers is ignored without an
    // error. Callers need not test either case first.
    o.SelectReport(103);
    o.SelectReport(555);  // offered by no report type
    EXPECT_EQ(Selection(o), (std::vector<uint16_t>{103}));
    o.SelectReport(100);
    // Report-list order, not the order of selection.
    EXPECT_EQ(o.GetSelectedReport(0)->GetReportTypeCode(), 100);
    EXPECT_EQ(o.GetSelectedReport(1)->GetReportTypeCode(), 103);
    EXPECT_EQ(o.GetSelectedReport(2), nullptr);
    // IsSelectedAt takes an index into the report list, not into the selection. Index 2 is type
    // 103, which is selected, index 1 is type 102, which is not, and index 4 is past the four
    // types and gives false.
    EXPECT_TRUE(o.IsSelectedAt(2));
    EXPECT_FALSE(o.IsSelectedAt(1));
    EXPECT_FALSE(o.IsSelectedAt(4));
    o.DeselectReport(103);
    // Deselecting a code that is no longer selected does nothing, and in particular does not
    // remove 100 in its place.
    o.DeselectReport(103);
    EXPECT_EQ(Selection(o), (std::vector<uint16_t>{100}));
    o.DeselectReport(100);
    EXPECT_EQ(o.GetSelectedCount(), 0);
    // Emptying the selection must clear the entries as well as the count, since all 30 go into the
    // stored record.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(o.GetSelectedCode(i), 0);

    // At most 30 codes: a 31st is refused.
    CReportOptionsBase many;
    // Passing true asks for each type to be selected as it is added. The first 30 succeed, and for
    // the 31st the limit wins over the request, so its code stays unselected.
    for (uint16_t c = 1; c <= 31; ++c)
        many.AddReportType(std::make_unique<COptionsReportType>(c), true);
    EXPECT_EQ(many.GetSelectedCount(), 30);
    EXPECT_FALSE(many.IsSelected(31));
}

// The selection is edited by the dialog the program registers, over these very options; with
// none registered nothing changes and the edit does not count as confirmed.
TEST(ReportOptions, TheSelectionIsEditedByTheRegisteredDialog) {
    CTestOptions o;
    EXPECT_FALSE(o.EditReportSelection());
    EXPECT_EQ(o.GetSelectedCount(), 0);
    for (const bool confirmed : {true, false}) {
        // The editor is registered for the whole class and not per object, which is why mine, made
        // afterwards, uses it. The lambda captures confirmed by value, so the stored function does
        // not depend on the loop variable.
        CReportOptionsBase::SetSelectionEditor([confirmed](CReportOptionsBase& edited) {
            edited.SelectReport(103);
            return confirmed;
        });
        CTestOptions mine;
        EXPECT_EQ(mine.EditReportSelection(), confirmed);
        // The expectation is the same for both rounds. EditReportSelection hands back the dialog's
        // answer and does not undo edits on a false one, so a caller wanting to cancel has to work
        // on a copy.
        EXPECT_EQ(Selection(mine), (std::vector<uint16_t>{103})) << "the caller's own options";
    }
    // Since the registration is shared, it is taken back here. A later test would otherwise run
    // this lambda instead of finding no dialog.
    CReportOptionsBase::SetSelectionEditor(nullptr);
    EXPECT_FALSE(o.EditReportSelection());
}

TEST(ReportOptions, CountsOnlyAvailableSelectedReports) {
    CReportOptionsBase o;
    o.AddReportType(std::make_unique<COptionsReportType>(102), true);
    // Type 103 depends on option flag 20 and type 102 on none. Both remain selected throughout,
    // and only the count moves from 1 to 2 when the flag is switched on.
    o.AddReportType(std::make_unique<COptionsReportType>(103, 0, 20), true);
    CReportOptionFlags::Set(20, false);
    EXPECT_EQ(o.CountSelectedReports(), 1);
    CReportOptionFlags::Set(20, true);
    EXPECT_EQ(o.CountSelectedReports(), 2);
}

TEST(ReportOptions, ListFromCatalogueOwnsItsInstancesAndClonesDoNot) {
    COptionsReportType bet(103), iso(102);
    CReportTypeList list;
    // Null entries in the catalogue are skipped and leave no gap, so 103 ends at index 1 although
    // it stood third. The list makes its own instances through CreateInstance, and the catalogue
    // objects are only models for them.
    list.CreateFromCatalogue({&iso, nullptr, &bet});
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.OwnsItems());
    EXPECT_NE(list.GetTypeAt(0), &iso) << "new instances";
    EXPECT_EQ(list.GetAt(1), 103);
    EXPECT_EQ(list.IndexOfCode(103), 1);
    EXPECT_EQ(list.GetTypeAt(2), nullptr);
    std::unique_ptr<CReportTypeList> clone = list.Clone();
    EXPECT_FALSE(clone->OwnsItems());
    // The clone shares the very same type objects. It is a view that must not outlive the list it
    // came from, because the list deletes them.
    EXPECT_EQ(clone->GetTypeAt(1), list.GetTypeAt(1));
    clone.reset();  // must not delete what the list owns (the sanitizer would see it)
    EXPECT_EQ(list.FindByCode(103)->GetReportTypeCode(), 103);
    list.RemoveAt(0);
    EXPECT_EQ(list.GetCount(), 1);
}

class ReportOptionsFile : public ::testing::Test {
protected:
    // Names files inside the scratch directory of the running test, so that tests using the same
    // file name do not meet each other's files.
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // Declared before the manager and therefore destroyed after it, since members go in reverse
    // order. The directory is still there while the manager shuts down.
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

TEST_F(ReportOptionsFile, EachReportTypeKeepsItsOptionsInItsOwnSubset) {
    {
        // The inner block ends the life of the options first and the document after them, in
        // reverse order of declaration. That releases the exclusive access, so the same file can
        // be opened again below.
        CDocument doc(&manager, At("a.rpo"));
        CTestOptions o(&doc);
        ASSERT_TRUE(o.IsOpen());
        o.SelectReport(103);
        o.Type(103)->value = 42;
        o.Type(107)->value = 7;
        // One call saves the options record and the subsets of its report types, 350 for type 103
        // and 351 for type 107. The deletion that follows works only because 351 was written on
        // its own.
        ASSERT_NE(o.SaveToFile(doc.GetRootFile()), 0);
        // A file without the subset of 107: that report type gets its defaults when loading.
        doc.GetRootFile()->DeleteSubset(351);
        doc.GetRootFile()->Commit();
    }
    CDocument doc(&manager, At("a.rpo"));
    CTestOptions o(&doc);
    // Set to something other than the default before loading. The -1 expected afterwards shows
    // that loading resets a type whose subset is missing, where leaving it alone would keep 99.
    o.Type(107)->value = 99;
    ASSERT_NE(o.LoadFromFile(doc.GetRootFile()), 0);
    EXPECT_TRUE(o.IsSelected(103));
    EXPECT_EQ(o.Type(103)->value, 42);
    EXPECT_EQ(o.Type(107)->value, -1);

    // The first load left 42 in this type. After the failed one it must hold -1, so the old value
    // does not survive either.
    o.Type(103)->failLoad = true;
    EXPECT_EQ(o.LoadFromFile(doc.GetRootFile()), 0) << "one report type failing fails the load";
    EXPECT_EQ(o.Type(103)->value, -1) << "and keeps its defaults, not half a record";
}

TEST_F(ReportOptionsFile, ASamplesOptionsPartKeepsItsReportTypesOptionsInTheSampleFile) {
    COptionsReportType iso(102), bet(103, 350);
    RegisterReportOptionsSamplePart([&] {
        return std::vector<const CReportTypeBase*>{&iso, &bet};
    });
    // Its destructor clears the factories even when an ASSERT leaves the test early. It is
    // declared after iso and bet, so it runs before they are destroyed, and the registered lambda,
    // which refers to them, is gone by then.
    struct SClearParts {
        ~SClearParts() { ClearSamplePartFactories(); }
    } clearParts;
    {
        CGasAdsSample sample(&manager, At("o.smp"), kAccessExclusive);
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        ASSERT_EQ(options->GetReportList().GetCount(), 2);
        CReportTypeBase* t = options->GetReportList().FindByCode(103);
        // The parent link is how the report type reaches the sample's file, through the options
        // and then the sample. Without it the 42 set below would have no file to go to.
        EXPECT_EQ(t->GetParent(), options);
        options->SelectReport(103);
        options->SelectReport(102);
        dynamic_cast<COptionsReportType*>(t)->value = 42;
        // Create with an empty file name writes to the name the sample was constructed with, as
        // the reopening of o.smp below shows.
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample back(&manager, At("o.smp"), kAccessSharedRead);
    auto* options = dynamic_cast<CReportOptionsBase*>(back.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    // If the record were read before the report types had been added, both codes would count as
    // missing and the selection would look empty.
    EXPECT_EQ(options->GetSelectedCount(), 2u) << "the selection read after the types exist";
    EXPECT_EQ(options->GetSelectedCode(0), 103);
    auto* t = dynamic_cast<COptionsReportType*>(options->GetReportList().FindByCode(103));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value, 42);
}

TEST_F(ReportOptionsFile, ASampleSavedWithoutSomeReportTypesKeepsTheirSelectionAndOptions) {
    COptionsReportType iso(102), bet(103, 350), extra(111, 352);
    struct SClearParts {
        ~SClearParts() { ClearSamplePartFactories(); }
    } clearParts;
    auto options = [](CGasAdsSample& s) {
        return dynamic_cast<CReportOptionsBase*>(s.GetPart(kSubsetReportOptions));
    };
    // The first of three rounds. All three types are offered, 111 is selected ahead of 103, and
    // its options go into subset 352.
    RegisterReportOptionsSamplePart([&] {
        return std::vector<const CReportTypeBase*>{&iso, &bet, &extra};
    });
    {
        CGasAdsSample sample(&manager, At("k.smp"), kAccessExclusive);
        ASSERT_NE(options(sample), nullptr);
        options(sample)->SelectReport(111);
        options(sample)->SelectReport(103);
        dynamic_cast<COptionsReportType*>(options(sample)->FindReportType(111))->value = 5;
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    // A program without report type 111 opens the sample, changes a report's options and saves.
    RegisterReportOptionsSamplePart([&] {
        return std::vector<const CReportTypeBase*>{&iso, &bet};
    });
    {
        CGasAdsSample sample(&manager, At("k.smp"), kAccessExclusive);
        ASSERT_NE(options(sample), nullptr);
        EXPECT_EQ(Selection(*options(sample)), (std::vector<uint16_t>{103}));
        dynamic_cast<COptionsReportType*>(options(sample)->FindReportType(103))->value = 42;
        // Saves into the file that is already open and does not create it anew. Subset 352, which
        // no type in this round knows, has to stay in the file untouched.
        ASSERT_NE(sample.SaveToFile(sample.GetRootFile()), 0);
    }
    RegisterReportOptionsSamplePart([&] {
        return std::vector<const CReportTypeBase*>{&iso, &bet, &extra};
    });
    CGasAdsSample back(&manager, At("k.smp"), kAccessSharedRead);
    ASSERT_NE(options(back), nullptr);
    // The selection was not edited in the second round, so 111 returns to its first place.
    // Together with the 5 checked next, this shows that both the code and the options survived a
    // program that offers neither.
    EXPECT_EQ(Selection(*options(back)), (std::vector<uint16_t>{111, 103}));
    EXPECT_EQ(dynamic_cast<COptionsReportType*>(options(back)->FindReportType(111))->value, 5);
    EXPECT_EQ(dynamic_cast<COptionsReportType*>(options(back)->FindReportType(103))->value, 42);
}

TEST_F(ReportOptionsFile, CatalogueInstancesArePartsOfTheOptionsFile) {
    CDocument doc(&manager, At("c.rpo"));
    CTestOptions o(&doc);
    COptionsReportType bet(103, 360);
    CReportTypeList list;
    // Passing &o makes it the parent of each new instance. Subset 360 differs from the 350 that
    // the options' own type 103 uses, so the two do not share a subset.
    list.CreateFromCatalogue({&bet}, &o);
    ASSERT_EQ(list.GetCount(), 1);
    CReportTypeBase* t = list.GetTypeAt(0);
    EXPECT_EQ(t->GetParent(), &o);
    EXPECT_EQ(t->GetRootFile(), doc.GetRootFile()) << "the report type reaches the options' file";
    EXPECT_EQ(t->GetSubsetId(), 360);
    dynamic_cast<COptionsReportType*>(t)->value = 5;
    ASSERT_NE(doc.GetRootFile()->WriteSubset(t), 0);
    COptionsReportType back(103, 360);
    // The reading object has no parent and only shares the subset id. The value 5 must therefore
    // come from the file and not from the instance that wrote it.
    ASSERT_NE(doc.GetRootFile()->ReadSubset(&back, false), 0);
    EXPECT_EQ(back.value, 5);
}

TEST(ReportOptions, OptionsReportListsEveryReportTypeAndTheSelectedOnesOptions) {
    CTestOptions o;
    o.SelectReport(107);
    o.SetHeaderTitleShown(false);
    o.SetOverlayFile(3, CStr(u"/data/o.smp"));
    CReportModel model;
    CReportTypeData* page = model.AddReportType(CStr(u"Options"));
    CExportOptions exportOptions;
    CReportDataItemBase* last = o.AddOptionsReport(*page, model, exportOptions, nullptr);

    std::vector<std::u16string> texts;
    CReportTableData* table = nullptr;
    for (size_t i = 0; i < page->GetItemCount(); ++i) {
        CReportDataItemBase* item = page->GetItem(i);
        // Texts and tables are told apart by their dynamic type. The texts keep the page's order,
        // which is part of what is checked, while of the tables only the last one found is
        // remembered.
        if (auto* t = dynamic_cast<CReportTextData*>(item)) texts.push_back(t->GetText().Text());
        if (auto* t = dynamic_cast<CReportTableData*>(item)) table = t;
    }
    ASSERT_NE(table, nullptr);
    const std::u16string yes = CStr::CStrFromResource(1480).Text();
    const std::u16string no = CStr::CStrFromResource(1481).Text();
    EXPECT_EQ(texts, (std::vector<std::u16string>{
                         u"        Report 100: " + no, u"        Report 102: " + no,
                         u"        Report 103: " + no, u"        Report 107: " + yes,
                         u"options of Report 107"}));
    // AddOptionsReport returns the lowest item it placed. Type 107 is the only one selected, so
    // the single options section is the last thing on the page.
    EXPECT_EQ(dynamic_cast<CReportTextData*>(last)->GetText(), CStr(u"options of Report 107"));

    // The table: no title row while the title is hidden; the logo rows while the logo shows;
    // the one overlay that is set.
    SRecordingSheet sheet;
    int rows = 0, columns = 0;
    // The table's contents are read by exporting it to a recording sheet. Only the collected texts
    // are looked at, so the test does not care in which row or column a text lands.
    table->ExportCells(sheet, 0, 0, rows, columns);
    std::vector<std::u16string> cells;
    for (const auto& [at, text] : sheet.texts) cells.push_back(text);
    auto has = [&](const std::u16string& t) {
        return std::find(cells.begin(), cells.end(), t) != cells.end();
    };
    EXPECT_FALSE(has(CStr::CStrFromResource(1895).Text()));
    EXPECT_TRUE(has(CStr::CStrFromResource(1899).Text()));
    EXPECT_TRUE(has(CStr::CStrFromResource(1901).Text()));
    EXPECT_TRUE(has(u"qvxlogo.emf"));
    EXPECT_TRUE(has(u"/data/o.smp"));
}

TEST(ReportOptions, ReflectedDescriptionListsTheMembersInOrder) {
    CReportOptionsBase o;
    o.AddReportType(std::make_unique<COptionsReportType>(102), false);
    // Only this type is added as selected, which accounts for the count of 1 and the first code
    // 103 below, while type 102 still gets a node of its own under the last member.
    o.AddReportType(std::make_unique<COptionsReportType>(103), true);
    o.SetHeaderTitle(CStr(u"Quorvane"));
    o.SetOverlayFile(2, CStr(u"/data/over.smp"));
    NMeta::STypeValue root = NMeta::Describe<CReportOptionsBase>(&o);
    ASSERT_EQ(root.m_first.size(), 12u);
    auto name = [](unsigned a) { return CStr::CStrFromResource(a); };
    auto pair = [&](unsigned a, unsigned b) { return name(a) + CStr(u", ") + name(b); };
    EXPECT_EQ(root.m_first[0]->m_name, pair(3560, 3562));
    EXPECT_EQ(root.m_first[0]->m_value, CStr(u"1"));
    // All 30 entries of the stored array are listed, used or not, so the number of nodes does not
    // vary with the selection.
    ASSERT_EQ(root.m_first[1]->m_first.size(), 30u);
    EXPECT_EQ(root.m_first[1]->m_first[0]->m_value, CStr(u"103"));
    EXPECT_EQ(root.m_first[3]->m_name, name(3554));
    EXPECT_EQ(root.m_first[3]->m_value, CStr(u"Quorvane"));
    EXPECT_EQ(root.m_first[6]->m_name, pair(3526, 3556));
    EXPECT_EQ(root.m_first[8]->m_display, o.m_logoHeight.FormatDisplay());
    // The overlay files are described by their list's own registered description (the program
    // registers it with the report types; their tests walk it filled).
    EXPECT_EQ(root.m_first[10]->m_name, name(3559));
    EXPECT_EQ(root.m_first[11]->m_name, name(3564));
    EXPECT_EQ(root.m_first[11]->m_first.size(), 2u) << "one node per report type";
}

namespace {

// A sample's report options as the collected data sees them.
const IReportOptionsLink* OptionsLink(CGasAdsSample& s) {
    // The cast goes across from the part to the interface it also implements. It gives null for a
    // part without that interface, and the tests assert on the pointer before they use it.
    return dynamic_cast<const IReportOptionsLink*>(s.GetPart(kSubsetReportOptions));
}

// Samples made here get report options offering one report type, a BET stand-in that keeps its
// options in subset 350.
class ReportOptionsOfASample : public ReportOptionsFile {
protected:
    void SetUp() override {
        // The lambda captures the fixture, so &bet stays valid for as long as the fixture exists.
        // Tests that need other types register again in their own body.
        RegisterReportOptionsSamplePart(
            [this] { return std::vector<const CReportTypeBase*>{&bet}; });
    }
    // Runs after the test body and before the fixture's members are destroyed, so the factory is
    // gone before bet is.
    void TearDown() override { ClearSamplePartFactories(); }
    COptionsReportType bet{103, 350};
};

TEST_F(ReportOptionsOfASample, ASamplesOptionsKeepTheTubeAndLendTheCollectedDataTheirSwitches) {
    {
        CGasAdsSample sample(&manager, At("t.smp"), kAccessExclusive);
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        const IReportOptionsLink* link = OptionsLink(sample);
        ASSERT_NE(link, nullptr) << "the collected data reaches the options";
        // The default tube diameter is 9.53 and the correction starts switched off. Exact
        // comparison is right here, as the number is stored and passed on without any arithmetic.
        EXPECT_EQ(link->GetTubeInsideDiameter(), 9.53);
        EXPECT_FALSE(link->GetUseThermTransCorrection());
        options->ImportOldTranspiration(true, 6.35);
        options->SetIsothermSmoothed(true);
        EXPECT_TRUE(link->GetSmoothIsotherm());
        // HasReportType asks whether the type is offered. 103 has not been selected at this point
        // and the answer is still true.
        EXPECT_TRUE(link->HasReportType(103));
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CGasAdsSample back(&manager, At("t.smp"), kAccessSharedRead);
    const IReportOptionsLink* link = OptionsLink(back);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->GetUseThermTransCorrection());
    EXPECT_EQ(link->GetTubeInsideDiameter(), 6.35);
    EXPECT_TRUE(link->GetSmoothIsotherm());
}

TEST_F(ReportOptionsOfASample, StoredTubeValuesOutOfRangeAndOlderRecordsReadSafely) {
    CGasAdsSample sample(&manager, At("d.smp"), kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    options->SelectReport(103);
    COutStream out;
    options->Write(out);
    const std::vector<uint8_t> whole = out.Take();
    // The tube diameter follows the base part: the last 8 + 2 bytes and the pore list.
    CImportedPoreDataSetList emptyList;
    // Counts back from the end of the record: 8 bytes of diameter, 2 of the switch and the size of
    // an empty pore list. What lies before is the base part, whose length depends on its texts.
    const size_t tail = 8 + 2 + emptyList.GetDataSize();
    ASSERT_GT(whole.size(), tail);
    const size_t at = whole.size() - tail;
    struct SCase {
        const char* what;
        double diameter;
        double expected;
    };
    // An unusable diameter is replaced by the default 9.53 and not moved to the nearest limit,
    // unlike the logo size. The record itself still counts as good, so the selection of 103
    // survives each case.
    const SCase cases[] = {
        {"in range", 3.0, 3.0},
        {"above the range", 50.0, 9.53},
        {"below the range", 0.5, 9.53},
        {"not a number", std::nan(""), 9.53},
    };
    for (const SCase& c : cases) {
        std::vector<uint8_t> bytes = whole;
        std::memcpy(&bytes[at], &c.diameter, sizeof c.diameter);
        CInStream in(bytes);
        ASSERT_NE(options->Read(in), 0) << c.what;
        EXPECT_EQ(OptionsLink(sample)->GetTubeInsideDiameter(), c.expected) << c.what;
        EXPECT_TRUE(options->IsSelected(103)) << c.what;
    }
    // A record written before the tube was stored ends after the base part: its selection
    // stays and the tube takes its defaults.
    std::vector<uint8_t> older(whole.begin(), whole.begin() + static_cast<long>(at));
    // Puts non-default values in place first. Reading the shorter record must bring back 9.53 and
    // switch the correction off, and a reader that merely stopped early would leave 5.0.
    options->ImportOldTranspiration(true, 5.0);
    CInStream in(older);
    ASSERT_NE(options->Read(in), 0);
    EXPECT_TRUE(options->IsSelected(103));
    EXPECT_EQ(OptionsLink(sample)->GetTubeInsideDiameter(), 9.53);
    EXPECT_FALSE(OptionsLink(sample)->GetUseThermTransCorrection());
    // One cut inside the tube's bytes is damage: the whole record takes its defaults.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(at + 4));
    CInStream cutIn(cut);
    EXPECT_EQ(options->Read(cutIn), 0);
    EXPECT_FALSE(options->IsSelected(103));
}

// Builds the message shown when a tree check fails: the quoted names of a node's members, then
// those of its bases. Quotes make an empty name visible, which matters as the base record's node
// has one.
std::string OptionsNodeNames(const NMeta::STypeValue& node) {
    std::string out;
    for (const auto& c : node.m_first) out += "\"" + c->m_name.ToUtf8() + "\" ";
    out += "| bases:";
    for (const auto& c : node.m_second) out += " \"" + c->m_name.ToUtf8() + "\"";
    return out;
}

// A sample's description shows its report options filled: under the part's node the options
// themselves, holding the record every report options file keeps, the sample tube's diameter,
// the transpiration switch and each imported pore data set with its points.
TEST_F(ReportOptionsOfASample, ASamplesDescriptionShowsItsReportOptionsFilled) {
    // The labels the program reads from its language table.
    const std::pair<unsigned, const char16_t*> texts[] = {
        {3437, u"Report options"},
        {8650, u"Sample tube"},
        {3527, u"Diameter"},
        {8766, u"Thermal transpiration correction"},
        {8767, u"Imported pore data sets"},
        {3528, u"Imported pore data"},
        {3529, u"First"},
        {3530, u"Last"},
        {3531, u"Description"},
        {3532, u"incremental"}};
    for (const auto& [id, text] : texts) StringTable::Set(id, CStr(text));
    RegisterSampleModelDescriptions();
    CGasAdsSample sample(&manager, At("m.smp"), kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    options->SelectReport(103);
    options->ImportOldTranspiration(true, 6.35);
    // Three boundaries enclose two increments, so the first list is one longer than the second.
    // The last two numbers are the single values checked below as first and last.
    ASSERT_TRUE(options->GetImportedPoreDataSets()->Add(
        CImportedPoreDataSet(CStr(u"Reference"), {20, 40, 80}, {0.01, 0.025}, 0, 0.5)));

    const NMeta::STypeValue tree = NMeta::Describe<CGasAdsSample>(&sample);
    const NMeta::STypeValue* part = nullptr;
    // part points into tree, so tree has to stay alive for the rest of the test.
    for (const auto& c : tree.m_first)
        if (c->m_name == CStr(u"Report options")) part = c.get();
    ASSERT_NE(part, nullptr) << OptionsNodeNames(tree);
    // One member, the options themselves, under the options' name.
    ASSERT_TRUE(part->m_first.empty()) << OptionsNodeNames(*part);
    ASSERT_EQ(part->m_second.size(), 1u) << OptionsNodeNames(*part);
    const NMeta::STypeValue& own = *part->m_second[0];
    EXPECT_EQ(own.m_name.ToUtf8(), "Report options");

    // First the record every report options file keeps: its selection is the one made above.
    ASSERT_EQ(own.m_second.size(), 1u) << OptionsNodeNames(own);
    const NMeta::STypeValue& base = *own.m_second[0];
    // The base record has no name of its own, so its twelve members appear directly under the
    // options.
    EXPECT_TRUE(base.m_name.IsEmpty());
    ASSERT_EQ(base.m_first.size(), 12u) << OptionsNodeNames(base);
    EXPECT_EQ(base.m_first[0]->m_value.ToUtf8(), "1") << "one report selected";
    EXPECT_EQ(base.m_first[1]->m_first.at(0)->m_value.ToUtf8(), "103");

    // Then the tube, the switch and the imported data sets.
    ASSERT_EQ(own.m_first.size(), 3u) << OptionsNodeNames(own);
    const NMeta::STypeValue& diameter = *own.m_first[0];
    EXPECT_EQ(diameter.m_name.ToUtf8(), "Sample tube (Diameter)");
    EXPECT_EQ(diameter.m_value.ToUtf8(), "6.35");
    const NMeta::STypeValue& correction = *own.m_first[1];
    EXPECT_EQ(correction.m_name.ToUtf8(), "Thermal transpiration correction");
    EXPECT_EQ(correction.m_value.ToUtf8(), "1");
    // m_value keeps the raw number and m_display the text meant for the user, so the switch is "1"
    // in one and yes in the other.
    EXPECT_EQ(correction.m_display, CStr::CStrFromResource(1480)) << "shown as yes";
    const NMeta::STypeValue& sets = *own.m_first[2];
    EXPECT_EQ(sets.m_name.ToUtf8(), "Imported pore data sets");
    ASSERT_EQ(sets.m_first.size(), 1u) << OptionsNodeNames(sets);
    const NMeta::STypeValue& set = *sets.m_first[0];
    // The sets are named by their position counted from 1. The boundaries inside a set follow the
    // same rule, so the third one, 80, is named "3".
    EXPECT_EQ(set.m_name.ToUtf8(), "1");
    ASSERT_EQ(set.m_first.size(), 5u) << OptionsNodeNames(set);
    EXPECT_EQ(set.m_first[0]->m_name.ToUtf8(), "Description");
    EXPECT_EQ(set.m_first[0]->m_value.ToUtf8(), "Reference");
    const NMeta::STypeValue& widths = *set.m_first[1];
    EXPECT_EQ(widths.m_name.ToUtf8(), "Diameter");
    ASSERT_EQ(widths.m_first.size(), 3u) << "three boundaries";
    EXPECT_EQ(widths.m_first[2]->m_name.ToUtf8(), "3");
    EXPECT_EQ(widths.m_first[2]->m_value.ToUtf8(), "80");
    const NMeta::STypeValue& volumes = *set.m_first[2];
    EXPECT_EQ(volumes.m_name.ToUtf8(), "incremental");
    ASSERT_EQ(volumes.m_first.size(), 2u) << "two increments";
    EXPECT_EQ(volumes.m_first[1]->m_value.ToUtf8(), "0.025");
    EXPECT_EQ(set.m_first[3]->m_name.ToUtf8(), "First (incremental)");
    EXPECT_EQ(set.m_first[3]->m_value.ToUtf8(), "0");
    EXPECT_EQ(set.m_first[4]->m_name.ToUtf8(), "Last (incremental)");
    EXPECT_EQ(set.m_first[4]->m_value.ToUtf8(), "0.5");
}

}  // namespace

namespace {

// The first layout of a sample's report options: the selection, the description and title as
// narrow fields, the tube and the transpiration switch, two unused words, the overlays and a
// list of file names that is dropped.
std::vector<uint8_t> FirstLayout(const std::vector<uint16_t>& codes) {
    COutStream out;
    // The version byte is followed at once by the count, as this layout has no sub-version either.
    out.PutU8(1);
    out.PutU16(static_cast<uint16_t>(codes.size()));
    for (size_t i = 0; i < 30; ++i) out.PutU16(i < codes.size() ? codes[i] : 0);
    WriteFixedAnsiText(out, CStr(u"First options"), 41);
    WriteFixedAnsiText(out, CStr(u"First title"), 51);
    // The tube fields come before the overlays here, whereas the later record keeps them behind
    // the whole base part. A reader has to choose the layout by the version before it gets this
    // far.
    out.PutF64(6.35);
    out.PutU16(1);
    // These two words are filled with a conspicuous pattern so that mistaking either for a
    // neighbouring field would show in the checks.
    out.PutU16(0xBEEF);
    out.PutU16(0xBEEF);
    OverlayList overlays;
    overlays.m_paths[1] = CStr(u"/data/first.smp");
    overlays.Write(out);
    out.PutU8(1);
    out.PutU16(0);
    out.PutU16(0);
    WriteFixedAnsiText(out, CStr(u"dropped.smp"), 80);
    return out.Take();
}

}  // namespace

TEST_F(ReportOptionsOfASample, TheFirstLayoutReadsItsOwnFieldsAndMarksTheSelectionForTheSummary) {
    COptionsReportType summary(100);
    // Replaces the fixture's registration with one that also offers type 100, and has to come
    // before the sample is made, because the options get their types when the part is built.
    RegisterReportOptionsSamplePart([&] {
        return std::vector<const CReportTypeBase*>{&summary, &bet};
    });
    CGasAdsSample sample(&manager, At("v1.smp"), kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    const std::vector<uint8_t> bytes = FirstLayout({999, 103});
    CInStream in(bytes);
    ASSERT_NE(options->Read(in), 0);
    EXPECT_TRUE(in.AtEnd()) << "every byte of the layout was read";
    EXPECT_EQ(Selection(*options), (std::vector<uint16_t>{103})) << "unknown codes dropped";
    EXPECT_EQ(options->GetDescription(), CStr(u"First options"));
    EXPECT_EQ(options->GetHeaderTitle(), CStr(u"First title"));
    EXPECT_TRUE(options->IsHeaderTitleShown());
    // Logo and title differ here. This layout leaves the logo hidden, with the program's own file
    // name, while the title is shown. The later form that also stores no header settings shows
    // both.
    EXPECT_FALSE(options->IsLogoShown());
    EXPECT_EQ(options->GetLogoFile(), CStr(u"qvxlogo.emf"));
    EXPECT_EQ(options->GetOverlayFile(1), CStr(u"/data/first.smp"));
    const IReportOptionsLink* link = OptionsLink(sample);
    EXPECT_EQ(link->GetTubeInsideDiameter(), 6.35) << "not the next layout's fields";
    EXPECT_TRUE(link->GetUseThermTransCorrection());
    auto* type = dynamic_cast<COptionsReportType*>(options->FindReportType(103));
    auto* sum = dynamic_cast<COptionsReportType*>(options->FindReportType(100));
    // Reading this layout marks each selected type for the summary and then has type 100 take over
    // its items once. 103 is the only known code in {999, 103}, so it is the one marked.
    EXPECT_TRUE(type->inSummary);
    EXPECT_EQ(sum->itemsTaken, 1);

    // Cut inside the tube's bytes: refused, and the options return to their defaults.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 1 + 62 + 92 + 4);
    CInStream cutIn(cut);
    EXPECT_EQ(options->Read(cutIn), 0);
    EXPECT_EQ(Selection(*options), (std::vector<uint16_t>{}));
    EXPECT_EQ(OptionsLink(sample)->GetTubeInsideDiameter(), 9.53);
}

TEST_F(ReportOptionsOfASample, TheAnalysisStartHandsTheReportTypesTheAdsorptive) {
    // The adsorptive's name lives in the analysis conditions, so that part has to be registered
    // before the sample is made.
    RegisterAnalysisCondSamplePart();
    CGasAdsSample sample(&manager, At("run.smp"), kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    auto* type = dynamic_cast<COptionsReportType*>(options->FindReportType(103));
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(cond, nullptr);
    cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"Kr");
    // A change to the complete state comes first to show that not every change of state hands the
    // name over. Only the change to running does.
    sample.SetSampleState(kStateComplete);
    EXPECT_TRUE(type->adsorptive.IsEmpty()) << "only the start of an analysis";
    sample.SetSampleState(kStateRunning);
    EXPECT_EQ(type->adsorptive, CStr(u"Kr"));
}

TEST_F(ReportOptionsOfASample, AReportOptionsFileNamesItsKindAndDescription) {
    {
        CGasAdsSample sample(&manager, At("src.smp"), kAccessExclusive);
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SetDescription(CStr(u"Micropore set"));
        options->SelectReport(103);
        // Given a file name, Create writes the options to a report options file of their own. The
        // sample's file is created separately on the next line and must not pick up the attributes
        // of that kind.
        ASSERT_NE(options->Create(At("set.RPO")), 0);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
        EXPECT_NE(sample.GetRootFile()->GetAttribute(kAttrDocumentKind), CStr(u"ROpts"))
            << "the sample's own file keeps the sample's attributes";
    }
    CDocument doc(&manager, At("set.RPO"));
    CSubsetFile* file = doc.GetRootFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetAttribute(kAttrDocumentKind), CStr(u"ROpts"));
    EXPECT_EQ(file->GetAttribute(kAttrFormatVersion), CStr(u"V01.00"));
    EXPECT_EQ(file->GetAttribute(kAttrDescription), CStr(u"Micropore set"));
    EXPECT_EQ(file->GetAttribute(kAttrFamily), manager.GetFamilyName(kSubsetReportOptions));
    // The stand-alone file is read by a different class of options with its own list of types. It
    // finds 103 selected because that list offers 103 too.
    CTestOptions back(&doc);
    ASSERT_NE(back.LoadFromFile(file), 0);
    EXPECT_EQ(Selection(back), (std::vector<uint16_t>{103}));
}

TEST_F(ReportOptionsOfASample, TheOptionsReportListsTheCorrectionWhereTheFamilyOffersIt) {
    auto offered = std::make_shared<CSubsetOptions>();
    // The flag belongs to a named set of options. Registering the set changes nothing for the
    // sample until SetOptionFlags gives it that name, which is what the first call of rows relies
    // on.
    offered->SetFlag(CReportOptionsBase::kOptionThermalTranspiration, true);
    RegisterSubsetOptions(CStr(u"options-rows-transpiration"), offered);
    CGasAdsSample sample(&manager, At("rows.smp"), kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    const std::u16string yes = CStr::CStrFromResource(1480).Text();
    const std::u16string no = CStr::CStrFromResource(1481).Text();
    const std::u16string switchRow = CStr::CStrFromResource(6842).Text();
    const std::u16string diameterRow = CStr::CStrFromResource(6840).Text();
    // The cells of the options table, each row's label joined with its value.
    auto rows = [&] {
        CReportModel model;
        CReportTypeData* page = model.AddReportType(CStr(u"Options"));
        CExportOptions exportOptions;
        options->AddOptionsReport(*page, model, exportOptions, nullptr);
        std::vector<std::u16string> cells;
        for (size_t i = 0; i < page->GetItemCount(); ++i)
            if (auto* t = dynamic_cast<CReportTableData*>(page->GetItem(i))) {
                SRecordingSheet sheet;
                int r = 0, c = 0;
                t->ExportCells(sheet, 0, 0, r, c);
                for (const auto& [at, text] : sheet.texts) cells.push_back(text);
            }
        return cells;
    };
    auto has = [](const std::vector<std::u16string>& cells, const std::u16string& t) {
        return std::find(cells.begin(), cells.end(), t) != cells.end();
    };
    std::vector<std::u16string> cells = rows();
    EXPECT_FALSE(has(cells, switchRow)) << "a family without the correction lists nothing";

    sample.SetOptionFlags(CStr(u"options-rows-transpiration"));
    cells = rows();
    EXPECT_TRUE(has(cells, switchRow));
    EXPECT_TRUE(has(cells, no));
    // The diameter only matters to the correction, so its row appears together with the switch
    // being on and not merely with the family offering it.
    EXPECT_FALSE(has(cells, diameterRow)) << "no diameter while the correction is off";

    options->ImportOldTranspiration(true, 6.35);
    cells = rows();
    EXPECT_TRUE(has(cells, yes));
    EXPECT_TRUE(has(cells, diameterRow));
    // Searches for the number inside a cell, because the cell may hold more text around it.
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](const std::u16string& c) {
        return c.find(u"6.35") != std::u16string::npos;
    }));
}

TEST_F(ReportOptionsOfASample, TheSamplesXmlCarriesTheCorrectionAndTheReportTypesOptions) {
    // A report type with parameters of its own writes them into the export's report options.
    class CXmlReportType : public COptionsReportType {
    public:
        using COptionsReportType::COptionsReportType;
        std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override {
            // The override is needed because the options hold instances and not the catalogue
            // object. The inherited version would create a plain COptionsReportType, and the XML
            // writing below would never be reached.
            return std::make_unique<CXmlReportType>(108, 0, 0, parent);
        }
        void WriteSampleOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const override {
            // Adds to a reportOptions element that must already be in the document. In pugixml a
            // missing child gives an empty handle and adding to it does nothing, so no report
            // element would turn up in the output.
            doc.GetRoot().child("reportOptions").append_child("report").append_attribute("id") =
                adsorptive.ToUtf8().c_str();
        }
    };
    CXmlReportType hk(108);
    RegisterReportOptionsSamplePart([&] { return std::vector<const CReportTypeBase*>{&hk}; });
    RegisterAnalysisCondSamplePart();
    CGasAdsSample sample(&manager, At("x.smp"), kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    options->ImportOldTranspiration(true, 6.35);
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(cond, nullptr);
    cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"Ar");
    std::ostringstream out;
    // The export is written to a string and parsed again, so the checks work on the document as a
    // reader would see it and do not depend on spacing or the order of attributes.
    ASSERT_TRUE(sample.WriteXml(out));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(out.str().c_str()));
    pugi::xml_node info = doc.child("root").child("sampleInformation");
    EXPECT_STREQ(info.find_child_by_attribute("paramBool", "id", "useThermTransCorrection")
                     .attribute("value")
                     .value(),
                 "true");
    EXPECT_STREQ(info.child("insideDiameterOfTube").attribute("value").value(), "6.35");
    EXPECT_STREQ(doc.child("root").child("reportOptions").child("report").attribute("id").value(),
                 "Ar")
        << "the report type wrote its options for the sample's adsorptive";
}
