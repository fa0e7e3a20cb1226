// Report settings of sample files of earlier programs: the selection taken from the old record's
// flags, and every report type's converter called once with the record, in list order.
#include <gtest/gtest.h>

#include "desktop/report/report_options.h"
#include "desktop/sample/legacy_record.h"

namespace {

// One converter call as it looked when it was made. The fields are copies, so later changes to the
// report type do not alter them.
struct SCall {
    uint16_t code;
    int layout;
    size_t size;
    std::u16string adsorptive;
    bool summaryFlag;
};

// The converter's constructor takes a pointer to the report type, while the report type creates
// the converter. This declaration breaks the circle, and the bodies that need the full class
// follow after it.
class CConvertingReportType;

// Each layout's entry point passes its own number to Record, so the log shows which one the import
// chose.
class CRecordingConverter : public COldReportConverter {
public:
    CRecordingConverter(CConvertingReportType* type, std::vector<SCall>& calls);
    void ConvertLayout1(CStr& messages, const CLegacyRecord& record) override {
        // Layout 1 passes no adsorptive to its converter, so an empty string is logged in its
        // place.
        Record(1, record, CStr());
        // The text appended here lets a test count the converters through the messages: two of
        // them give "1;1;".
        messages.Append(CStr(u"1;"));
    }
    void ConvertLayout2(CStr&, const CLegacyRecord& block, const CStr& adsorptive) override {
        Record(2, block, adsorptive);
    }
    void ConvertLayout3(CStr&, const CLegacyRecord& block, const CStr& adsorptive) override {
        Record(3, block, adsorptive);
    }

private:
    void Record(int layout, const CLegacyRecord& r, const CStr& adsorptive);
    // A reference to the test's vector, shared by all report types and converters of one options
    // object. The vector must outlive them, so tests declare it first.
    std::vector<SCall>& m_calls;
};

// A report type of a code an old layout selects, with a converter that records its call or none.
class CConvertingReportType : public CReportType {
public:
    CConvertingReportType(uint16_t code, bool converts, std::vector<SCall>& calls)
        : m_code(code), m_converts(converts), m_calls(calls) {}
    CStr GetClassName() const override { return CStr(u"CConvertingReportType"); }
    CStr GetTitle() const override { return CStr(u"Title"); }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    CStr GetReportName() const override { return CStr(u"Report"); }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset*) const override {
        return std::make_unique<CConvertingReportType>(m_code, m_converts, m_calls);
    }
    bool DoPlotReport(GADList&, int) override { return true; }
    // Keeps the flag for Record to read, which is how a test sees whether the selection was
    // announced before the conversion.
    void SetSummaryFlag(bool on) override { summaryFlag = on; }
    // A new converter is made on each call and belongs to the caller. Without conversion the base
    // class answers, and it returns null.
    std::unique_ptr<COldReportConverter> CreateOldConverter() override {
        if (!m_converts) return CReportType::CreateOldConverter();
        return std::make_unique<CRecordingConverter>(this, m_calls);
    }
    bool summaryFlag = false;

private:
    uint16_t m_code;
    bool m_converts;
    std::vector<SCall>& m_calls;
};

CRecordingConverter::CRecordingConverter(CConvertingReportType* type, std::vector<SCall>& calls)
    : COldReportConverter(type), m_calls(calls) {}

void CRecordingConverter::Record(int layout, const CLegacyRecord& r, const CStr& adsorptive) {
    // The cast holds because the constructor accepts nothing but a CConvertingReportType.
    auto* type = static_cast<CConvertingReportType*>(m_report);
    m_calls.push_back(
        {type->GetReportTypeCode(), layout, r.Size(), adsorptive.Text(), type->summaryFlag});
}

// A report type the converters never see: not one the generator can run.
class CPlainReportType : public CReportTypeBase {
public:
    CStr GetClassName() const override { return CStr(u"CPlainReportType"); }
    CStr GetTitle() const override { return CStr(u"Plain"); }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return 0; }
    // A code outside the ten that convert or could convert, so it would stand out in a selection
    // or in the calls.
    uint16_t GetReportTypeCode() const override { return 115; }
    CStr GetReportName() const override { return CStr(u"Plain"); }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset*) const override {
        return std::make_unique<CPlainReportType>();
    }
};

// Options with a fixed list of report types, which also catch the transpiration values the import
// hands over.
class CImportOptions : public CReportOptionsBase {
public:
    // Types are added in rising code order, so 103 is expected to convert before 107. The trailing
    // false is passed alike for all ten.
    explicit CImportOptions(std::vector<SCall>& calls) {
        // 103 and 107 convert; the others have no converter.
        for (uint16_t code : {100, 102, 103, 104, 105, 106, 107, 108, 109, 110})
            AddReportType(
                std::make_unique<CConvertingReportType>(code, code == 103 || code == 107, calls),
                false);
        // The list owns what it holds.
        GetReportList().Add(new CPlainReportType);
    }
    void ImportOldTranspiration(bool use, double diameter) override {
        transpiration = use;
        tubeDiameter = diameter;
    }
    // Codes come back in selection order, not sorted: the tests expect 100 last although it is
    // added to the list first.
    std::vector<uint16_t> Selected() const {
        std::vector<uint16_t> codes;
        for (int i = 0; i < GetSelectedCount(); ++i) codes.push_back(GetSelectedCode(i));
        return codes;
    }
    // Both start values differ from what the tests expect an import to leave: true is seen to turn
    // false under layout 3, and -1 to become 6.5 under layout 2.
    bool transpiration = true;
    double tubeDiameter = -1;
};

// Builds a record that is zero except at the given offsets, so a selection can be traced to the
// bytes listed. Offsets are not checked and must be below size.
std::vector<uint8_t> ZeroBytesWith(size_t size,
                                   std::initializer_list<std::pair<size_t, uint8_t>> set) {
    std::vector<uint8_t> bytes(size, 0);
    for (auto [at, v] : set) bytes[at] = v;
    return bytes;
}

}  // namespace

TEST(OldReportSettings, LayoutOneSelectsByItsFlagsAndEveryConverterRunsOnce) {
    std::vector<SCall> calls;
    CImportOptions options(calls);
    // BET, t-plot (any nonzero byte counts) and the BJH desorption report.
    CLegacyRecord record(ZeroBytesWith(CReportOptionsBase::kOldLayout1Size,
                                       {{8296, 1}, {8299, 5}, {8349, 1}, {8372, 2}}));
    CStr messages;
    ASSERT_TRUE(options.ImportOldLayout1(messages, record));
    // Four bytes are set, yet five codes come out. 102 and 100 need none of them: they are also
    // selected below, where 8372 alone is nonzero. The value 2 at 8372 picks one BJH report, 107,
    // and leaves 106 out.
    EXPECT_EQ(options.Selected(), (std::vector<uint16_t>{102, 103, 105, 107, 100}));
    ASSERT_EQ(calls.size(), 2u) << "only the report types that have a converter";
    EXPECT_EQ(calls[0].code, 103);
    EXPECT_EQ(calls[1].code, 107);
    for (const SCall& c : calls) {
        EXPECT_EQ(c.layout, 1);
        EXPECT_EQ(c.size, CReportOptionsBase::kOldLayout1Size) << "the whole record";
        // The flag was copied during the call, so true here proves the order: selection first,
        // conversion second.
        EXPECT_TRUE(c.summaryFlag) << "selected report types are told before converting";
    }
    EXPECT_EQ(messages.Text(), u"1;1;") << "converters may add to the import's messages";

    // The BJH flag off clears both BJH reports whatever the branch bits say.
    std::vector<SCall> again;
    // A fresh options object and call list keep the first import's selection and calls out of this
    // check.
    CImportOptions other(again);
    ASSERT_TRUE(other.ImportOldLayout1(
        messages, CLegacyRecord(ZeroBytesWith(CReportOptionsBase::kOldLayout1Size, {{8372, 3}}))));
    // Both branch bits are set by the 3 at 8372, but 8349 is zero, so neither 106 nor 107 is
    // selected.
    EXPECT_EQ(other.Selected(), (std::vector<uint16_t>{102, 100}));
    // Neither 103 nor 107 is in the selection, and both still ran.
    EXPECT_EQ(again.size(), 2u) << "a report type not selected still converts";
}

TEST(OldReportSettings, LayoutTwoTakesTitleDescriptionTranspirationAndSelection) {
    std::vector<SCall> calls;
    CImportOptions options(calls);
    std::vector<uint8_t> block =
        ZeroBytesWith(CReportOptionsBase::kOldLayout2Size,
                      {{25, 1}, {36, 1}, {38, 1}, {68, 1}, {40, 1}, {43, 1}});
    const char name[] = "Old options";
    // The - 1 leaves out the terminator, so 11 characters fill bytes 0 to 10. The zeros already
    // behind them end the text, and the description comes out without padding.
    std::copy(name, name + sizeof name - 1, block.begin());
    CLegacyRecord record(block);
    // The float takes bytes 26 to 29, between the flags at 25 and 36, so it overwrites neither.
    // 6.5 is exact in a float, which lets the later comparison with a double be exact too.
    record.SetF32(26, 6.5f);
    CStr messages;
    ASSERT_TRUE(options.ImportOldLayout2(messages, CStr(u"Zeolite run"), record, CStr(u"Ar")));
    EXPECT_EQ(options.Selected(), (std::vector<uint16_t>{102, 103, 108, 100}))
        << "Langmuir needs its own flag at 88 or 90 beside 38";
    EXPECT_EQ(options.GetDescription().Text(), u"Old options");
    EXPECT_EQ(options.GetHeaderTitle().Text(), u"Zeolite run");
    EXPECT_TRUE(options.transpiration);
    EXPECT_EQ(options.tubeDiameter, 6.5);
    // 103 is selected and 107 is not, but both converters are called here as well.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].layout, 2);
    // The adsorptive given to the import reaches the converter unchanged.
    EXPECT_EQ(calls[0].adsorptive, u"Ar");
}

TEST(OldReportSettings, LayoutThreeClearsTranspirationAndSelectsByItsOwnOffsets) {
    std::vector<SCall> calls;
    CImportOptions options(calls);
    CLegacyRecord record(ZeroBytesWith(CReportOptionsBase::kOldLayout3Size,
                                       {{26, 1}, {27, 1}, {53, 1}, {70, 1}, {29, 1}, {33, 1}}));
    CStr messages;
    ASSERT_TRUE(options.ImportOldLayout3(messages, CStr(u"T"), record, CStr(u"N2")));
    EXPECT_EQ(options.Selected(), (std::vector<uint16_t>{102, 103, 104, 106, 100}));
    // The member starts as true, so false shows that the import reported transpiration as unused
    // and did not merely skip the call.
    EXPECT_FALSE(options.transpiration);
    ASSERT_EQ(calls.size(), 2u);
    // The second call is that of 107, which this record does not select.
    EXPECT_EQ(calls[1].layout, 3);
}

TEST(OldReportSettings, ARecordTooShortForItsLayoutChangesNothing) {
    // Each layout is tried one byte short of its full size, the closest length that must fail, and
    // layout 1 also with an empty record.
    struct SCase {
        int layout;
        size_t size;
    } cases[] = {{1, CReportOptionsBase::kOldLayout1Size - 1},
                 {2, CReportOptionsBase::kOldLayout2Size - 1},
                 {3, CReportOptionsBase::kOldLayout3Size - 1},
                 {1, 0}};
    for (const SCase& c : cases) {
        std::vector<SCall> calls;
        CImportOptions options(calls);
        // Layouts 2 and 3 are given the title "x", so finding "kept" afterwards shows the length
        // is checked before the title is stored.
        options.SetHeaderTitle(CStr(u"kept"));
        // Every flag set: a read past the end would select something.
        CLegacyRecord record(std::vector<uint8_t>(c.size, 1));
        CStr messages;
        const bool ok = c.layout == 1 ? options.ImportOldLayout1(messages, record)
                        : c.layout == 2
                            ? options.ImportOldLayout2(messages, CStr(u"x"), record, CStr(u"N2"))
                            : options.ImportOldLayout3(messages, CStr(u"x"), record, CStr(u"N2"));
        EXPECT_FALSE(ok) << c.layout << " " << c.size;
        // Even 102 and 100, which a full record selects without flags of their own, must be
        // absent.
        EXPECT_EQ(options.GetSelectedCount(), 0);
        EXPECT_EQ(options.GetHeaderTitle().Text(), u"kept");
        EXPECT_TRUE(calls.empty());
    }
}

TEST(OldReportSettings, TheBaseReportTypeHasNoConverter) {
    std::vector<SCall> calls;
    CConvertingReportType plain(102, false, calls);
    // With converts false the call goes on to CReportType, whose null answer is what an import
    // meets for eight of the ten types in CImportOptions.
    EXPECT_EQ(plain.CreateOldConverter(), nullptr);
}
