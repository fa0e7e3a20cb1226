// The analysis conditions of a service test: the script to run and a description. The record
// (version 3) names the subset in which the script itself is stored (ids 3100-3409); the same
// record is the root of the conditions files ("*.SAC", "*.SAC-941") that serve as templates.
#pragma once

#include <cstdint>
#include <memory>

#include "desktop/records/coord_subset.h"
#include "desktop/scripts/scr_anl_script.h"

class CMMBaseView;
class CSubEditor;
struct SScrEditorContext;

class CScrAnalysisCond : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetIdAnalyzer = 1052;
    static constexpr uint16_t kSubsetIdDegasUnit = 1621;
    static constexpr int kDescriptionLimit = 41;
    // Script subsets are taken from 2000 + this base on: 3100 and up.
    static constexpr uint16_t kScriptSegmentBase = 1100;

    // A part of a service-test sample: attached and read, with its script, from the file.
    CScrAnalysisCond(uint32_t kind, CCoordSubset* parent);
    // A conditions file of its own opened (or created) on the hub.
    CScrAnalysisCond(uint32_t kind, Hub* hub, const CFileSpec& fileSpec, int32_t mode);
    ~CScrAnalysisCond() override;

    uint16_t GetSubsetId() const override {
        return m_kind == 1 ? kSubsetIdDegasUnit : kSubsetIdAnalyzer;
    }
    uint8_t GetVersion() const override { return 3; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint16_t LoadFromFile(CSubsetFile* file) override;
    uint16_t SaveToFile(CSubsetFile* file) override;
    // The conditions' form in the container (passed as the parent).
    int32_t EditDialog(void* parent) override;
    // The compact fields on another view (which owns them): the conditions file's choice and
    // the steps, read-only.
    CSubEditor* CreateNoviceSubEditor(CMMBaseView* view, const SScrEditorContext& context);
    CStr GetDescription() const override { return m_description; }
    void SetDescription(const CStr& text) override { m_description = text; }

    // Deletes the stored script's subset from the file and forgets it.
    bool ClearScriptSubset(CSubsetFile* file);
    bool LoadScript(CSubsetFile* file);
    bool SaveScript(CSubsetFile* file);
    // After the record was written into a file that then became its own (save as), its id
    // names the script subset written there.
    void AdoptWrittenScriptSubset();

    uint32_t GetKind() const { return m_kind; }
    CScrAnlScript& GetScript() { return *m_script; }
    const CScrAnlScript& GetScript() const { return *m_script; }
    uint16_t GetScriptSubsetId() const { return m_scriptSubsetId; }
    // The script of the own file could not be read: the record is not saved over it.
    bool IsScriptUnreadable() const { return m_scriptUnreadable; }

    // The report section's one row: (label text 2072, the description).
    static constexpr unsigned kMsgSectionTitle = 2071;
    static constexpr unsigned kMsgDescriptionLabel = 2072;

private:
    // The forms bind the description directly.
    friend class CScrAnalysisCondEditor;
    friend class CScrAnalysisCondNoviceSubEditor;

    void ReadScriptAfterOpen();

    uint32_t m_kind;
    CStr m_description;
    std::unique_ptr<CScrAnlScript> m_script;
    uint16_t m_scriptSubsetId = 0;
    uint16_t m_writtenScriptId = 0;
    bool m_scriptUnreadable = false;
};
