// Sub-reports and their stored list, report-id texts, and the parameter XML document.
#include <gtest/gtest.h>

#include <sstream>

#include "desktop/calc/param_xml.h"
#include "desktop/report/base_report.h"
#include "desktop/report/param_xml_doc.h"

namespace {

// Slot 1 is deliberately left empty: it must survive the round trip as a null entry and not shift
// the report behind it.
TEST(BaseReportList, StoredFormWithAnEmptyEntry) {
    CBaseReportList list(3, true);
    list.SetAt(0, std::make_unique<CBaseReport>());
    list.SetAt(2, std::make_unique<CBaseReport>());
    list.GetAt(2)->selected = 0;
    qvx::CByteWriter w;
    list.Write(w);
    // GetDataSize has to agree with what Write really produces, here 15 bytes.
    EXPECT_EQ(w.Size(), list.GetDataSize());
    const std::vector<uint8_t> expected = {1, 3, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(w.Bytes(), expected);

    CBaseReportList back(0, true);
    qvx::CByteReader in(w.Bytes());
    ASSERT_NE(back.Read(in), 0);
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(back.GetAt(1), nullptr);
    ASSERT_NE(back.GetAt(2), nullptr);
    // The non-default value set before writing shows that the field was read back and not just
    // constructed.
    EXPECT_EQ(back.GetAt(2)->selected, 0);
    EXPECT_EQ(back.GetAt(0)->GetTitle(), CStr(u"ERROR"));

    // A count beyond the bytes present reads nothing.
    std::vector<uint8_t> bad = {1, 0xFF, 0x00};
    qvx::CByteReader inBad(bad);
    CBaseReportList damaged(0, true);
    EXPECT_EQ(damaged.Read(inBad), 0);
    EXPECT_EQ(damaged.GetCount(), 0u);
    // The very bytes that were read successfully above are refused by a list constructed with
    // false.
    CBaseReportList notOwning(0, false);
    qvx::CByteReader in2(w.Bytes());
    EXPECT_EQ(notOwning.Read(in2), 0);
}

// The texts come from the string table, so the test sets the three it needs first. Ids 103 and
// 2001 must share one text, and 2012 must fill the overlay pattern with 6.
TEST(BaseReportList, ReportIdTexts) {
    StringTable::Set(3432, CStr(u"Overlay %d"));
    StringTable::Set(3433, CStr(u"Unknown"));
    StringTable::Set(3403, CStr(u"BET"));
    EXPECT_EQ(GetReportIdText(2012), CStr(u"Overlay 6"));
    EXPECT_EQ(GetReportIdText(1234), CStr(u"Unknown"));
    EXPECT_EQ(GetReportIdText(103), CStr(u"BET"));
    EXPECT_EQ(GetReportIdText(2001), CStr(u"BET"));
}

TEST(BaseReportList, SkipOldHeader) {
    qvx::CByteWriter w;
    CStr(u"tagged").Write(w);
    w.PutFixedText("narrow", 80);
    w.PutZeros(8);
    // The marker byte directly after the header proves that the skip stops exactly at its end,
    // neither short nor too far.
    w.PutU8(0x42);
    qvx::CByteReader in(w.Bytes());
    ASSERT_TRUE(SkipOldReportHeader(in));
    EXPECT_EQ(in.GetU8(), 0x42);
}

// Elements must appear in the order of the calls, nested under the node passed in.
TEST(ParamXmlDoc, ShapesInCallOrder) {
    CParamXmlDoc doc("sample", "1.0");
    pugi::xml_node data = doc.AddData(doc.GetRoot(), "bet");
    doc.AddParamBool(data, "on", false);
    doc.AddRange(data, "p", 0.05, 0.3);
    doc.AddString(data, "name", CStr(u"\u00b5m"));
    pugi::xml_node list = doc.AddSelectList(data, "l");
    doc.AddSelectItem(list, "a", CStr(u"A"), true);
    doc.AddSelectItem(list, "b", CStr(u"B"), false);
    std::ostringstream os;
    // Raw output without a declaration has no line breaks or indentation, so the whole document
    // can be compared as one string.
    doc.GetDocument().save(os, "", pugi::format_raw | pugi::format_no_declaration);
    EXPECT_EQ(os.str(),
              "<root><type version=\"1.0\">sample</type><data id=\"bet\">"
              "<paramBool id=\"on\" value=\"false\"/><range id=\"p\"><min>" +
                  qvx::FormatXmlNumber(0.05) + "</min><max>" + qvx::FormatXmlNumber(0.3) +
                  "</max></range><name><type>string</type><value>\xc2\xb5m</value></name>"
                  "<selectList id=\"l\"><item id=\"a\" selected=\"true\">A</item>"
                  "<item id=\"b\" selected=\"false\">B</item></selectList></data></root>");
}

}  // namespace
