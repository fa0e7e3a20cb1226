// The dual-model DFT report's reference sample as each run finds it: the points its isotherm
// report uses, the points this report leaves out, and its description; a reference that is gone
// leaves the tables empty.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"

namespace {

// A part that is missing or of another class gives null here, so MakeDftRefSample asserts the
// result before it uses the options.
CReportOptionsBase* DftRefOptions(CGasAdsSample& s) {
    return dynamic_cast<CReportOptionsBase*>(s.GetPart(kSubsetReportOptions));
}

// A sample file with an adsorption isotherm at the relative pressures given (Po 760 mmHg).
void MakeDftRefSample(CFileManager& manager, const CFileSpec& file, const CStr& description,
                      const std::vector<double>& relative, int leftOutOfDual,
                      const CStr& reference) {
    CGasAdsSample sample(&manager, file, kAccessExclusive);
    ASSERT_TRUE(sample.IsComplete());
    if (auto* info =
            dynamic_cast<CSampleInformationBase*>(sample.GetPart(kSubsetSampleInformation)))
        info->SetDescription(1, description);
    CGasAdsCollectedData& cd = *sample.GetCollectedData();
    std::vector<double> p, q;
    // The quantities follow a curve that levels off at 100 and reaches half of that at x = 0.02.
    // For example x = 0.2 becomes 152 mmHg and 100 * 0.2 / 0.22 = 90.909, the value the test
    // expects back.
    for (double x : relative) {
        p.push_back(760 * x);
        q.push_back(100 * x / (0.02 + x));
    }
    ASSERT_TRUE(cd.ReplaceIsotherm(false, p, q));
    CReportOptionsBase* options = DftRefOptions(sample);
    ASSERT_NE(options, nullptr);
    // A negative index leaves no point out. Otherwise the flag set on the row is the one at the
    // dual-model report's own index in the options, so the mark belongs to that report type.
    if (leftOutOfDual >= 0)
        cd.GetPressureTable()
            .Row(static_cast<uint16_t>(leftOutOfDual))
            .SetFlag(static_cast<uint16_t>(options->IndexOfCode(CDFTDualModelReportType::kCode)),
                     true);
    if (auto* dual =
            dynamic_cast<CDFTReportType*>(options->FindReportType(CDFTDualModelReportType::kCode)))
        dual->dualSamplePath = reference;
    sample.SetSampleState(kStateComplete);
    ASSERT_NE(sample.Create(CFileSpec()), 0);
}

}  // namespace

TEST(DftReference, EachRunTakesTheReferenceSamplesPointsFlagsAndDescription) {
    rtest::CScratchDir dir;
    CFileManager manager{CStr(u"6573")};
    RegisterSampleParts();
    RegisterReportTypeCatalogue(false);
    // The guard clears the factories even when a failed ASSERT returns early. It is declared
    // before the sample and the list, so those are destroyed while the factories are still
    // registered.
    struct SClearParts {
        ~SClearParts() { ClearSamplePartFactories(); }
    } clearParts;
    const CFileSpec refFile(CStr::FromUtf8(dir.File("reference.smp")));
    const CFileSpec mainFile(CStr::FromUtf8(dir.File("carbon.smp")));
    // Index 1 leaves out the point at 0.05. The reference sample itself names no reference, hence
    // the empty path.
    MakeDftRefSample(manager, refFile, CStr(u"Reference silica"), {0.01, 0.05, 0.1, 0.2, 0.3}, 1,
                     CStr());
    MakeDftRefSample(manager, mainFile, CStr(u"Carbon"), {0.01, 0.1, 0.3}, -1,
                     refFile.GetFullPath());

    // The exclusive samples made by the helper ended with its calls, so the file can be opened
    // exclusively again here.
    CGasAdsSample sample(&manager, mainFile, kAccessExclusive);
    ASSERT_TRUE(sample.IsOpen());
    CReportOptionsBase* options = DftRefOptions(sample);
    auto* dual =
        dynamic_cast<CDFTReportType*>(options->FindReportType(CDFTDualModelReportType::kCode));
    ASSERT_NE(dual, nullptr) << "the program offers the dual-model report";
    GADList list;
    // The data set is filled before it moves into the list, since DoPlotReport works from what the
    // list holds.
    auto set = std::make_unique<GAD>(&sample, options);
    set->Fill();
    list.InsertAt(0, std::move(set));
    ASSERT_TRUE(dual->DoPlotReport(list, 1));
    EXPECT_EQ(dual->referenceDescription, CStr(u"Reference silica"));
    // The left-out point stays among the five; it is marked in the flags and not dropped from the
    // points.
    ASSERT_EQ(dual->referencePoints.size(), 5u) << "every adsorption point the isotherm uses";
    EXPECT_NEAR(dual->referencePoints[3].x, 0.2, 1e-9);
    EXPECT_NEAR(dual->referencePoints[3].y, 100 * 0.2 / 0.22, 1e-6);
    EXPECT_EQ(dual->referencePointFlags, (std::vector<uint16_t>{0, 1, 0, 0, 0}))
        << "the point the reference leaves out of this report";

    // The reference gone: the next run empties the tables and clears every flag.
    dual->dualSamplePath = CStr::FromUtf8(dir.File("gone.smp"));
    ASSERT_TRUE(dual->DoPlotReport(list, 1));
    EXPECT_TRUE(dual->referenceDescription.IsEmpty());
    EXPECT_TRUE(dual->referencePoints.empty());
    // The flags keep their five entries as zeros although the points are gone, so their count
    // cannot be used as the number of points.
    EXPECT_EQ(dual->referencePointFlags, (std::vector<uint16_t>{0, 0, 0, 0, 0}));
}
