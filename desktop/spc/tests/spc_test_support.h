// Fixtures of the process-control tests: a file subsystem with its default sample in a scratch
// folder, the texts of the library, sample files with known values, and report types that
// count their calculations.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/scratch_sample_host.h"
#include "desktop/spc/spc_data.h"
#include "qvx_source_dir.h"

namespace spctest {

using rtest::S;

// The one application object of the test program, whichever test needs it first. A second
// one, made while the first lives, would take over the widgets' global state and leak the
// first's.
inline QApplication& SpcApp() {
    static int argc = 1;
    static char name[] = "desktop_spc_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance()
                                   ? static_cast<QApplication*>(QApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

inline void LoadTexts() {
    StringTable::EnsureLoaded();
    StringTable::Merge(QVX_SOURCE_DIR "/desktop/spc/texts-en-spc.tsv");
}

// A report type that counts its calculations and succeeds as told.
class CCountingReportType : public CReportType {
public:
    CCountingReportType(uint16_t code, std::map<uint16_t, int>& runs, std::vector<uint16_t>& order,
                        const std::map<uint16_t, bool>& fails)
        : m_code(code), m_runs(runs), m_order(order), m_fails(fails) {}
    CStr GetClassName() const override { return CStr(u"CCountingReportType"); }
    CStr GetTitle() const override { return CStr(u"Counting"); }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    CStr GetReportName() const override { return CStr(u"Counting"); }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset*) const override {
        return std::make_unique<CCountingReportType>(m_code, m_runs, m_order, m_fails);
    }
    bool DoPlotReport(GADList&, int) override {
        ++m_runs[m_code];
        m_order.push_back(m_code);
        auto it = m_fails.find(m_code);
        return it == m_fails.end() || !it->second;
    }

private:
    uint16_t m_code;
    std::map<uint16_t, int>& m_runs;
    std::vector<uint16_t>& m_order;
    const std::map<uint16_t, bool>& m_fails;
};

// The program's file subsystem with the sample parts and the report types of `codes`.
class SpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadTexts();
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
        for (uint16_t code : reportCodes)
            catalogue.push_back(std::make_unique<CCountingReportType>(code, runs, order, fails));
        RegisterReportOptionsSamplePart([this] {
            std::vector<const CReportTypeBase*> types;
            for (const auto& t : catalogue) types.push_back(t.get());
            return types;
        });
        std::filesystem::create_directories(dir.File("data"));
        files.BuildDirectoryTable();
        ASSERT_TRUE(files.LoadDefaultDocuments());
    }
    void TearDown() override {
        files.SetInitialised(false);
        ClearSamplePartFactories();
        ClearSPCValueTakers();
    }
    CFileManager& Manager() { return files.GetFileManager(); }
    CFileSpec Data(const std::string& name) { return CFileSpec(S(dir.File("data/" + name))); }
    CGasAdsSample* DefaultSample() {
        return dynamic_cast<CGasAdsSample*>(files.GetDefaultDocument(0));
    }
    static CGasAdsSmpInfo& Info(CGasAdsSample& s) {
        return *dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    }
    static CGasAdsAnalysisCond& Cond(CGasAdsSample& s) {
        return *dynamic_cast<CGasAdsAnalysisCond*>(s.GetPart(kSubsetAnalysisConditions));
    }

    // A complete sample: mass 0.25 g, user parameter 1 on (2.5), 2 off, a few points.
    void MakeSample(const std::string& name, uint16_t state = kStateComplete) {
        CGasAdsSample s(&Manager(), Data(name), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        Info(s).Mass.SampleMass = 0.25;
        Info(s).UserParameters.At(0).Unused = 0;
        Info(s).UserParameters.At(0).Value = 2.5;
        Info(s).UserParameters.At(1).Unused = 1;
        Info(s).UserParameters.At(1).Value = 7;
        Cond(s).Equilibration.Entries[0].interval = 12;
        Cond(s).Preparation.EvacuationRate = 7.5;
        Cond(s).Preparation.EvacuationRatePerMinute = 120;
        auto* cd = s.GetCollectedData();
        cd->AddPoPoint(0, 760.0, 1);
        // Entered free spaces (a new sample follows its conditions, whose default measures it).
        cd->GetFreespace().m_type = CGasCollFreespace::kEntered;
        cd->GetFreespace().m_enteredAmbient = 15.0;
        cd->GetFreespace().m_enteredAnalysis = 45.0;
        for (int i = 0; i < 4; ++i)
            cd->AddPoint(static_cast<uint16_t>(i), 50.0 * (i + 1), 10.0 * (i + 1),
                         static_cast<uint16_t>(i), true);
        cd->RecalculateWithReportOptions();
        s.SetStartTime(1700000000);
        s.SetSampleState(state);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }

    std::vector<uint16_t> reportCodes;
    std::map<uint16_t, int> runs;
    std::vector<uint16_t> order;
    std::map<uint16_t, bool> fails;
    std::vector<std::unique_ptr<CReportType>> catalogue;
    rtest::CScratchDir dir;
    CScratchSampleHost host{dir.Path()};
    CFileSubsystem files{S("6573"), &host};
};

}  // namespace spctest
