// The generator of sample IDs and of names for new sample files. An ID template holds one "~"
// per digit of a running sequence number; a name template holds "$" where the ID goes.
#pragma once

#include <cstdint>
#include <map>

#include "desktop/records/coord_subset.h"
#include "desktop/records/file_spec.h"

class NewSampleIDControl : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 250;
    static constexpr int kIdTextLimit = 25;
    static constexpr int kNameTemplateLimit = 51;

    // The sample's or method's generator, a part of its file.
    explicit NewSampleIDControl(CCoordSubset* parent);
    // A free generator with the defaults.
    NewSampleIDControl();
    uint16_t GetSubsetId() const override { return kSubsetId; }

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 4; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // Opening another file keeps the running sequence.
    uint16_t Open(const CFileSpec& fileSpec, int32_t mode) override;

    CStr FillIdTemplate() const;
    // Advances the sequence; when it no longer fits the template, warning 1812 and 0. Answers
    // whether it wrapped.
    bool AdvanceSequence();
    CStr MakeId(bool advance, const CStr& text);
    CStr ApplyNameTemplate(const CStr& text) const;
    CStr MakeName() const { return ApplyNameTemplate(NameTemplate); }
    void SetBaseSpec(const CFileSpec& fileSpec, uint32_t number);
    bool HasRememberedSequence(const CFileSpec& fileSpec) const;
    const CStr& GetIdTemplate() const { return IdTemplate; }
    void SetIdTemplate(const CStr& text) { IdTemplate = text; }
    void ResetFolder();
    void Assign(const NewSampleIDControl& other);

    // A file for a new sample in `folder` named by the name template. A file of that name
    // already there is never taken: " (2)", " (3)" ... are tried; when none is free the
    // answer is empty (the caller refuses with a message).
    CFileSpec MakeNewSampleFileSpec(const CStr& folder, const CStr& extension) const;

    // The sequence edit field's rules: at least three digits; the digits become the sequence
    // and "~" in the template (AB-0042 gives AB-~~~~ and 42).
    static bool IsValidIdText(const CStr& text);
    void CommitIdText(const CStr& text);
    static bool IsValidNameTemplate(const CStr& text);

    CStr CurrentId;
    std::map<CFileSpec, uint32_t> Remembered;
    uint32_t Sequence = 0;
    CStr IdTemplate;
    CStr NameTemplate;
    uint16_t OwnSequence = 0;
    uint16_t OwnIdSettings = 0;
    CStr Folder;
};

// The folder of the sample files (directory category 1), empty before the file subsystem runs.
CStr SampleDataFolder();

// The stem of the file a sample's name (its ID through the name template) gives: the name without
// its leading and trailing blanks and without leading dots, which would make a hidden file that
// the file lists (Start Analysis, Open) do not show. Empty when nothing else is left.
CStr SampleFileStem(const CStr& name);
