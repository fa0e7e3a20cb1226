// The chooser of a script's DFT-model control: model type, geometry and the models of the
// program's list (narrowed to the gas and temperature of the sample the control names). A choice
// loads the model's pressures, pore widths and kernel into the control, so the script's next run
// computes with the model the user chose.
#pragma once

#include <functional>
#include <memory>

#include "desktop/editors/isotherm/dft_report_editor.h"
#include "desktop/reporttypes/isotherm/dft_records.h"

class QComboBox;
class QWidget;
class CUDRControl;
class CUDRControlSet;

class CUDRDFTModel : public CModelSpecChangeNotify {
public:
    // The three choosers are made as children of the parent; the control must outlive this.
    CUDRDFTModel(CUDRControl& control, QWidget* parent);
    ~CUDRDFTModel() override;

    // Narrows the model choices to the gas and temperature of the sample control the DFT control
    // names, when the set holds one.
    void UpdateTexts(const CUDRControlSet& set);
    // After the user's choice: empties the control's model data, then, when the chosen model is
    // in the program's list and its file reads, takes its identity, rho min, pressures, widths and
    // kernel. `changed` is told unless the model file could not be read.
    void OnModelSpecChanged() override;

    QComboBox* TypeChoice() const { return m_type; }
    QComboBox* GeometryChoice() const { return m_geometry; }
    QComboBox* ModelChoice() const { return m_model; }
    std::function<void()> changed;

private:
    CUDRControl& m_control;
    CDFTModelSpec m_spec;
    QComboBox* m_type;
    QComboBox* m_geometry;
    QComboBox* m_model;
    std::unique_ptr<CDFTModelSpecEdit> m_edit;
};
