// A sample file whose collected points still carry the report assignments of an older record
// (the points BET used) opens with BET's pressure range built from them and the unused points
// inside it excluded; saved, it keeps them and is not converted a second time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "desktop/conditions/method_wizard.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_sample_hooks.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/dft_subreports.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/tests/registered_catalogue.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/tests/legacy_record_builder.h"
#include "desktop/sample/tests/sample_test_support.h"

namespace {

// A record with bytes made by hand (after its version byte).
class CHandMadeRecord : public CFileMMI {
public:
    CHandMadeRecord(uint16_t id, uint8_t version, std::vector<uint8_t> bytes)
        : CFileMMI(nullptr), m_id(id), m_version(version), m_bytes(std::move(bytes)) {}
    uint16_t GetSubsetId() const override { return m_id; }
    uint8_t GetVersion() const override { return m_version; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(1 + m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }

private:
    uint16_t m_id;
    uint8_t m_version;
    std::vector<uint8_t> m_bytes;
};

// The reports whose options an import sets from the points they used.
constexpr uint16_t kTPlot = 105;
const uint16_t kImported[] = {kCodeBet,           kCodeSummary,       kTPlot,
                              kCodeBjhAdsorption, kCodeBjhDesorption, kCodeHorvathKawazoe,
                              kCodeDhAdsorption,  kCodeDhDesorption};

uint32_t BitsOf(const CGasCollPressTable& t, int bit) {
    uint32_t rows = 0;
    for (uint16_t i = 0; i < t.GetRowCount(); ++i)
        if (t.Row(i).HasFlag(static_cast<uint16_t>(bit))) rows |= 1u << i;
    return rows;
}

}  // namespace

TEST(CollectedReportAssignments, AnOlderSampleOpensWithBetsRangeFromThePointsItUsed) {
    rtest::CScratchDir dir;
    CFileManager manager{CStr(u"6573")};
    const SRegisteredCatalogue catalogue;
    const CFileSpec fileSpec(CStr::FromUtf8(dir.File("old.smp")));
    const double rel[] = {0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.95, 0.80, 0.50, 0.30};
    std::vector<uint8_t> collected;
    {
        CGasAdsSample sample(&manager, fileSpec, kAccessExclusive);
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        // BET's points are flagged; the summary and the pore reports used none of them.
        for (uint16_t code : kImported) options->SelectReport(code);
        CReportType* bet = options->FindReportType(kCodeBet);
        ASSERT_NE(bet, nullptr);
        ASSERT_EQ(bet->pressureRange.GetFlag(), 1) << "a relative range";
        const int bit = options->IndexOfCode(kCodeBet);
        CGasAdsCollectedData& cd = *sample.GetCollectedData();
        for (uint16_t i = 0; i < 10; ++i) {
            cd.AddPoint(i, 760 * rel[i], 1, 0, i < 7);
            cd.GetPressureTable().Row(i).ValueAt(kColRelativePressure) = rel[i];
        }
        // BET used 0.10, 0.15 and 0.25, not 0.20.
        for (uint16_t i : {1, 2, 4}) cd.GetPressureTable().Row(i).SetFlag(bit, true);
        sample.SetSampleState(kStateComplete);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
        // The same record with its pressure table as version 1 wrote it: that version carried
        // the automatic-assignment flag after the table's fields.
        collected = stest::WriteRecord(cd);
        const std::vector<uint8_t> table = stest::WriteRecord(cd.GetPressureTable());
        auto at = std::search(collected.begin(), collected.end(), table.begin(), table.end());
        ASSERT_NE(at, collected.end());
        ASSERT_EQ(*at, 3);
        *at = 1;
        const auto end = at + static_cast<std::ptrdiff_t>(table.size());
        collected.insert(end, {1, 0});
    }
    {
        CSubsetFile file(nullptr, fileSpec, SHubKey{}, kOpenOrCreate);
        CHandMadeRecord older(CGasAdsCollectedData::kSubsetId, CGasAdsCollectedData::kVersion,
                              std::vector<uint8_t>(collected.begin() + 1, collected.end()));
        ASSERT_NE(file.WriteSubset(&older), 0);
        file.Commit();
    }
    auto check = [&](CGasAdsSample& sample, bool converted) {
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        CReportType* bet = options->FindReportType(kCodeBet);
        ASSERT_NE(bet, nullptr);
        // Half-way to the unused neighbours: (0.05 + 0.10) / 2 and (0.25 + 0.30) / 2; the 0.20
        // point inside is now excluded, the used ones are not.
        EXPECT_NEAR(bet->pressureRange.GetLow(), 0.075, 1e-12);
        EXPECT_NEAR(bet->pressureRange.GetHigh(), 0.275, 1e-12);
        EXPECT_EQ(bet->pressureRange.GetFlag(), 1);
        EXPECT_EQ(
            BitsOf(sample.GetCollectedData()->GetPressureTable(), options->IndexOfCode(kCodeBet)),
            1u << 3);
        // No point was flagged for the summary: it has no single-point pressures, and reads
        // them back so after a save.
        auto* summary = dynamic_cast<CSummaryReportType*>(options->FindReportType(kCodeSummary));
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->GetSinglePointPressure(CSummaryReportType::kAdsVolume), -1.0);
        EXPECT_EQ(summary->GetSinglePointPressure(CSummaryReportType::kDesVolume), -1.0);
        EXPECT_EQ(summary->adsTotalPoreVolumePressure, -1.0);
        EXPECT_EQ(summary->desTotalPoreVolumePressure, -1.0);
        // Nor for the pore reports: each range is empty at the default upper bound, 1.0 for a
        // relative range and 1000 mmHg for an absolute one, and stays so after a save.
        for (uint16_t code : kImported) {
            if (code == kCodeBet || code == kCodeSummary) continue;
            SCOPED_TRACE(code);
            CReportType* type = options->FindReportType(code);
            ASSERT_NE(type, nullptr);
            const double bound = type->pressureRange.IsAbsolute() ? 1000.0 : 1.0;
            EXPECT_EQ(type->pressureRange.GetLow(), bound) << (converted ? "opened" : "saved");
            EXPECT_EQ(type->pressureRange.GetHigh(), bound) << (converted ? "opened" : "saved");
        }
    };
    {
        CGasAdsSample sample(&manager, fileSpec, kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        EXPECT_EQ(sample.GetCollectedData()->GetPressureTable().GetVersionByte(), 1);
        check(sample, true);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    // Saved as the current version: opening again converts nothing more (a second conversion
    // would narrow BET's range around the one excluded point).
    CGasAdsSample again(&manager, fileSpec, kAccessExclusive);
    EXPECT_EQ(again.GetCollectedData()->GetPressureTable().GetVersionByte(),
              CGasCollPressTable::kVersion);
    check(again, false);
}

// A report-options file chosen for a sample whose DFT surface-energy record marks its third
// sub-report (a graph) as absent cannot be read: the sample's options, the DFT ones included,
// stay as they were (they once came back as the defaults, the graph lost).
TEST(ChosenReportOptions, ADamagedFileLeavesTheSamplesDftOptionsAsTheyWere) {
    rtest::CScratchDir dir;
    CFileManager manager{CStr(u"6573")};
    const SRegisteredCatalogue catalogue;
    CGasAdsSample sample(&manager, CFileSpec(CStr::FromUtf8(dir.File("s.smp"))), kAccessExclusive);
    ASSERT_NE(sample.Create(CFileSpec()), 0);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    auto* energy = dynamic_cast<CDFTReportType*>(options->FindReportType(119));
    ASSERT_NE(energy, nullptr);
    ASSERT_NE(energy->subReports.GetAt(1), nullptr);
    energy->subReports.GetAt(1)->selected = 0;
    energy->pressureRange.Set(0.01, 0.5, 1);
    const std::vector<uint8_t> before = stest::WriteRecord(*energy);

    // The record as written, the third sub-report's marker saying "none": the list's count
    // follows the regularization, the model and the pressure range, each entry its marker.
    std::vector<uint8_t> damaged = before;
    const size_t count =
        1 + energy->regularization.GetDataSize() + energy->modelSpec.GetDataSize() + 19 + 1;
    ASSERT_EQ(damaged[count], energy->subReports.GetCount());
    const size_t marker = count + 2 + (2 + energy->subReports.GetAt(0)->GetDataSize()) +
                          (2 + energy->subReports.GetAt(1)->GetDataSize());
    ASSERT_EQ(damaged[marker], 0) << "present";
    damaged[marker] = 1;
    const CFileSpec chosen(CStr::FromUtf8(dir.File("damaged.rpo")));
    {
        CReportOptionsBase other;
        other.SetDescription(CStr(u"Other"));
        CSubsetFile f(nullptr, chosen, SHubKey{}, kOpenOrCreate);
        ASSERT_NE(f.WriteSubset(&other), 0);
        CHandMadeRecord record(energy->GetSubsetId(), damaged[0],
                               std::vector<uint8_t>(damaged.begin() + 1, damaged.end()));
        ASSERT_NE(f.WriteSubset(&record), 0);
        f.Commit();
    }
    EXPECT_FALSE(options->OpenChosenFile(chosen));
    EXPECT_EQ(stest::WriteRecord(*energy), before);
    EXPECT_EQ(energy->subReports.GetAt(1)->selected, 0);
    EXPECT_NE(dynamic_cast<CDFTResultGraph*>(energy->subReports.GetAt(2)), nullptr);
}

// A sample imported from an older program's record and saved opens to the same report options:
// what the conversion gives (a summary switch stored as a signed byte of -1, a t-plot correction
// of 0 where the reader takes none) is settled at the import, not replaced at the next open.
TEST(OlderRecordImport, TheReportOptionsOpenAsTheImportSavedThem) {
    rtest::CScratchDir dir;
    CFileManager manager{CStr(u"6573")};
    RegisterReportTypeCatalogue(false);
    RegisterReportSampleHooks();
    struct SClear {
        ~SClear() {
            RegisterLegacyPartsImporter({});
            RegisterForeignIsothermReader({});
            RegisterInteractiveEditorOpener({});
            RegisterMethodReportSetup({});
            ClearSamplePartFactories();
        }
    } clear;
    // An "SI" record of a complete analysis: three targets, the report block at 202 whose
    // BET summary byte (33) is -1 and whose t-plot correction (103) is 0.
    constexpr size_t kConditionsAt = 656, kBlockAt = 202;
    CRecordBuilder b(kSiRecordSize);
    b.r[0] = 3;
    b.F32(0xC1, 1.0f);
    b.U16(kConditionsAt + 29, 15);
    b.F32(kConditionsAt + 42, 750.0f);
    b.U16(kConditionsAt + 87, 3);
    b.U16(1746, 3);
    for (int i = 0; i < 3; ++i)
        b.F32(kConditionsAt + 89 + 4 * static_cast<size_t>(i), 75.0f * static_cast<float>(i + 1));
    b.r[kBlockAt + 33] = 0xFF;
    b.F32(kBlockAt + 103, 0.0f);
    std::filesystem::create_directories(dir.File("data"));
    rtest::WriteAll(dir.File("data/SI0001.DAT"), b.r);

    const CFileSpec target(CStr::FromUtf8(dir.File("imported.smp")));
    std::vector<std::vector<uint8_t>> imported;
    auto records = [](CGasAdsSample& s) {
        auto* options = dynamic_cast<CReportOptionsBase*>(s.GetPart(kSubsetReportOptions));
        std::vector<std::vector<uint8_t>> all;
        if (!options) return all;
        for (int i = 0; i < options->GetReportList().GetCount(); ++i)
            all.push_back(stest::WriteRecord(*options->GetReportList().GetTypeAt(i)));
        return all;
    };
    {
        CGasAdsSample s(&manager, target, kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        CStr errors;
        ASSERT_TRUE(s.ImportOldFile(errors, CFileSpec(CStr::FromUtf8(dir.File("data/SI0001.DAT")))))
            << errors.ToUtf8();
        auto* options = dynamic_cast<CReportOptionsBase*>(s.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        auto* bet = dynamic_cast<CBETReportType*>(options->FindReportType(kCodeBet));
        ASSERT_NE(bet, nullptr);
        EXPECT_EQ(bet->outputs[CBETReportType::kOutSummary], 1);
        auto* tplot = dynamic_cast<CTPlotReportType*>(options->FindReportType(kTPlot));
        ASSERT_NE(tplot, nullptr);
        EXPECT_EQ(tplot->correction, 1.0);
        imported = records(s);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsSample reopened(&manager, target, kAccessExclusive);
    const std::vector<std::vector<uint8_t>> read = records(reopened);
    ASSERT_EQ(read.size(), imported.size());
    auto* options = dynamic_cast<CReportOptionsBase*>(reopened.GetPart(kSubsetReportOptions));
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], imported[i])
            << options->GetReportList().GetTypeAt(static_cast<int>(i))->GetClassName().ToUtf8();
}
