#include "desktop/shell/model_6573.h"

#include "desktop/conditions/pressure_opt_editor.h"
#include "desktop/control/views/manual_control_view.h"
#include "desktop/gas/adsorptive_editor.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/mass_spec.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/editors/sample_tube_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/option_keys.h"

const std::vector<SModelFileType>& ModelFileTypes() {
    // Ascending subset id: Save As offers the types in this order.
    static const std::vector<SModelFileType> types = {
        {300, kSubsetSample, u"*.SMP", true, true, true},
        {300, kSubsetAnalysisConditions, u"*.ANC", false, false, false},
        {300, kSubsetReportOptions, u"*.RPO", false, false, false},
        {300, qvx::CGasAdsAdsorptiveData::kSubsetId, u"*.ADP", false, false, true},
        {300, kSubsetMethod, u"*.MTH", false, true, true},
        {300, kSubsetDegasConditions, u"*.DEG", false, false, false},
    };
    return types;
}

void RegisterModelServices(const CStr& userData) {
    static bool registered = false;
    qvx::SetUserDataFolder(userData);
    // The document kinds: a kind already registered stays as it is.
    qvx::CGasAdsAdsorptiveData::RegisterDocumentType();
    RegisterSampleDocTypes();
    if (registered) {
        return;
    }
    registered = true;
    qvx::SetProgramOptionKeyCheck([](int n) { return IsOptionKeySet(n); });
    qvx::RegisterAdsorptiveTemplates();
    RegisterSmpInfoTemplates();
    RegisterSampleTubeTemplates();
    RegisterPressureOptTemplate();
    SetDefaultSampleFactory(
        [](CFileManager& manager, const CFileSpec& fileSpec, int32_t mode) -> CCoordSubset* {
            return new CGasAdsDefaultSample(&manager, fileSpec, mode);
        });
}

void RegisterModelFileTypes(CMainFrameBase& frame) {
    for (const SModelFileType& t : ModelFileTypes()) {
        frame.RegisterFileType(t.family, t.subsetId, CStr(t.pattern), t.sampleNamed, t.secondFlag);
    }
    // The saturation-pressure adsorptive of the conditions saves as an adsorptive file.
    frame.SetFileTypePattern(qvx::CPsatAdsorptiveData::kId, CStr(u"*.ADP"));
}

void ReleaseModelServices() {
    qvx::CMassSpecTable::ResetInstance();
}

struct CServiceModeFollower::SObserver : COptionKeyNotify {
    void OnOptionKeyChanged(int index, int state) override {
        if (index == kOptionServiceMode) {
            SetServiceModeOn(state != 0);
        }
    }
};

CServiceModeFollower::CServiceModeFollower() : m_observer(std::make_unique<SObserver>()) {
    SetServiceModeOn(IsOptionKeySet(kOptionServiceMode));
}

CServiceModeFollower::~CServiceModeFollower() {
    m_observer.reset();
    SetServiceModeOn(false);
}
