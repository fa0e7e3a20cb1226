// Process-control variables and their tables: the stored bytes, reading damaged tables, the
// matching rule, the copies of the two table kinds, the texts and the value types.
#include "desktop/spc/spc_variable.h"

#include <gtest/gtest.h>

#include "desktop/core/base_units.h"
#include "desktop/core/subset_options.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "spc_test_support.h"

namespace {

// EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
// function that has to return one. A failed write is reported and the function still runs to its
// return.
std::vector<uint8_t> Bytes(const CBaseDataContainer& record) {
    COutStream out;
    EXPECT_NE(record.Write(out), 0);
    return out.Take();
}

// Builds the expected image from the stream's primitives and not from the variable's own Write, so
// a change of the stored layout shows as a difference. The size is 2 + 8 + 8 = 18 bytes.
std::vector<uint8_t> VariableBytes(int16_t type, double p1, double p2) {
    COutStream out;
    out.PutI16(type);
    out.PutF64(p1);
    out.PutF64(p2);
    return out.Take();
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// type 0, an empty slot, 108 at 760: as the options dialog and a damaged edit leave it.
std::vector<uint8_t> TableImage() {
    // A byte 1, the slot count 3 as a word with its low byte first, then the flag word 0 of the
    // first slot. A filled slot takes 2 + 18 = 20 bytes and an empty one just its flag word, so
    // the image has 3 + 20 + 2 + 20 = 45 bytes.
    std::vector<uint8_t> b = {1, 3, 0, 0, 0};
    Append(b, VariableBytes(0, 0, 0));
    Append(b, {1, 0});
    Append(b, {0, 0});
    Append(b, VariableBytes(108, 760, 0.5));
    return b;
}

}  // namespace

TEST(SpcVariable, StoredFormIsTypeThenBothParameters) {
    CGasLibSPCVariable v(108, 760.0, -1.25);
    EXPECT_EQ(Bytes(v), VariableBytes(108, 760.0, -1.25));
    // The size covers the variable alone; the flag word in front of it is the table's.
    EXPECT_EQ(v.GetDataSize(), 18u);
    CGasLibSPCVariable back;
    const std::vector<uint8_t> image = Bytes(v);
    CInStream in(image);
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.type, 108);
    EXPECT_EQ(back.param1, 760.0);
    EXPECT_EQ(back.param2, -1.25);
}

TEST(SpcVariable, TableKeepsAnEmptySlotThroughWriteAndRead) {
    CGasLibSPCVarTable table;
    const std::vector<uint8_t> image = TableImage();
    CInStream in(image);
    ASSERT_NE(table.Read(in), 0);
    ASSERT_EQ(table.GetCount(), 3u);
    EXPECT_EQ(table.GetAt(1), nullptr) << "flag word 1 is an empty slot";
    ASSERT_NE(table.GetAt(2), nullptr);
    // The image holds no class name, so the class of an element comes from the table that reads
    // it.
    EXPECT_NE(dynamic_cast<CGasLibSPCVariable*>(table.GetAt(2)), nullptr);
    EXPECT_EQ(table.GetAt(2)->type, 108);
    // Dropping the empty slot on writing would move the 108 from index 2 to index 1 and shorten
    // the image by its 2-byte flag word.
    EXPECT_EQ(Bytes(table), TableImage());
    EXPECT_EQ(table.GetDataSize(), TableImage().size());
}

TEST(SpcVariable, ADamagedTableFailsAndABorrowingTableReadsNothing) {
    const std::vector<uint8_t> image = TableImage();
    // The loop stops short of the full image, which reads well. A cut on a slot boundary must fail
    // too: at 23 bytes the first slot is whole, but the count still promises two more.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        CGasLibSPCVarTable table;
        std::vector<uint8_t> part(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        CInStream in(part);
        EXPECT_EQ(table.Read(in), 0);
    }
    // A count far beyond the bytes: refused before any slot is made.
    CGasLibSPCVarTable big;
    // The count word is 0xFFFF, so 65535 slots are announced, while the two bytes left hold no
    // more than one flag word.
    std::vector<uint8_t> huge = {1, 0xFF, 0xFF, 0, 0};
    CInStream in(huge);
    EXPECT_EQ(big.Read(in), 0);
    EXPECT_EQ(big.GetCount(), 0u);

    // This is the undamaged image that the gas table reads in full. A borrowing table deletes no
    // elements, so variables made by a read would have no owner.
    CSPCVarTable borrowing(0);
    CInStream again(image);
    EXPECT_EQ(borrowing.Read(again), 0);
    EXPECT_EQ(borrowing.GetCount(), 0u);
}

// For a gas variable the code decides whether the parameters count: 108 at 760 differs from 108 at
// 700, yet code 200, which is unknown, matches with 1 against 2. The plain class compares the code
// and nothing else.
TEST(SpcVariable, GasVariablesMatchOnCodeAndParametersPlainOnesOnCodeAlone) {
    struct SCase {
        const char* name;
        bool gas;
        int16_t typeA, typeB;
        double p1A, p1B, p2A, p2B;
        bool matches;
    } cases[] = {
        {"same gas variable", true, 108, 108, 760, 760, 0, 0, true},
        {"gas, other param1", true, 108, 108, 760, 700, 0, 0, false},
        {"gas, other param2", true, 108, 108, 760, 760, 0, 1, false},
        {"gas, other code", true, 108, 109, 760, 760, 0, 0, false},
        {"gas, unknown code ignores parameters", true, 200, 200, 1, 2, 0, 0, true},
        {"plain, other parameters", false, 108, 108, 1, 2, 3, 4, true},
        {"plain, other code", false, 108, 0, 1, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CBaseSPCVariable> a, b;
        if (c.gas) {
            a = std::make_unique<CGasLibSPCVariable>(c.typeA, c.p1A, c.p2A);
            b = std::make_unique<CGasLibSPCVariable>(c.typeB, c.p1B, c.p2B);
        } else {
            a = std::make_unique<CBaseSPCVariable>(c.typeA, c.p1A, c.p2A);
            b = std::make_unique<CBaseSPCVariable>(c.typeB, c.p1B, c.p2B);
        }
        // The call goes through the base class, so the gas rule has to be reached by virtual
        // dispatch. Under the plain rule the second row, 760 against 700, would match.
        EXPECT_EQ(a->Matches(*b), c.matches);
    }
}

TEST(SpcVariable, GasTableClonesGasVariablesPlainCopyMakesPlainOnes) {
    CGasLibSPCVarTable gas;
    // The table owns what is appended here, and the null that follows takes up a slot of its own,
    // which is why the copies below count three.
    gas.Append(new CGasLibSPCVariable(108, 760, 0));
    gas.Append(nullptr);
    gas.Append(new CGasLibSPCVariable(134, 760, 0));

    // Clone returns the base table type, so the casts below check that both the table and its
    // elements keep their gas classes.
    std::unique_ptr<CSPCVarTable> clone = gas.Clone();
    ASSERT_EQ(clone->GetCount(), 3u);
    EXPECT_NE(dynamic_cast<CGasLibSPCVarTable*>(clone.get()), nullptr);
    EXPECT_NE(dynamic_cast<CGasLibSPCVariable*>(clone->GetAt(0)), nullptr);
    EXPECT_EQ(clone->GetAt(1), nullptr);
    EXPECT_NE(clone->GetAt(2), gas.GetAt(2)) << "an owning copy has elements of its own";

    // Copying into the plain table builds new base-class elements: code 134 survives, but the gas
    // class and its matching on parameters do not.
    CSPCVarTable plain(gas);
    ASSERT_EQ(plain.GetCount(), 3u);
    EXPECT_EQ(dynamic_cast<CGasLibSPCVariable*>(plain.GetAt(0)), nullptr);
    EXPECT_EQ(plain.GetAt(2)->type, 134);
    EXPECT_NE(plain.GetAt(2), gas.GetAt(2));

    // A borrowing table copies the pointers and deletes nothing when it goes.
    {
        // The inner scope destroys the borrower before the last check. Had it deleted the shared
        // elements, that check would read freed memory and the gas table would delete them a
        // second time.
        CSPCVarTable borrowing(0);
        borrowing = gas;
        EXPECT_EQ(borrowing.GetAt(0), gas.GetAt(0));
    }
    EXPECT_EQ(gas.GetAt(0)->type, 108);
}

TEST(SpcVariable, TextsOfTheNoVariableEntryAndOfUnknownCodes) {
    spctest::LoadTexts();
    CStr text;
    CBaseSPCVariable none;
    none.GetName(text);
    EXPECT_EQ(text.ToUtf8(), CStr::CStrFromResource(kTextNoVariable).ToUtf8());
    EXPECT_FALSE(text.IsEmpty());
    CGasLibSPCVariable unknown(99, 0, 0);
    // The text still holds the name fetched above, so an empty result shows that an unknown code
    // clears the string and does not leave it untouched.
    unknown.GetColumnTitle(text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(unknown.IsKnownType(99));
    EXPECT_EQ(&unknown.GetValueType().Formatter(), &SPCDefaultFormat());
}

TEST(SpcVariable, TextsCarryTheUnitAndThePoreWordInLowerCase) {
    spctest::LoadTexts();
    CGasLibSPCVariable bet(108, 760, 0);
    // The unit is asked of the variable itself, so the expected title follows whichever unit is
    // selected.
    const std::string units = bet.GetValueType().GetUnitsText().ToUtf8();
    ASSERT_FALSE(units.empty());
    CStr text;
    bet.GetColumnTitle(text);
    EXPECT_EQ(text.ToUtf8(), "BET Surface Area (" + units + ")");

    CStr word = CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(BJHPoreDim_T::Instance()), true);
    ASSERT_FALSE(word.IsEmpty());
    CStr lower = word;
    lower.MakeLower();
    // If the label were already in lower case, the title check below would pass even without any
    // lowering.
    ASSERT_NE(word.ToUtf8(), lower.ToUtf8()) << "the label has capitals to lose";
    CGasLibSPCVariable pore(125, 760, 0);
    pore.GetAxisTitle(text);
    const std::string poreUnits = pore.GetValueType().GetUnitsText().ToUtf8();
    EXPECT_EQ(text.ToUtf8(),
              "BJH Adsorption Average Pore " + lower.ToUtf8() + " (" + poreUnits + ")");
}

// The BET constant has no unit: its titles name none rather than showing empty brackets.
TEST(SpcVariable, AUnitlessVariableHasNoEmptyBracketsInItsTitles) {
    spctest::LoadTexts();
    CGasLibSPCVariable constant(119, 760, 0);
    // Trimmed first, because a units text made up of blanks also counts as no unit.
    ASSERT_TRUE(constant.GetValueType().GetUnitsText().ToQString().trimmed().isEmpty());
    CStr axis, column, curve;
    constant.GetAxisTitle(axis);
    constant.GetColumnTitle(column);
    constant.GetCurveTitle(curve);
    EXPECT_EQ(axis.ToUtf8(), "BET Constant");
    EXPECT_EQ(column.ToUtf8(), "BET Constant");
    EXPECT_EQ(curve.ToUtf8(), "BET Constant");
}

TEST(SpcVariable, TheFreeSpaceOptionRenamesOnlyTheTwoFreeSpaces) {
    spctest::LoadTexts();
    auto textsOf = [](int16_t code) {
        CGasLibSPCVariable v(code, 760, 0);
        return std::vector<std::string>{v.GetColumnTitleText().ToUtf8(), v.GetNameText().ToUtf8(),
                                        v.GetCurveTitleText().ToUtf8(),
                                        v.GetAxisTitleText().ToUtf8()};
    };
    // The options are shared by the whole program, so the texts recorded as the baseline must be
    // taken from a known state, before the flag is set.
    ResetSubsetOptions();
    std::map<int16_t, std::vector<std::string>> before;
    for (int16_t c = 100; c <= 156; ++c) before[c] = textsOf(c);
    GetCurrentSubsetOptions()->SetFlag(kOptionFreeSpaceTexts, true);
    for (int16_t c = 100; c <= 156; ++c) {
        SCOPED_TRACE(c);
        const std::vector<std::string> after = textsOf(c);
        if (c == 134 || c == 135) {
            for (size_t k = 0; k < 4; ++k) EXPECT_NE(after[k], before[c][k]) << k;
        } else {
            EXPECT_EQ(after, before[c]);
        }
    }
    // The option works by choosing another text id: the name of 134 is 7806 with the flag and 7707
    // without it.
    EXPECT_EQ(CGasLibSPCVariable::TextId(134, ESPCTextKind::Name), 7806u);
    EXPECT_EQ(CGasLibSPCVariable::TextId(135, ESPCTextKind::Column), 7811u);
    // The checks since the first reset are all EXPECTs, which do not leave the test, so this is
    // reached even after a failure and the flag does not leak into later tests.
    ResetSubsetOptions();
    EXPECT_EQ(CGasLibSPCVariable::TextId(134, ESPCTextKind::Name), 7707u);
}

TEST(SpcVariable, EveryKnownCodeHasItsFourTextsInTheLanguageTable) {
    spctest::LoadTexts();
    for (int16_t c = 100; c <= 156; ++c) {
        if (c >= 143 && c <= 145) continue;  // the user parameters' prompts
        for (auto kind :
             {ESPCTextKind::Column, ESPCTextKind::Name, ESPCTextKind::Curve, ESPCTextKind::Axis}) {
            // Looks for the id's presence in the table, not at the wording. With three of the 57
            // codes skipped, 54 codes of four texts make 216 ids.
            const unsigned id = CGasLibSPCVariable::TextId(c, kind);
            EXPECT_TRUE(StringTable::Has(id)) << c << " text " << id;
        }
    }
}

TEST(SpcVariable, MakeValueUsesTheTypesFormatterAndItsRangeRule) {
    CGasLibSPCVariable bet(108, 760, 0);
    // Starts with the default formatter on purpose, so the address check below proves that
    // MakeValue replaces the formatter along with the value.
    TFormattedNumeric<double> n(SPCDefaultFormat());
    bet.MakeValue(n, 0.00006);
    EXPECT_DOUBLE_EQ(n.GetValue(), 0.0001) << "shown as the lower limit, so it becomes it";
    bet.MakeValue(n, 123.4);
    EXPECT_DOUBLE_EQ(n.GetValue(), 123.4);
    EXPECT_EQ(&n.Formatter(), &CGasLibSPCVariable::ValueFormatter(108));
    CGasLibSPCVariable constant(119, 760, 0);
    EXPECT_DOUBLE_EQ(constant.GetValueType().GetValue(), 760.0) << "the formatter's default";
}

// A variable shows its value as the report it comes from shows it: the report's own value class,
// so that its unit, range and decimals cannot drift apart from the report's.
TEST(SpcVariable, ReportValuesTakeTheReportsValueClasses) {
    // The formatters are held by reference and compared by address, so an equal copy with the same
    // unit and decimals would still fail.
    const struct {
        int16_t code;
        const TFormatter<double>& format;
    } cases[] = {
        {108, DSurfaceArea::Formatter()},
        {147, DSurfaceArea::Formatter()},
        {114, DPoreVolume::Formatter()},
        {141, DPoreVolume::Formatter()},
        {120, DMonolayerCapacity::Formatter()},
        {130, DMonolayerCapacity::Formatter()},
        {133, DLength::Formatter()},
        {153, DLength::Formatter()},
        {146, DNanoparticleSize::Formatter()},
        {138, DDFTSurfaceArea::Formatter()},
        {155, DDFTSurfaceArea::Formatter()},
        {139, DDFTPoreVolume::Formatter()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(&CGasLibSPCVariable::ValueFormatter(c.code), &c.format);
    }
    // A new nanoparticle size starts at 10 (internal units), as the summary's does.
    EXPECT_DOUBLE_EQ(CGasLibSPCVariable(146, 0, 0).GetValueType().GetValue(), 10.0);
}
