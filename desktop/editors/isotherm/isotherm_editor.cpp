/*
 * Lays out and runs the options form of an isotherm report. The constructor binds the form's
 * fields to members of the report record, so ticks change the record directly, while handlers
 * cover what a plain binding cannot: enabling, the shared overlay flag, the entered area and the
 * plot option pages. The five graphs are known by an index from 0 to 4 that runs in step through
 * the output flags, the draw checks, the option buttons, plotOptions and the page templates, so
 * their order must agree everywhere. Revert goes back to the snapshot taken at construction.
 */
#include "desktop/editors/isotherm/isotherm_editor.h"

#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr unsigned kPlotTemplates = 5160;  // 5160-5164, in the order of the five graphs

}  // namespace

void RegisterIsothermEditorTemplates() {
    RegisterPlotOptionsTemplates();
    // The flag covers only the template built below, which is registered on the first call and
    // skipped on later ones.
    static bool registered = false;
    if (registered) return;
    registered = true;
    const auto id = [](unsigned v) { return static_cast<int>(v); };
    // The ids here are those the constructor gives its fields. The five option buttons take
    // consecutive ids from kCtlIsoPlotButton in graph order, because OnPlotButton gets the graph
    // by subtracting that base.
    std::vector<SDlgItem> items = {
        DlgItem(9600, ECtlKind::Static, "Outputs:", 0, 0, 2),
        DlgItem(id(kCtlIsoTabular), ECtlKind::Check, "Tabular report", 1, 0, 2),
        DlgItem(id(kCtlIsoLinear), ECtlKind::Check, "Linear plot", 2, 0),
        DlgItem(id(kCtlIsoPlotButton), ECtlKind::Button, "Options...", 2, 1),
        DlgItem(id(kCtlIsoLog), ECtlKind::Check, "Logarithmic plot", 3, 0),
        DlgItem(id(kCtlIsoPlotButton + 1), ECtlKind::Button, "Options...", 3, 1),
        DlgItem(id(kCtlIsoAbsLinear), ECtlKind::Check, "Linear absolute-pressure plot", 4, 0),
        DlgItem(id(kCtlIsoPlotButton + 2), ECtlKind::Button, "Options...", 4, 1),
        DlgItem(id(kCtlIsoAbsLog), ECtlKind::Check, "Logarithmic absolute-pressure plot", 5, 0),
        DlgItem(id(kCtlIsoPlotButton + 3), ECtlKind::Button, "Options...", 5, 1),
        DlgItem(id(kCtlIsoComposition), ECtlKind::Check, "Pressure composition plot", 6, 0),
        DlgItem(id(kCtlIsoPlotButton + 4), ECtlKind::Button, "Options...", 6, 1),
        DlgItem(9601, ECtlKind::Static, "Plots:", 7, 0, 2),
        DlgItem(id(kCtlIsoAdsorption), ECtlKind::Check, "Adsorption", 8, 0),
        DlgItem(id(kCtlIsoDesorption), ECtlKind::Check, "Desorption", 8, 1),
        DlgItem(id(kCtlIsoOverlays), ECtlKind::Check, "Overlay samples", 9, 0, 2),
        DlgItem(9602, ECtlKind::Static, "Table columns:", 10, 0, 2),
        DlgItem(id(kCtlIsoElapsed), ECtlKind::Check, "Elapsed time", 11, 0),
        DlgItem(id(kCtlIsoInterval), ECtlKind::Check, "Interval", 11, 1),
        DlgItem(id(kCtlIsoWeight), ECtlKind::Check, "Weight percent", 12, 0, 2),
        DlgItem(9603, ECtlKind::Static, "Quantity adsorbed:", 13, 0, 2),
        DlgItem(id(kCtlIsoPerMass), ECtlKind::Radio, "Per gram of sample", 14, 0, 2),
        DlgItem(id(kCtlIsoPerMass + 1), ECtlKind::Radio, "Per BET surface area", 15, 0, 2),
        DlgItem(id(kCtlIsoPerEntered), ECtlKind::Radio, "Per entered surface area", 16, 0, 2),
        DlgItem(id(kCtlIsoAreaLabel), ECtlKind::Static, "Surface area:", 17, 0),
        DlgItem(id(kCtlIsoArea), ECtlKind::Edit, "", 17, 1),
    };
    RegisterDialogTemplate(
        {CIsothermReportType::kEditorTemplate, 0, "%s options", std::move(items)});
}

IsothermEditor::IsothermEditor(unsigned templateId, CContainer* container,
                               CIsothermReportType& type, Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath),
      m_type(type),
      m_area(type.enteredSurfaceArea) {
    // The snapshot is taken before any field exists that could change the record, so it holds the
    // state that Revert must bring back.
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // Each check is given the address of a flag inside the record, so the record has to outlive
    // the fields bound to it.
    const auto check = [this](unsigned id, uint16_t& bound) {
        auto* field = new CRecordCheck(id, &bound);
        AddField(field);
        return field;
    };
    check(kCtlIsoTabular, m_type.reportOutputs[CIsothermReportType::kTabular]);
    // The draw flags follow the plot outputs in the order of their plot options.
    CRecordCheck* draw[5] = {};
    for (size_t i = 0; i < 5; ++i)
        draw[i] =
            check(kDrawFlags[i], m_type.reportOutputs[CIsothermReportType::kLinearRelative + i]);
    check(kCtlIsoAdsorption, m_type.isothermBranches[CIsothermReportType::kAdsorptionBranch]);
    check(kCtlIsoDesorption, m_type.isothermBranches[CIsothermReportType::kDesorptionBranch]);
    // One check stands for the overlay flag of several graphs. It is bound to graph 0 alone, and
    // OnOverlaysChanged copies its value to the others.
    CRecordCheck* overlays = check(kCtlIsoOverlays, m_type.plotOptions[0].m_fifth);
    check(kCtlIsoElapsed, m_type.tabularOptions[CIsothermReportType::kElapsedTime]);
    check(kCtlIsoInterval, m_type.tabularOptions[CIsothermReportType::kInterval]);
    CRecordCheck* weight =
        check(kCtlIsoWeight, m_type.tabularOptions[CIsothermReportType::kWeightPercent]);
    // The radio group is given by its first and last id, so the ids of the three choices must stay
    // consecutive, with the entered area last.
    auto* basis = new CMMRadioField(kCtlIsoPerMass, kCtlIsoPerEntered, &m_type.quantityBasis);
    AddField(basis);
    // The area field edits m_area and not the record, so the value reaches enteredSurfaceArea only
    // through OnAreaCommitted.
    auto* area = new CMMNumericEditField<double>(kCtlIsoArea, &m_area, kCtlIsoAreaLabel);
    area->SetLiveUpdate(true);
    AddField(area);
    m_areaField = area;
    // The area can be typed only while the quantity is reported per entered surface area.
    basis->EnableWhenSelected(area, kCtlIsoPerEntered);
    for (unsigned i = 0; i < 5; ++i) {
        auto* button = new CMMButtonField(kCtlIsoPlotButton + i);
        AddField(button);
        button->Subscribe(kEvClicked, this, &IsothermEditor::OnPlotButton);
    }

    overlays->Subscribe(kEvClicked, this, &IsothermEditor::OnOverlaysChanged);
    for (CRecordCheck* d : draw) d->Subscribe(kEvClicked, this, &IsothermEditor::OnEnablingChanged);
    weight->Subscribe(kEvClicked, this, &IsothermEditor::OnEnablingChanged);
    area->Subscribe(kEvCommitted, this, &IsothermEditor::OnAreaCommitted);

    // All fields must have been added by now: UpdateEnabling looks them up by id and passes over
    // those it does not find.
    AttachFields();
    UpdateEnabling();
    // The record's lock state last, so that a locked record keeps its fields frozen whatever
    // the enabling rule says.
    RequeryLockState();
    FitCaptions(GetWnd());
}

IsothermEditor::~IsothermEditor() = default;

void IsothermEditor::Revert() {
    // The order matters: the record is restored first, then m_area is taken from it again because
    // it is a separate copy, then the fields are shown, and the enabling follows from the restored
    // flags.
    if (HasSnapshot()) GetData()->RestoreSnapshot();
    m_area.SetValue(m_type.enteredSurfaceArea);
    RefreshFields();
    UpdateEnabling();
}

// Applies two rules from the output flags. The branch and overlay checks are enabled while at
// least one graph is drawn, and each option button only while its own graph is. With just the
// logarithmic plot ticked (index 1), all three checks are enabled but only the second button.
void IsothermEditor::UpdateEnabling() {
    bool anyGraph = false;
    for (size_t i = 0; i < 5; ++i)
        anyGraph = anyGraph || m_type.reportOutputs[CIsothermReportType::kLinearRelative + i] != 0;
    for (unsigned id : {kCtlIsoAdsorption, kCtlIsoDesorption, kCtlIsoOverlays})
        if (CMMField* f = FindField(id)) f->Enable(anyGraph);
    for (unsigned i = 0; i < 5; ++i)
        if (CMMField* f = FindField(kCtlIsoPlotButton + i))
            f->Enable(m_type.reportOutputs[CIsothermReportType::kLinearRelative + i] != 0);
}

int IsothermEditor::OnEnablingChanged(zEvent*) {
    UpdateEnabling();
    return 1;
}

int IsothermEditor::OnOverlaysChanged(zEvent*) {
    // The click has already put the new value into graph 0's options, to which the check is bound.
    // Graphs 1 and 4 take it in every case, the two absolute-pressure graphs 2 and 3 only when
    // m_mirrorAbsolute is set.
    const uint16_t on = m_type.plotOptions[0].m_fifth;
    m_type.plotOptions[1].m_fifth = on;
    m_type.plotOptions[4].m_fifth = on;
    if (m_mirrorAbsolute) {
        m_type.plotOptions[2].m_fifth = on;
        m_type.plotOptions[3].m_fifth = on;
    }
    return 1;
}

int IsothermEditor::OnAreaCommitted(zEvent*) {
    m_type.enteredSurfaceArea = m_area.GetValue();
    return 1;
}

int IsothermEditor::OnPlotButton(zEvent* e) {
    if (!e) return 1;
    // The button's distance from the first one is the graph: kCtlIsoPlotButton + 3 opens graph 3,
    // the logarithmic absolute-pressure plot.
    OpenPlotOptions(e->id - static_cast<int>(kCtlIsoPlotButton));
    return 1;
}

bool IsothermEditor::OpenPlotOptions(int graph) {
    if (graph < 0 || graph > 4 || !m_container) return false;
    const unsigned templateId = kPlotTemplates + static_cast<unsigned>(graph);
    // A page already open for this graph is brought up again, so that no second editor works on
    // the same plot options. A negative index means there is none.
    const int open = m_container->FindChildWithView(templateId);
    if (open >= 0) {
        m_container->ShowChild(open);
        return true;
    }
    const int index = m_container->OpenChild(this);
    CContainer* page = m_container->GetChild(index);
    if (!page) return false;
    if (FindDialogTemplate(static_cast<int>(templateId))) {
        Hub* hub = HubMember()->GetHub();
        const QString path = Key().m_path.ToQString();
        // Bound by reference, so the page editor is handed the record's own plot options and not a
        // local copy.
        qvx::CPlotData& plot = m_type.plotOptions[static_cast<size_t>(graph)];
        switch (graph) {
            case 0:
                new CLinearPlotOptionsEditor(plot, page, hub, path);
                break;
            case 1:
                new CLogPlotOptionsEditor(plot, page, hub, path);
                break;
            case 2:
                new CAbsLinearPlotOptionsEditor(plot, page, hub, path);
                break;
            case 3:
                new CAbsLogPlotOptionsEditor(plot, page, hub, path);
                break;
            // The range check at the top leaves only graph 4, the pressure composition plot, for
            // this case.
            default:
                new CPressCompPlotOptionsEditor(plot, page, hub, path);
                break;
        }
        page->SwitchView(0, false);
    }
    // The child is laid out last, when its page has received its contents.
    m_container->RelayoutChild(index);
    return true;
}
