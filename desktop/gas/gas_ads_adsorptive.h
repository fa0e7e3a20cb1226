// The adsorptive record of the gas-adsorption program: the adsorptive property record with the
// program's editor and document factory, its subclasses for the adsorptive parts of analysis
// conditions and collected data, and the adsorptive library (the ".ADP" files of the adsorptive
// folder).
#pragma once

#include <memory>
#include <vector>

#include "desktop/gas/adsorptive_data.h"

namespace qvx {

class CGasAdsAdsorptiveData : public CAdsorptiveDataSubset {
public:
    CGasAdsAdsorptiveData(CCoordSubset* parent, int subsetId, const CStr& defaultName);
    CGasAdsAdsorptiveData(Hub* hub, const CFileSpec& fileSpec, int mode, int subsetId,
                          const CStr& defaultName);

    // The document factory of subset 320 on the program's file manager.
    static CCoordSubset* Create(const CFileSpec& fileSpec, int32_t mode);
    // Registers the factory for subset 320 with rank 1.
    static void RegisterDocumentType();

    int32_t GetEditorTemplateId() const override;
    void* CreateEditor(void* parent) override;
};

class CAnalysisCondAdsorptiveData : public CGasAdsAdsorptiveData {
public:
    explicit CAnalysisCondAdsorptiveData(CCoordSubset* parent)
        : CGasAdsAdsorptiveData(parent, kSubsetId, CStr(u"N2")) {}
    CAnalysisCondAdsorptiveData(Hub* hub, const CFileSpec& fileSpec, int mode)
        : CGasAdsAdsorptiveData(hub, fileSpec, mode, kSubsetId, CStr(u"N2")) {}
};

class CPrepBackfillAdsorptiveData : public CGasAdsAdsorptiveData {
public:
    static constexpr int kId = 334;
    CPrepBackfillAdsorptiveData(CCoordSubset* parent, const CStr& defaultName)
        : CGasAdsAdsorptiveData(parent, kId, defaultName) {}
};

class CTermBackfillAdsorptiveData : public CGasAdsAdsorptiveData {
public:
    static constexpr int kId = 335;
    CTermBackfillAdsorptiveData(CCoordSubset* parent, const CStr& defaultName)
        : CGasAdsAdsorptiveData(parent, kId, defaultName) {}
};

// The adsorptive of the saturation-pressure measurement. It can also be loaded from and saved to
// an adsorptive property file, whose adsorptive part is subset 320.
class CPsatAdsorptiveData : public CGasAdsAdsorptiveData {
public:
    static constexpr int kId = 336;
    explicit CPsatAdsorptiveData(CCoordSubset* conditions)
        : CGasAdsAdsorptiveData(conditions, kId, CStr(u"N2")) {}

    uint16_t GetSubsetId() const override {
        return m_loadingAdsorptiveFile ? kSubsetId : static_cast<uint16_t>(kId);
    }
    uint16_t LoadFromFile(CSubsetFile* file) override;
    uint16_t SaveToFile(CSubsetFile* file) override;

private:
    bool IsAdsorptiveFile(const CSubsetFile* file) const;
    bool m_loadingAdsorptiveFile = false;
};

class CCollPsatAdsorptiveData : public CGasAdsAdsorptiveData {
public:
    static constexpr int kId = 337;
    explicit CCollPsatAdsorptiveData(CCoordSubset* parent)
        : CGasAdsAdsorptiveData(parent, kId, CStr(u"N2")) {}
};

// Every adsorptive property file of the adsorptive folder that opens, on the hub with the access
// mode, in file-name order. The folder is a plain folder here.
std::vector<std::shared_ptr<CGasAdsAdsorptiveData>> LoadAdsorptiveLibrary(Hub* hub, int mode);
// The same for a given folder.
std::vector<std::shared_ptr<CGasAdsAdsorptiveData>> LoadAdsorptiveLibrary(Hub* hub, int mode,
                                                                          const CStr& folder);

// Option flags of the program (the key file's switches); the application sets the source.
void SetProgramOptionKeyCheck(std::function<bool(int)> check);

}  // namespace qvx
