/*
 * Creates the program's adsorptive records, chooses their editor and collects the library from the
 * adsorptive folder. RegisterDocumentType registers Create, which opens a record on the program's
 * file manager. GetEditorTemplateId turns the option key and the record's options into a template
 * number, and CreateEditor builds the editor from it. CPsatAdsorptiveData wraps the inherited load
 * and save to change its subset id while an adsorptive file is being used.
 */
#include "desktop/gas/gas_ads_adsorptive.h"

#include "desktop/gas/adsorptive_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "platform/desktop/windows.h"

namespace qvx {

namespace {

// Held in a function-local static, so the check exists whenever it is first asked for, even during
// the start-up of another source file.
std::function<bool(int)>& OptionKeyCheck() {
    static std::function<bool(int)> check;
    return check;
}

bool IsOptionKeySet(int n) {
    // Until the application has set a check, every option counts as off. Calling an empty
    // std::function would throw.
    return OptionKeyCheck() && OptionKeyCheck()(n);
}

bool HasAdsorptiveExtension(const CFileSpec& spec) {
    return spec.GetExtension().CompareNoCaseText(u".ADP") == 0;
}

}  // namespace

void SetProgramOptionKeyCheck(std::function<bool(int)> check) {
    OptionKeyCheck() = std::move(check);
}

CGasAdsAdsorptiveData::CGasAdsAdsorptiveData(CCoordSubset* parent, int subsetId,
                                             const CStr& defaultName)
    : CAdsorptiveDataSubset(parent, static_cast<uint16_t>(subsetId), defaultName) {}

CGasAdsAdsorptiveData::CGasAdsAdsorptiveData(Hub* hub, const CFileSpec& fileSpec, int mode,
                                             int subsetId, const CStr& defaultName)
    : CAdsorptiveDataSubset(hub, fileSpec, mode, static_cast<uint16_t>(subsetId), defaultName) {}

CCoordSubset* CGasAdsAdsorptiveData::Create(const CFileSpec& fileSpec, int32_t mode) {
    return new CGasAdsAdsorptiveData(GetProgramFileManager(), fileSpec, mode, kSubsetId,
                                     CStr(u"N2"));
}

void CGasAdsAdsorptiveData::RegisterDocumentType() {
    RegisterSubsetDocType(kSubsetId, &CGasAdsAdsorptiveData::Create, 1);
}

int32_t CGasAdsAdsorptiveData::GetEditorTemplateId() const {
    // The order of the tests is their priority. The option key outranks the record's options, and
    // a record with both kGasConstant and kCorrectionChoice gets 5177 because the former is tested
    // first.
    if (IsOptionKeySet(12)) return 5390;
    if (Option(1029)) return 5369;
    if (Option(NAdsOption::kGasConstant)) return 5177;
    if (Option(NAdsOption::kCorrectionChoice)) return 5176;
    if (Option(NAdsOption::kVaporDosing)) return 5177;
    if (Option(1053)) return 5181;
    return 5178;
}

void* CGasAdsAdsorptiveData::CreateEditor(void* parent) {
    const int32_t templateId = GetEditorTemplateId();
    // Without a parent or a valid template no editor is built, so callers must be ready for null.
    if (!parent || !MeasureTemplate(templateId).isValid()) return nullptr;
    return new CGasAdsAdsorptiveDataEditor(static_cast<unsigned>(templateId), *this,
                                           static_cast<CContainer*>(parent), false);
}

bool CPsatAdsorptiveData::IsAdsorptiveFile(const CSubsetFile* file) const {
    return file && HasAdsorptiveExtension(file->GetFileSpec());
}

uint16_t CPsatAdsorptiveData::LoadFromFile(CSubsetFile* file) {
    // The flag has to be set before the inherited load, because GetSubsetId() returns 320 instead
    // of 336 only while it is on. Clearing it afterwards gives the record its usual id back.
    m_loadingAdsorptiveFile = IsAdsorptiveFile(file);
    const uint16_t result = CGasAdsAdsorptiveData::LoadFromFile(file);
    m_loadingAdsorptiveFile = false;
    return result;
}

uint16_t CPsatAdsorptiveData::SaveToFile(CSubsetFile* file) {
    // Saving needs the same switch, so that an .ADP file receives the record under id 320.
    m_loadingAdsorptiveFile = IsAdsorptiveFile(file);
    const uint16_t result = CGasAdsAdsorptiveData::SaveToFile(file);
    m_loadingAdsorptiveFile = false;
    return result;
}

std::vector<std::shared_ptr<CGasAdsAdsorptiveData>> LoadAdsorptiveLibrary(Hub* hub, int mode) {
    return LoadAdsorptiveLibrary(hub, mode, GetAdsorptiveFolder());
}

std::vector<std::shared_ptr<CGasAdsAdsorptiveData>> LoadAdsorptiveLibrary(Hub* hub, int mode,
                                                                          const CStr& folder) {
    std::vector<std::shared_ptr<CGasAdsAdsorptiveData>> library;
    // An empty folder name gives an empty library, which searches treat like one without a match.
    if (folder.IsEmpty()) return library;
    for (const CFileSpec& spec : ListAdsorptiveFiles(folder)) {
        auto record = std::make_shared<CGasAdsAdsorptiveData>(
            hub, spec, mode, CAdsorptiveDataSubset::kSubsetId, CStr(u"N2"));
        // A file that does not open is left out without a message, and its record is released at
        // the end of this pass.
        if (record->IsOpen()) library.push_back(std::move(record));
    }
    return library;
}

}  // namespace qvx
