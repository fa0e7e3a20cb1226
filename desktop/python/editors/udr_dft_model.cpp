/*
 * Ties three combo boxes to the model values of one script control. The constructor turns the
 * control's stored identity into m_spec; OnModelSpecChanged goes the other way, looking m_spec up
 * in the program's model list and copying the model's numbers into the control in place.
 */
#include "desktop/python/editors/udr_dft_model.h"

#include <QtWidgets/QComboBox>

#include "desktop/calc/dft_model.h"
#include "desktop/python/udr_control_set.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"

CUDRDFTModel::CUDRDFTModel(CUDRControl& control, QWidget* parent)
    : m_control(control),
      m_type(new QComboBox(parent)),
      m_geometry(new QComboBox(parent)),
      m_model(new QComboBox(parent)) {
    // The identity the control carries from the script or an earlier choice.
    const SUDRDFTModelValues& m = control.model;
    // The control keeps two negated flags where the spec keeps numbers: notDft true becomes
    // modelType 1, and OnModelSpecChanged turns any nonzero type back into true.
    m_spec.modelType = m.notDft ? 1 : 0;
    m_spec.geometry = m.notSlit ? 1 : 0;
    m_spec.identifier = m.identifier.ToUtf8();
    m_spec.gas = m.gas.ToUtf8();
    m_spec.bathTemperatureK = m.bathTemperature;
    m_edit = std::make_unique<CDFTModelSpecEdit>(m_spec, m_type, m_geometry, m_model, false);
    m_edit->onChanged = [this] { ModelSpecChanged(); };
}

CUDRDFTModel::~CUDRDFTModel() = default;

void CUDRDFTModel::UpdateTexts(const CUDRControlSet& set) {
    if (m_control.sampleId.IsEmpty()) return;
    const CUDRControl* sample = set.FindControl(m_control.sampleId);
    if (!sample || sample->kind != kUDRSample) return;
    m_edit->SetGasAndTemperature(1, sample->GetNumber("average temperature"),
                                 sample->GetText("analysis gas").ToUtf8());
}

void CUDRDFTModel::OnModelSpecChanged() {
    SUDRDFTModelValues& m = m_control.model;
    // Emptied before the lookup, so that a choice without a match cannot leave the previous
    // model's kernel under a new identity. Gas and bath temperature are not reset here.
    m.pressures.clear();
    m.poreWidths.clear();
    m.kernel.clear();
    m.rhoMin = 0;
    m.notDft = m_spec.modelType != 0;
    m.notSlit = m_spec.geometry != 0;
    m.identifier.Empty();
    const CDFTModelList& list = CDFTModelList::GetInstance();
    // An empty identifier skips the search; -1 then leaves the control without model data.
    const int index = m_spec.identifier.empty() ? -1 : list.IndexOf(m_spec);
    const std::vector<SDFTModelEntry> models = list.GetModels();
    if (index >= 0 && models[static_cast<size_t>(index)].header.readOk) {
        const qvx::SDFTModelHeader& h = models[static_cast<size_t>(index)].header;
        m_spec.Assign(h);
        m.identifier = CStr::FromUtf8(h.identifier);
        m.gas = CStr::FromUtf8(h.gas);
        m.bathTemperature = h.bathTemperatureK;
        const qvx::CDFTModel model(h.path);
        // A model file that cannot be read leaves the data empty and tells nobody.
        if (!model.IsValid()) return;
        m.rhoMin = model.m_threshold;
        m.pressures = model.m_pressures;
        m.poreWidths = model.m_widths;
        // The matrix becomes one vector per row: 3 rows by 2 columns give three vectors of two
        // numbers.
        for (unsigned r = 0; r < model.m_kernel.GetRows(); ++r) {
            std::vector<double> row(model.m_kernel.GetCols());
            for (unsigned c = 0; c < model.m_kernel.GetCols(); ++c) row[c] = model.m_kernel(r, c);
            m.kernel.push_back(std::move(row));
        }
    }
    if (changed) changed();
}
