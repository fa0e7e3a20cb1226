// The process-control options dialog and its advanced page: one check box per variable type;
// OK rebuilds the variable list from the ticked types in the dialog's order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "desktop/core/formatted_value.h"
#include "desktop/ui/form_dialog.h"

class CBaseSPCVarList;

enum ESPCOptionsControls : unsigned {
    kSPCOptionsTemplate = 5002,
    kSPCAdvancedTemplate = 5004,
    kCtlFirstTypeBox = 1800,
    kCtlLastTypeBox = 1856,
    kCtlDualModelLabel = 1857,
    kCtlAdvancedButton = 1899,
};

// The option key that hides the dual-model variable types.
constexpr int kOptionKeyNoDualModel = 14;

void RegisterSPCOptionsTemplates();
// Where the option keys of the installation are asked (the shell's); none set by default.
void SetSPCOptionKeySource(std::function<bool(int)> isSet);

class CGLSPCOptionsEditor : public CMessageFormDlg {
public:
    static constexpr int kTypeCount = 57;
    // The variable type of editor entry k (check box 1800 + k): codes 100 to 133, then 135, 134,
    // then 136 to 156.
    static int16_t CodeOfEntry(int k);

    CGLSPCOptionsEditor(QWidget* parent, CBaseSPCVarList& list);
    ~CGLSPCOptionsEditor() override;
    bool OnApply() override;
    // Opens the advanced page modally on the same selection.
    void OnAdvanced();

    const std::array<int16_t, kTypeCount>& Edited() const { return m_edited; }
    // Called with the advanced page before it runs (tests drive it from here).
    std::function<void(class CGLSPCAdvancedEditor&)> onAdvancedOpened;

protected:
    bool OnInitDialog() override;

private:
    CBaseSPCVarList& m_list;
    DPressureAbs m_pressure;
    std::array<int16_t, kTypeCount> m_current{};
    std::array<int16_t, kTypeCount> m_edited{};
};

class CGLSPCAdvancedEditor : public CMessageFormDlg {
public:
    CGLSPCAdvancedEditor(QWidget* parent,
                         std::array<int16_t, CGLSPCOptionsEditor::kTypeCount>& edited,
                         const QString& title);

protected:
    bool OnInitDialog() override;

private:
    std::array<int16_t, CGLSPCOptionsEditor::kTypeCount>& m_edited;
    QString m_titleText;
};
