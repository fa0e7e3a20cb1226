// The program's side of a file subsystem whose settings, program folder and default sample all
// live in one scratch folder of a test.
#pragma once

#include <string>

#include "desktop/core/profile.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"

class CScratchSampleHost : public CFileSubsystemHost {
public:
    explicit CScratchSampleHost(const std::string& folder)
        : folder(folder), settings(rtest::S(folder + "/6573.ini")) {}
    CProfileFile& GetSettings() override { return settings; }
    CStr GetProgramFolder() override { return rtest::S(folder + "/"); }
    CStr GetDefaultSampleSpec() override { return rtest::S(folder + "/default.smp"); }
    CCoordSubset* CreateDefaultDocument(CFileManager& fm, const CFileSpec& fileSpec,
                                        int32_t mode) override {
        return new CGasAdsDefaultSample(&fm, fileSpec, mode);
    }
    std::string folder;
    CProfileFile settings;
};
