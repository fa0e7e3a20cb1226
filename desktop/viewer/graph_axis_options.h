// The saved range setting of one report-graph axis that the report options may fix: automatic
// scaling or a fixed minimum and maximum, and linear or logarithmic scale; and the group of form
// fields that edits it inside the owner's option form.
#pragma once

#include "desktop/core/formatted_value.h"
#include "desktop/records/data_container.h"
#include "desktop/ui/sub_editor.h"

class CGraphAxisSubEditor;
class CMMNumericEditBase;

class CGraphAxisOptions : public CDataContainer {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint32_t kDataSize = 21;

    explicit CGraphAxisOptions(const TFormattedNumeric<double>& value);
    CGraphAxisOptions(const CGraphAxisOptions& other);
    CGraphAxisOptions& operator=(const CGraphAxisOptions& other);

    // The reflected description (member names and display texts); registered on first use.
    static void RegisterDescription();

    void SetDefaults() override;
    uint8_t GetVersion() const override { return kVersion; }
    uint32_t GetDataSize() const override { return kDataSize; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // A new sub-editor on the view, remembered (not owned) as this record's.
    CGraphAxisSubEditor* CreateSubEditor(CMMBaseView* view, unsigned firstId, bool scaleChoice);
    CGraphAxisSubEditor* SubEditor() const { return m_subEditor; }
    void ForgetSubEditor(const CGraphAxisSubEditor* editor) {
        if (m_subEditor == editor) m_subEditor = nullptr;
    }

    int16_t Automatic = 1;
    TFormattedNumeric<double> Minimum;
    TFormattedNumeric<double> Maximum;
    int16_t ScaleKind = 0;  // 0 linear, 1 logarithmic

private:
    CGraphAxisSubEditor* m_subEditor = nullptr;
};

// Fields at F (automatic box), F+2 and F+3 (limits, labelled by F+1 and F+4 when the form has
// them) and, when asked, F+5 and F+6 (scale kind).
class CGraphAxisSubEditor : public CSubEditor {
public:
    CGraphAxisSubEditor(CMMBaseView* view, CGraphAxisOptions& options, unsigned firstId,
                        bool scaleChoice);
    ~CGraphAxisSubEditor() override;
    // The limit pair is kept in order unless the limits are shown in scientific notation.
    bool LimitsLinked() const { return m_minField != nullptr; }

private:
    CGraphAxisOptions& m_options;
    CMMNumericEditBase* m_minField = nullptr;
    CMMNumericEditBase* m_maxField = nullptr;
};
