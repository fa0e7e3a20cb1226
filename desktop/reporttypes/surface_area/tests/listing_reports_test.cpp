// The validation, options and sample-log report types: which report types the validation page
// checks and what it lists, and the stored records of all three.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;
using satest::T;
using satest::TemkinQuantity;

class ValidationReport : public satest::TReportFixture<CValidationReportType> {
protected:
    ValidationReport() {
        temkin = static_cast<CTemkinReportType*>(
            options.AddReportType(std::make_unique<CTemkinReportType>(), true));
        data->m_analysisTemperatureK = 77.35;
        options.SelectReport(kCodeValidation);
        options.SelectReport(CTemkinReportType::kCode);
    }
    void SetTemkinIsotherm(double b, double a) {
        std::vector<std::pair<double, double>> points;
        for (double p : {5.0, 20.0, 60.0, 150.0, 300.0, 600.0})
            points.push_back({p, TemkinQuantity(b, a, p)});
        SetPoints(points);
    }
    CTemkinReportType* temkin = nullptr;
};

TEST_F(ValidationReport, ByDefaultOnlyTheIsothermAndBetAreValidated) {
    for (uint16_t code = 100; code <= 125; ++code)
        EXPECT_EQ(report->IsValidatedCode(code), code == kCodeIsotherm || code == kCodeBet) << code;
    // Codes outside the sixteen that can be validated have no effect, even when set.
    report->flags[kCodeSampleLog - 100] = 1;
    EXPECT_FALSE(report->IsValidatedCode(kCodeSampleLog));
}

TEST_F(ValidationReport, AFailedTemkinCheckListsItsRowAndCheckTable) {
    report->flags.fill(0);
    report->flags[CTemkinReportType::kCode - 100] = 1;
    // K = exp(A / B) = exp(-4 / 8) = 0.61 lies below 1: the constant check fails.
    SetTemkinIsotherm(8, -4);
    SCells page = Page(0);
    EXPECT_TRUE(page.Has(temkin->GetReportName() + CStr(u":"))) << CStr(page.all).ToUtf8();
    EXPECT_TRUE(page.Has(T(kTxtValidationFailed)));
    EXPECT_FALSE(page.Has(T(kTxtValidationNone)));
    // The Temkin report's own pages carry the warnings heading while validation is selected.
    EXPECT_TRUE(temkin->IsValidationOn(list));
    options.DeselectReport(kCodeValidation);
    EXPECT_FALSE(temkin->IsValidationOn(list)) << "no heading without the validation report";

    options.SelectReport(kCodeValidation);
    SetTemkinIsotherm(12, 30);  // K = exp(2.5) above 1
    SCells passed = Page(0);
    EXPECT_TRUE(passed.Has(T(kTxtValidationPassed))) << CStr(passed.all).ToUtf8();
    EXPECT_FALSE(passed.Has(T(kTxtValidationFailed)));
}

TEST_F(ValidationReport, NoValidatableFlagGivesTheNotice) {
    SetTemkinIsotherm(12, 30);
    for (uint16_t onlyFlag : {uint16_t{0}, uint16_t{kCodeSampleLog}}) {
        SCOPED_TRACE(onlyFlag);
        report->flags.fill(0);
        if (onlyFlag) report->flags[onlyFlag - 100] = 1;
        SCells page = Page(0);
        EXPECT_TRUE(page.Has(T(kTxtValidationNone))) << CStr(page.all).ToUtf8();
        EXPECT_TRUE(page.Has(T(kTxtValidationTitle)));
    }
    // A flagged code whose report type is not in the list still counts: no notice, no row.
    report->flags.fill(0);
    report->flags[kCodeBet - 100] = 1;
    SCells page = Page(0);
    EXPECT_FALSE(page.Has(T(kTxtValidationNone)));
    EXPECT_FALSE(page.Has(T(kTxtValidationPassed)));
}

TEST(ListingRecords, RoundTripAndOlderVersions) {
    CValidationReportType v;
    v.flags.fill(1);
    COutStream out;
    v.Write(out);
    EXPECT_EQ(out.Bytes().size(), 45u);
    EXPECT_EQ(out.Bytes().size(), v.GetDataSize());
    // Version 1: the old header and twenty flags; the Dollimore-Heal flags (120, 121) clear.
    COutStream v1;
    v1.PutU8(1);
    for (uint8_t b : satest::OldReportHeader()) v1.PutU8(b);
    for (int k = 0; k < 20; ++k) v1.PutU16(1);
    CValidationReportType old;
    CInStream in1(v1.Bytes());
    ASSERT_NE(old.Read(in1), 0);
    EXPECT_TRUE(old.IsValidatedCode(110));
    EXPECT_FALSE(old.IsValidatedCode(120));
    EXPECT_FALSE(old.IsValidatedCode(121));

    // The options and sample-log switches: version byte and the word, 3 bytes; older versions
    // skip the old header first (the options' version 1 also an old block of texts).
    struct SCase {
        const char* what;
        std::unique_ptr<CReportType> type;
        uint8_t version;
        bool oldBlock;
    };
    std::vector<SCase> cases;
    cases.push_back({"options v2", std::make_unique<COptionsReportType>(), 2, false});
    cases.push_back({"options v1", std::make_unique<COptionsReportType>(), 1, true});
    cases.push_back({"sample log v1", std::make_unique<CSmpLogReportType>(), 1, false});
    for (SCase& c : cases) {
        SCOPED_TRACE(c.what);
        COutStream fresh;
        c.type->Write(fresh);
        EXPECT_EQ(fresh.Bytes(), (std::vector<uint8_t>{c.type->GetVersion(), 1, 0}));
        EXPECT_EQ(c.type->GetDataSize(), 3u);
        COutStream o;
        o.PutU8(c.version);
        for (uint8_t b : satest::OldReportHeader()) o.PutU8(b);
        if (c.oldBlock) {
            o.PutU8(0);
            o.PutU16(1);
            o.PutU16(0);
            CStr(u"first").Write(o);
            CStr(u"second").Write(o);
        }
        o.PutU16(0);
        CInStream in(o.Bytes());
        ASSERT_NE(c.type->Read(in), 0);
        EXPECT_EQ(c.type->GetSelectedOutputCount(), 0);
    }
}

}  // namespace
