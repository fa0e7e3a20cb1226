// XML value elements and the XML export of a sample.
#include <gtest/gtest.h>

#include <sstream>

#include "desktop/gas/adsorptive_data.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_links.h"
#include "desktop/sample/xml_values.h"

using namespace rtest;

TEST(XmlValues, ElementsAndRoundTripReals) {
    pugi::xml_document doc;
    pugi::xml_node p = doc.append_child("p");
    AddValueElement(p, "a", 0.1);
    AddValueElement(p, "b", 1234567.0);
    AddValueElement(p, "c", 100.0);
    // The cast picks the uint16_t overload. A plain int would convert equally well to uint16_t,
    // double and uint64_t, and the call would be ambiguous.
    AddValueElement(p, "d", static_cast<uint16_t>(65535));
    AddValueElement(p, "e", std::string());
    AddValueElement(p, "e", std::string("x"));
    // This sum is not the double 0.3: its shortest exact text is 0.30000000000000004, and a writer
    // that rounds to six digits would lose the difference.
    AddValueElement(p, "f", 0.1 + 0.2);
    EXPECT_STREQ(p.child("a").text().get(), "0.1");
    EXPECT_STREQ(p.child("b").text().get(), "1234567") << "no rounding to six digits";
    EXPECT_STREQ(p.child("c").text().get(), "100");
    EXPECT_STREQ(p.child("d").text().get(), "65535");
    EXPECT_STREQ(p.child("e").text().get(), "");
    // An empty text is also what pugixml returns for a missing element. Reaching "x" as the next
    // sibling proves that the first "e" was written although its text is empty, and that a
    // repeated name adds an element and replaces nothing.
    EXPECT_STREQ(p.child("e").next_sibling("e").text().get(), "x");
    EXPECT_EQ(std::stod(p.child("f").text().get()), 0.1 + 0.2) << "reads back to the same double";
}

TEST(SampleXml, SkeletonPointsAndBranches) {
    // These settings are shared by the whole process, so they are put back to their defaults
    // before the export is checked.
    SCollectedDataSettings::Set(SCollectedDataSettings{});
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    CGasAdsSample s(&manager, CFileSpec(S(dir.File("x.smp"))), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    // The ASSERTs inside leave only the lambda. After a failure the document has no content, and
    // the checks that follow it fail too.
    auto parse = [&](pugi::xml_document& doc) {
        std::ostringstream out;
        ASSERT_TRUE(s.WriteXml(out));
        ASSERT_TRUE(doc.load_string(out.str().c_str()));
    };
    pugi::xml_document empty;
    parse(empty);
    pugi::xml_node root = empty.child("root");
    EXPECT_STREQ(root.child("type").text().get(), "GasAdsSample");
    EXPECT_STREQ(root.child("type").attribute("version").value(), "1.0");
    pugi::xml_node info = root.child("sampleInformation");
    EXPECT_STREQ(info.child("type").text().get(), "GasAdsSampleInformation");
    EXPECT_STREQ(info.child("sampleId").text().get(), "");
    // An element that was not written comes back as a null node, and empty() is true for that.
    EXPECT_TRUE(info.child("densityConversionFactor").empty());
    EXPECT_STREQ(info.child("freeSpaceFactor").child("value").text().get(), "0.003");
    EXPECT_TRUE(root.child("collectedData")
                    .find_child_by_attribute("data", "id", "AdsorptionData")
                    .empty());

    auto* cd = s.GetCollectedData();
    // The last argument tells adsorption (true) from desorption (false). The first point's 76 is
    // exported as relative pressure 0.1, a ratio to 760, and its 1 as the elapsed time.
    cd->AddPoint(0, 76, 10, 1, true);
    cd->AddPoint(1, 152, 20, 2, true);
    cd->AddPoint(2, 114, 19, 3, false);
    // The sample ID was empty in the first export; once this number is set it is written as "77".
    cd->m_resultsSampleId = 77;
    pugi::xml_document one;
    parse(one);
    pugi::xml_node col = one.child("root").child("collectedData");
    pugi::xml_node ads = col.find_child_by_attribute("data", "id", "AdsorptionData");
    ASSERT_FALSE(ads.empty());
    EXPECT_STREQ(ads.first_child().child("relativePressure").text().get(), "0.1");
    EXPECT_STREQ(ads.first_child().child("elapsedTime").text().get(), "1");
    EXPECT_TRUE(col.find_child_by_attribute("data", "id", "DesorptionData").empty())
        << "one desorption point gives no desorption data";
    EXPECT_STREQ(one.child("root").child("sampleInformation").child("sampleId").text().get(), "77");
    // A second desorption point is what makes the DesorptionData element appear.
    cd->AddPoint(3, 76, 18, 4, false);
    pugi::xml_document two;
    parse(two);
    EXPECT_FALSE(two.child("root")
                     .child("collectedData")
                     .find_child_by_attribute("data", "id", "DesorptionData")
                     .empty());
}

namespace {

// Parts other libraries build, as far as the export needs them: conditions holding the
// adsorptive, and report options that write a mark with the adsorptive's name.
class CConditionsPart : public CRawSamplePart {
public:
    explicit CConditionsPart(CCoordSubset* sample)
        : CRawSamplePart(sample, kSubsetAnalysisConditions),
          adsorptive(this, qvx::CAdsorptiveDataSubset::kSubsetId, CStr(u"Kr")) {}
    qvx::CAdsorptiveDataSubset adsorptive;
};

class CReportsPart : public CRawSamplePart, public ISampleXmlPart {
public:
    explicit CReportsPart(CCoordSubset* sample) : CRawSamplePart(sample, kSubsetReportOptions) {}
    // The part writes the name it is handed and looks nothing up, so the element shows exactly
    // what the export passed on.
    void WriteSampleXml(pugi::xml_node info, const CStr& adsorptiveName) const override {
        info.append_child("reportsFor").text().set(adsorptiveName.ToUtf8().c_str());
    }
};

}  // namespace

TEST(SampleXml, ThePartsWriteInTheirOrderAndTheReportOptionsKnowTheAdsorptive) {
    SCollectedDataSettings::Set(SCollectedDataSettings{});
    // Both factories must be known before the sample is built, since the sample gets these parts
    // from them.
    RegisterSamplePartFactory(kSubsetAnalysisConditions, [](CCoordSubset& sample) {
        return std::make_unique<CConditionsPart>(&sample);
    });
    RegisterSamplePartFactory(kSubsetReportOptions, [](CCoordSubset& sample) {
        return std::make_unique<CReportsPart>(&sample);
    });
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    {
        // The sample lives in a block of its own, so it and its parts are gone before the
        // factories are cleared.
        CGasAdsSample s(&manager, CFileSpec(S(dir.File("p.smp"))), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        auto* conditions = dynamic_cast<CConditionsPart*>(s.GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(conditions, nullptr);
        // The name differs from the "Kr" given to the constructor, so "Krypton" in the output can
        // only come from the adsorptive's data.
        conditions->adsorptive.Data().adsorptiveName = S("Krypton");
        std::ostringstream out;
        ASSERT_TRUE(s.WriteXml(out));
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(out.str().c_str()));
        pugi::xml_node info = doc.child("root").child("sampleInformation");
        EXPECT_STREQ(info.child("reportsFor").text().get(), "Krypton");
        std::vector<std::string> order;
        // Other children are passed over, so the export may write more elements between these
        // three. A missing, repeated or misplaced one changes the list and fails the comparison.
        for (pugi::xml_node n : info.children())
            for (const char* name : {"adsorptive", "modelID", "reportsFor"})
                if (std::string(n.name()) == name) order.push_back(name);
        EXPECT_EQ(order, (std::vector<std::string>{"adsorptive", "modelID", "reportsFor"}));
    }
    ClearSamplePartFactories();
}

// The saturation-pressure gas's property file is named by its stem, as the export's readers
// look it up.
TEST(SampleXml, ThePsatGasNamesItsPropertyFile) {
    SCollectedDataSettings::Set(SCollectedDataSettings{});
    RegisterSamplePartFactory(kSubsetCollectedPsatAdsorptive, [](CCoordSubset& sample) {
        // This is the adsorptive class used by the conditions part above, but built under the
        // saturation-pressure gas's own subset number, by which the sample is asked for it below.
        return std::make_unique<qvx::CAdsorptiveDataSubset>(&sample, kSubsetCollectedPsatAdsorptive,
                                                            CStr(u"N2"));
    });
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    {
        CGasAdsSample s(&manager, CFileSpec(S(dir.File("f.smp"))), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        auto* psat =
            dynamic_cast<qvx::CAdsorptiveDataSubset*>(s.GetPart(kSubsetCollectedPsatAdsorptive));
        ASSERT_NE(psat, nullptr);
        // Folders and extension must both go, leaving "N2-77K". The path has backslashes, which
        // std::filesystem does not take as separators on a POSIX system.
        psat->Data().fpiFileName = S("C:\\Gas Data\\N2-77K.FPI");
        std::ostringstream out;
        ASSERT_TRUE(s.WriteXml(out));
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(out.str().c_str()));
        EXPECT_STREQ(doc.child("root")
                         .child("sampleInformation")
                         .child("psatFpiFileName")
                         .child("value")
                         .text()
                         .get(),
                     "N2-77K");
    }
    ClearSamplePartFactories();
}
