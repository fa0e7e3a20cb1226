// New samples made from a template: the name of a new sample file, the sample-ID settings a
// method or the default sample hands on, and the preparation of a sample made from one.
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"

namespace {

// Tries of " (2)", " (3)" ... after the generator has no other name to offer.
constexpr int kMaxCopyNameSuffix = 999;

std::function<CGasAdsSample*(const CFileSpec&)>& OpenSampleFinder() {
    static std::function<CGasAdsSample*(const CFileSpec&)> finder;
    return finder;
}

NewSampleIDControl* IdControlOf(CCoordSubset* doc) {
    auto* sample = dynamic_cast<CGasAdsSample*>(doc);
    return sample ? dynamic_cast<NewSampleIDControl*>(sample->GetPart(kSubsetSampleIdControl))
                  : nullptr;
}

CGasAdsSample* DefaultSampleOf(uint16_t subsetId) {
    CFileSubsystem* files = GetFileSubsystem();
    return files ? dynamic_cast<CGasAdsSample*>(files->GetDefaultDocument(subsetId)) : nullptr;
}

}  // namespace

void SetOpenSampleFinder(std::function<CGasAdsSample*(const CFileSpec&)> finder) {
    OpenSampleFinder() = std::move(finder);
}

uint32_t MakeNewSampleFileSpec(CFileSpec& fileSpec, uint16_t subsetId) {
    CGasAdsSample* def = DefaultSampleOf(subsetId);
    NewSampleIDControl* generator = IdControlOf(def);
    if (!generator) return 0;
    const CStr nameTemplate = generator->NameTemplate;
    fileSpec.SetStem(SampleFileStem(def->MakeSampleId(false, nameTemplate)));
    // Every name tried is remembered: a sequence that wraps round (all its numbers taken) ends
    // the search as surely as a template without "~" does.
    std::set<std::u16string> tried;
    auto key = [&] {
        CStr path = fileSpec.GetFullPath();
        return path.MakeUpper().Text();
    };
    while (fileSpec.FileExists() && tried.insert(key()).second)
        fileSpec.SetStem(SampleFileStem(def->MakeSampleId(true, nameTemplate)));
    if (fileSpec.FileExists()) {
        const std::string stem = fileSpec.GetStem().ToUtf8();
        for (int n = 2; n <= kMaxCopyNameSuffix && fileSpec.FileExists(); ++n)
            fileSpec.SetStem(CStr::FromUtf8(stem + " (" + std::to_string(n) + ")"));
        if (fileSpec.FileExists()) fileSpec.SetStem(CStr());
    }
    return generator->Sequence;
}

int32_t CGasAdsSample::CheckInstrumentModel(const CFileSpec& source, bool force) {
    return CopyFromFile(source, force) ? 1 : 0;
}

bool CGasAdsSample::MakeNewSampleId(NewSampleIDControl& control, CFileSpec& fileSpec,
                                    const CFileSpec& source) {
    CGasAdsSample* general = DefaultSampleOf(0);
    NewSampleIDControl* generalIds = IdControlOf(general);
    CFileSpec base;
    uint32_t count = 0;
    if (source.MatchesExtension(CStr(u"*.MTH"))) {
        std::unique_ptr<CGasAdsSample> made;
        CGasAdsSample* method = OpenSampleFinder() ? OpenSampleFinder()(source) : nullptr;
        if (!method) {
            made = std::make_unique<CGasAdsMethod>(GetHub(), source, kAccessExclusive);
            method = made.get();
        }
        NewSampleIDControl* methodIds =
            method->IsOpen() && !method->IsSampleDamaged() ? IdControlOf(method) : nullptr;
        if (!methodIds) {
            fileSpec.Clear();
            return false;
        }
        fileSpec.SetDirectory(methodIds->OwnIdSettings ? methodIds->Folder : SampleDataFolder());
        if (methodIds->OwnIdSettings && methodIds->OwnSequence) {
            // A name asked for with its extension is the name of a sample about to be made:
            // the method moves on to its next number and keeps it.
            if (!fileSpec.GetExtension().IsEmpty()) method->MakeSampleId(true, CStr());
            control.Assign(*methodIds);
            base = source;
        } else {
            control.Assign(*methodIds);
            if (generalIds) {
                control.SetIdTemplate(generalIds->GetIdTemplate());
                control.Sequence = generalIds->Sequence;
                base = general->GetFileSpec();
            }
        }
        count = control.Sequence;
        fileSpec.SetStem(SampleFileStem(control.MakeName()));
    } else if (general && source.IsEqual(general->GetFileSpec())) {
        fileSpec.SetDirectory(SampleDataFolder());
        count = MakeNewSampleFileSpec(fileSpec, general->GetSubsetId());
        control.Assign(*generalIds);
        base = source;
    } else {
        fileSpec.Clear();
        return false;
    }
    control.SetBaseSpec(base, count);
    return true;
}

bool CGasAdsSample::InitFromTemplate(const CFileSpec& source, bool newName) {
    if (CheckInstrumentModel(source, false) == 0) return false;
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation));
    NewSampleIDControl* ids = IdControlOf(this);
    CGasAdsSample* def = DefaultSampleOf(GetSubsetId());
    if (def && source.IsEqual(def->GetFileSpec())) {
        ResetToDefaultTemplate();
    } else {
        auto* manager = dynamic_cast<CFileManager*>(GetHub());
        if (info && manager)
            info->MethodText = manager->GetCachedAttribute(source, kAttrDescription);
        CFileSpec newSpec;
        // A template met for the first time in this sample gives it the template's next number.
        if (newName && ids && !ids->HasRememberedSequence(source))
            newSpec.SetFileName(CStr(u"*.SMP"));
        NewSampleIDControl made;
        MakeNewSampleId(made, newSpec, source);
        if (ids) {
            ids->Assign(made);
            if (ids->OwnIdSettings && ids->OwnSequence) {
                ids->SetBaseSpec(source, ids->Sequence);
            } else if (NewSampleIDControl* defIds = IdControlOf(def)) {
                ids->SetIdTemplate(defIds->GetIdTemplate());
                ids->SetBaseSpec(def->GetFileSpec(), ids->Sequence);
            }
        }
    }
    ApplySampleId(CStr());
    m_setUpValues = CurrentSetUpValues();
    return true;
}
