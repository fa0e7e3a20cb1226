// The thickness-equation records: their stored forms of every version, the thickness each gives,
// the table editing of the user's curve, the option rows and the formula texts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "desktop/records/meta.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/sample/mm_point.h"

namespace {

std::vector<std::unique_ptr<Equation>> AllEquations() {
    std::vector<std::unique_ptr<Equation>> all;
    all.push_back(std::make_unique<HalseyEquation>());
    all.push_back(std::make_unique<HarkinsEquation>());
    all.push_back(std::make_unique<CCarbonEquation>());
    all.push_back(std::make_unique<BroekhoffDeBoerEquation>());
    all.push_back(std::make_unique<UserDefinedEquation>());
    all.push_back(std::make_unique<KrukJaroniecSayariEquation>());
    return all;
}

std::vector<uint8_t> EquationBytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

std::wstring RenderEquation(const auto& e) {
    std::wostringstream out;
    out << e;
    return out.str();
}

// Each class carries its own type code, formula text and default constants.
TEST(ThicknessEquation, ClassesCarryTheirTypeTextAndDefaults) {
    const unsigned texts[] = {5041, 5040, 5047, 5048, 0, 5050};
    auto all = AllEquations();
    for (int type = 0; type < 6; ++type) {
        const Equation& e = *all[static_cast<size_t>(type)];
        EXPECT_EQ(e.m_type, type);
        EXPECT_EQ(e.GetFormulaText(), texts[type] ? CStr::CStrFromResource(texts[type]) : CStr());
        EXPECT_FALSE(e.GetFormulaText().IsEmpty() && type != 4) << type;
    }
    EXPECT_DOUBLE_EQ(all[0]->m_param0, -5.0);
    EXPECT_DOUBLE_EQ(all[0]->m_param1, 3.54);
    EXPECT_DOUBLE_EQ(all[0]->m_param2, 0.333);
    EXPECT_DOUBLE_EQ(all[5]->m_param1, 0.03071);
    EXPECT_EQ(static_cast<UserDefinedEquation&>(*all[4]).GetPointCount(), 0u);
}

// The thickness at P/Po = 0.5 with the default constants, each worked out by hand from the
// published equation (the Broekhoff-de Boer root by bisection of
// log10(0.5) = -16.11/t^2 + 0.1682 exp(-0.1137 t) on [1, 50]).
TEST(ThicknessEquation, ThicknessAtHalfSaturationByHand) {
    const double expected[] = {
        3.54 * std::pow(5.0 / std::log(2.0), 0.333),            // Halsey
        std::sqrt(13.99 / (0.034 + std::log10(2.0))),           // Harkins-Jura
        0.88 * 0.25 + 6.45 * 0.5 + 2.98,                        // carbon black: 6.425
        6.4994912,                                              // Broekhoff-de Boer
        4.5,                                                    // the table below
        std::pow(60.65 / (0.03071 + std::log10(2.0)), 0.3968),  // Kruk-Jaroniec-Sayari
    };
    auto all = AllEquations();
    auto& user = static_cast<UserDefinedEquation&>(*all[4]);
    // Points on one straight line: any interpolation through them gives the line.
    for (double p : {0.1, 0.3, 0.7, 0.9}) user.AppendPoint(p, 2.5 + 4 * p);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(all[i]->GetThickness(0.5), expected[i], 1e-6) << i;
    EXPECT_NEAR(expected[0], 6.835423, 1e-6);
    EXPECT_NEAR(expected[1], 6.462001, 1e-6);
}

// Every class with constants, text and table changed from its defaults reads back what it wrote,
// and the size it announces is the size it writes.
TEST(ThicknessEquation, EveryClassRoundTrips) {
    auto written = AllEquations();
    auto read = AllEquations();
    for (size_t i = 0; i < written.size(); ++i) {
        Equation& w = *written[i];
        w.m_param0 += 1.25;
        w.m_param1 *= 2;
        w.m_param2 -= 0.5;
        w.SetFormulaText(CStr(u"my t-curve \u00B2"));
        if (auto* user = dynamic_cast<UserDefinedEquation*>(&w)) {
            user->AppendPoint(0.1, 3.5);
            user->AppendPoint(0.4, 5.25);
            user->AppendPoint(0.8, 9.75);
        }
        const std::vector<uint8_t> bytes = EquationBytes(w);
        EXPECT_EQ(bytes.size(), w.GetDataSize()) << i;
        EXPECT_EQ(bytes[0], 4);
        CInStream in(bytes);
        Equation& r = *read[i];
        ASSERT_NE(r.Read(in), 0) << i;
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(r.GetFormulaText(), w.GetFormulaText());
        EXPECT_EQ(r.m_type, w.m_type);
        if (w.m_type == Equation::eReference) {
            EXPECT_EQ(r.m_referencePressures, w.m_referencePressures);
            EXPECT_EQ(r.m_referenceThicknesses, w.m_referenceThicknesses);
            EXPECT_NEAR(r.GetThickness(0.4), 5.25, 1e-12);
            // The table kind stores no constants.
            EXPECT_EQ(bytes.size(), 3 + 3 * 18 + w.FormulaText().GetStreamSize());
        } else {
            EXPECT_EQ(bytes.size(), 27 + w.FormulaText().GetStreamSize());
            EXPECT_EQ(r.m_param0, w.m_param0);
            EXPECT_EQ(r.m_param1, w.m_param1);
            EXPECT_EQ(r.m_param2, w.m_param2);
        }
    }
}

// The oldest parametric form holds only the constants: they are taken, the text stays the
// constructor's and the type the class's.
TEST(ThicknessEquation, VersionOneKeepsTheConstructorsText) {
    COutStream out;
    out.PutU8(1);
    for (double v : {-4.0, 3.0, 0.5}) out.PutF64(v);
    CInStream in(out.Bytes());
    HalseyEquation e;
    ASSERT_NE(e.Read(in), 0);
    EXPECT_EQ(e.m_param0, -4.0);
    EXPECT_EQ(e.m_param1, 3.0);
    EXPECT_EQ(e.m_param2, 0.5);
    EXPECT_EQ(e.GetFormulaText(), CStr::CStrFromResource(kTxtHalseyFormula));
    EXPECT_EQ(e.m_type, Equation::eHalsey);
}

// A stored type code never changes the class's kind: a Harkins-Jura record read into a Halsey
// record, or a code out of range, ends with the Halsey code.
TEST(ThicknessEquation, StoredTypeNeverOverridesTheClass) {
    HarkinsEquation harkins;
    const auto bytes = EquationBytes(harkins);
    HalseyEquation halsey;
    CInStream in(bytes);
    ASSERT_NE(halsey.Read(in), 0);
    EXPECT_EQ(halsey.m_type, Equation::eHalsey);
    EXPECT_EQ(halsey.m_param0, 13.99);

    auto damaged = bytes;
    damaged[25] = 9;  // the type code after the version byte and three constants
    CInStream in2(damaged);
    KrukJaroniecSayariEquation kjs;
    ASSERT_NE(kjs.Read(in2), 0);
    EXPECT_EQ(kjs.m_type, Equation::eKrukJaroniecSayari);
}

// Versions the record cannot read, and records cut short, fail and leave the defaults.
TEST(ThicknessEquation, UnreadableRecordsResetToDefaults) {
    HalseyEquation source;
    source.m_param0 = -7;
    const auto good = EquationBytes(source);
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"version 0",
         [&] {
             auto b = good;
             b[0] = 0;
             return b;
         }()},
        {"version 5",
         [&] {
             auto b = good;
             b[0] = 5;
             return b;
         }()},
        {"cut in the constants", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"cut in the text", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        HalseyEquation e;
        e.m_param0 = 42;
        CInStream in(c.bytes);
        EXPECT_EQ(e.Read(in), 0) << c.what;
        EXPECT_EQ(e.m_param0, -5.0) << c.what;
    }
}

std::vector<uint8_t> UserTableRecord(uint8_t version, uint16_t count, size_t pointsPresent) {
    COutStream out;
    out.PutU8(version);
    out.PutU16(count);
    for (size_t i = 0; i < pointsPresent; ++i)
        CMMPoint(0.1 * double(i + 1), double(i + 3)).Write(out);
    return out.Take();
}

// The user table's text by version: none before 3, a fixed 40-byte narrow field in 3 (whatever
// follows its NUL), the string form from 4 on.
TEST(ThicknessEquation, UserTableTextByVersion) {
    auto v2 = UserTableRecord(2, 2, 2);
    UserDefinedEquation e2;
    CInStream in2(v2);
    ASSERT_NE(e2.Read(in2), 0);
    EXPECT_EQ(e2.GetFormulaText(), CStr::CStrFromResource(kTxtUserDefinedFormula));
    EXPECT_EQ(e2.GetPointCount(), 2u);

    auto v3 = UserTableRecord(3, 2, 2);
    const std::string field = std::string("Silica ref") + '\0' + "junk after the end......";
    ASSERT_LT(field.size(), 40u);
    v3.insert(v3.end(), field.begin(), field.end());
    v3.resize(v3.size() + (40 - field.size()), 'x');
    v3.push_back(0x77);  // a byte that belongs to whatever follows the record
    UserDefinedEquation e3;
    CInStream in3(v3);
    ASSERT_NE(e3.Read(in3), 0);
    EXPECT_EQ(e3.GetFormulaText(), CStr(u"Silica ref"));
    EXPECT_EQ(in3.Remaining(), 1u);
    EXPECT_EQ(e3.m_referencePressures, (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(e3.m_referenceThicknesses, (std::vector<double>{3.0, 4.0}));
}

// A table that announces more points than it holds fails; the record then takes its defaults:
// text 5049 and the point (0, 0) after what the table held.
TEST(ThicknessEquation, UserTableCutShortFails) {
    auto bytes = UserTableRecord(4, 5, 2);
    UserDefinedEquation e;
    CInStream in(bytes);
    EXPECT_EQ(e.Read(in), 0);
    EXPECT_EQ(e.GetFormulaText(), CStr::CStrFromResource(kTxtUserDefinedFormula));
    ASSERT_GE(e.GetPointCount(), 1u);
    EXPECT_EQ(e.m_referencePressures.back(), 0.0);
    EXPECT_EQ(e.m_referenceThicknesses.back(), 0.0);
}

// A table of 0 or 1 point has no interpolation; 2 or more have one.
TEST(ThicknessEquation, SmallTablesInstallWithoutInterpolation) {
    for (uint16_t n : {0, 1, 2}) {
        auto bytes = UserTableRecord(4, n, n);
        COutStream text;
        CStr(u"t").Write(text);
        bytes.insert(bytes.end(), text.Bytes().begin(), text.Bytes().end());
        UserDefinedEquation e;
        CInStream in(bytes);
        ASSERT_NE(e.Read(in), 0) << n;
        EXPECT_EQ(e.GetPointCount(), n);
        EXPECT_EQ(e.IsUsable(), n >= 2) << n;
    }
}

TEST(ThicknessEquation, TableEditingIgnoresIndexesOutsideTheTable) {
    UserDefinedEquation e;
    e.SetDefaults();  // the one point (0, 0)
    ASSERT_EQ(e.GetPointCount(), 1u);
    e.AppendPoint(0.5, 6.0);
    e.InsertPoint(0.2, 4.0, 1);   // before the second point
    e.InsertPoint(0.9, 9.0, 3);   // index = count: ignored
    e.InsertPoint(0.9, 9.0, -1);  // negative: ignored
    e.DeletePoint(3);
    e.SetPointPressure(0.7, 3);
    e.SetPointThickness(8.0, -1);
    EXPECT_EQ(e.m_referencePressures, (std::vector<double>{0.0, 0.2, 0.5}));
    EXPECT_EQ(e.m_referenceThicknesses, (std::vector<double>{0.0, 4.0, 6.0}));
    e.SetPointPressure(0.1, 0);
    e.SetPointThickness(3.0, 0);
    e.DeletePoint(1);
    std::vector<CMMPoint> points{CMMPoint(-1, -1)};
    e.GetPoints(points);  // appends
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].m_x, 0.1);
    EXPECT_EQ(points[1].m_y, 3.0);
    EXPECT_EQ(points[2].m_x, 0.5);
    // Two points left: the interpolation was rebuilt, halfway is the straight line's value.
    EXPECT_NEAR(e.GetThickness(0.3), 4.5, 1e-12);
    e.ClearPoints();
    EXPECT_EQ(e.GetPointCount(), 0u);
    EXPECT_FALSE(e.IsUsable());
}

// Resetting a parametric equation brings back its constants and keeps its text.
TEST(ThicknessEquation, SetDefaultsKeepsTheText) {
    CCarbonEquation e;
    e.m_param0 = 1;
    e.SetFormulaText(CStr(u"mine"));
    e.SetDefaults();
    EXPECT_EQ(e.m_param0, 0.88);
    EXPECT_EQ(e.GetFormulaText(), CStr(u"mine"));
}

TEST(ThicknessEquation, ChosenTypeCodeKeepsTheOldOneWhenOutOfRange) {
    struct {
        uint16_t stored;
        uint16_t expected;
    } cases[] = {{0, 0}, {5, 5}, {6, 3}, {0xFFFF, 3}};
    for (auto c : cases) {
        COutStream out;
        WriteThicknessEquationType(out, c.stored);
        EXPECT_EQ(out.Size(), 2u);
        CInStream in(out.Bytes());
        uint16_t type = 3;
        EXPECT_TRUE(ReadThicknessEquationType(in, type));
        EXPECT_EQ(type, c.expected) << c.stored;
    }
    CInStream empty(std::vector<uint8_t>{});
    int type = 2;
    EXPECT_FALSE(ReadThicknessEquationType(empty, type));
    EXPECT_EQ(type, 2);
}

// ---- texts

TEST(ThicknessEquation, FormulaRenderings) {
    const std::wstring u = DPressureRel::Formatter().GetUnitsText().ToWide();
    // The example of the equation's own documentation, with the unit label P/Po.
    if (u == L"P/Po") {
        EXPECT_EQ(RenderEquation(HalseyEquation()),
                  std::wstring(L"t = 3.54 [ -5 / ln(P/Po) ] ^ 0.333") + L'\0');
    }
    EXPECT_EQ(RenderEquation(HalseyEquation()),
              L"t = 3.54 [ -5 / ln(" + u + L") ] ^ 0.333" + std::wstring(1, L'\0'));
    EXPECT_EQ(RenderEquation(HarkinsEquation()),
              L"t = [ 13.99 / ( 0.034 - log(" + u + L") ) ] ^ 0.5" + std::wstring(1, L'\0'));
    EXPECT_EQ(RenderEquation(CCarbonEquation()),
              L"t = 2.98 + 6.45 (" + u + L") + 0.88 (" + u + L")\u00B2" + std::wstring(1, L'\0'));
    EXPECT_EQ(
        RenderEquation(BroekhoffDeBoerEquation()),
        L"log(" + u + L") = -16.11 / t\u00B2 + 0.1682 exp{ -0.1137 t }" + std::wstring(1, L'\0'));
    EXPECT_EQ(RenderEquation(KrukJaroniecSayariEquation()),
              L"t = [ 60.65 / ( 0.03071 - log(" + u + L") ) ] ^ 0.3968" + std::wstring(1, L'\0'));
    UserDefinedEquation user;
    user.SetFormulaText(CStr(u"silica"));
    EXPECT_EQ(RenderEquation(user),
              CStr::CStrFromResource(kTxtUserDefinedRendering).ToWide() + L"silica" + L'\0');
    // Precision is given in significant digits: more digits than that are rounded.
    HalseyEquation e;
    e.m_param1 = 3.54678;
    std::wostringstream out;
    out << e;
    EXPECT_NE(out.str().find(L"t = 3.55 ["), std::wstring::npos);
    EXPECT_EQ(out.precision(), 3);
}

struct SEquationRow {
    CStr label, value;
};

std::vector<SEquationRow> EquationRows(const Equation& e) {
    CReportModel model;
    COptionTableBuilder table(nullptr, CStr(u"Options"), 75, 775, model);
    e.AddParameterRows(table);
    std::vector<SEquationRow> rows;
    const auto& labels = table.GetLabelColumn()->GetTexts();
    const auto& values = table.GetValueColumn()->GetTexts();
    for (size_t i = 0; i < labels.size(); ++i) rows.push_back({labels[i], values[i]});
    return rows;
}

TEST(ThicknessEquation, OptionRowsInTheirOrderAndDecimals) {
    const auto R = [](unsigned id) { return CStr::CStrFromResource(id); };
    struct {
        std::unique_ptr<Equation> e;
        std::vector<std::pair<unsigned, const char16_t*>> rows;
    } cases[] = {
        {std::make_unique<HalseyEquation>(),
         {{6391, u" "}, {6400, u"-5.000"}, {6403, u"3.540"}, {6402, u"0.333"}}},
        {std::make_unique<HarkinsEquation>(),
         {{6390, u" "}, {6400, u"13.9900"}, {6401, u"0.0340"}, {6402, u"0.500"}}},
        {std::make_unique<CCarbonEquation>(),
         {{6392, u" "}, {6406, u"2.980"}, {6405, u"6.4500"}, {6404, u"0.8800"}}},
        {std::make_unique<BroekhoffDeBoerEquation>(),
         {{6393, u" "}, {6400, u"-16.110"}, {6403, u"0.168"}, {6402, u"-0.114"}}},
        {std::make_unique<KrukJaroniecSayariEquation>(),
         {{6395, u" "}, {6400, u"60.6500"}, {6401, u"0.031"}, {6402, u"0.397"}}},
    };
    for (const auto& c : cases) {
        const auto rows = EquationRows(*c.e);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].label, R(c.rows[i].first)) << c.e->m_type << " row " << i;
            EXPECT_FALSE(rows[i].label.IsEmpty());
            EXPECT_EQ(rows[i].value, CStr(c.rows[i].second)) << c.e->m_type << " row " << i;
        }
    }
}

TEST(ThicknessEquation, UserTableRowsOnePerPoint) {
    UserDefinedEquation e;
    e.AppendPoint(0.1, 3.5);
    e.AppendPoint(0.25, 4.75);
    const auto rows = EquationRows(e);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, CStr::CStrFromResource(6394));
    const CStr rel = DPressureRel::Formatter().GetUnitsText();
    const CStr thick = DThickness::Formatter().GetUnitsText();
    EXPECT_EQ(rows[1].label, CStr(u"1: 0.100000000 ") + rel);
    EXPECT_EQ(rows[2].label, CStr(u"2: 0.250000000 ") + rel);
    // Thickness is kept in angstrom and shown in the default length unit, nanometres:
    // 4.75 A = 0.475 nm, with the decimal the smaller unit adds.
    ASSERT_EQ(thick, CStr(u"nm"));
    EXPECT_EQ(rows[2].value.ToUtf8(), "0.47500 nm");
}

TEST(ThicknessEquation, ReflectedDescriptionNamesTheFiveMembers) {
    RegisterThicknessEquationDescriptions();
    UserDefinedEquation e;
    e.AppendPoint(0.1, 3.5);
    e.AppendPoint(0.2, 4.5);
    const NMeta::STypeValue root = NMeta::Describe<Equation>(&e);
    // The class's one member holds the equation's description.
    ASSERT_EQ(root.m_second.size(), 1u);
    const NMeta::STypeValue& eq = *root.m_second[0];
    EXPECT_EQ(eq.m_name, CStr::CStrFromResource(kTxtUserDefinedName));
    ASSERT_EQ(eq.m_first.size(), 5u);
    EXPECT_EQ(eq.m_first[1]->m_name, CStr::CStrFromResource(kTxtEquationConstants));
    EXPECT_EQ(eq.m_first[1]->m_first.size(), 3u);
    EXPECT_EQ(eq.m_first[2]->m_value, CStr(u"4"));
    EXPECT_EQ(eq.m_first[3]->m_first.size(), 2u);
    EXPECT_EQ(eq.m_first[4]->m_first[1]->m_value, CStr(u"4.5"));
}

TEST(ReportValueFormats, RangesAndDefaults) {
    EXPECT_TRUE(DPressureRel::Formatter().IsInRange(0.0));
    EXPECT_FALSE(DPressureAlphaS::Formatter().IsInRange(0.0));
    EXPECT_FALSE(DPressureRel::Formatter().IsInRange(1.5));
    EXPECT_FALSE(DPressureAlphaS::Formatter().IsInRange(1.5));
    EXPECT_TRUE(DThickness::Formatter().IsInRange(100.0));
    EXPECT_FALSE(DThickness::Formatter().IsInRange(100.00001));
    EXPECT_EQ(DPressureAbsHigh().GetValue(), 760.0);
    EXPECT_EQ(DThickness().GetValue(), 1.0);
    EXPECT_EQ(DHKParamPolar().GetValue(), 1e-24);
    EXPECT_EQ(DHKParamMagSuscept().GetValue(), 1e-29);
    EXPECT_EQ(DHKParamDensity().GetValue(), 1e14);
    CStr polar = DHKParamPolar().FormatDisplay();
    EXPECT_EQ(polar.Trim(), CStr(u"1.000e-24"));
    EXPECT_EQ(DHKParamPolar().FormatDisplay().GetLength(), 10);
    EXPECT_TRUE(DAlphaS().GetUnitsText().IsEmpty());
}

}  // namespace
