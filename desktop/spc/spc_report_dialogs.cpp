/*
 * Runs the modal dialogs that edit SPC chart reports: one for a control chart, which opens a
 * further dialog for each of its three graphs, and one for a regression chart.
 * EditSPCReportSettings picks the dialog by the report's dynamic type, and the dialog's
 * constructor has the layout templates registered if they are not yet known. On init a dialog
 * creates its fields, calls the base init, and then fills combos and sets captions and hints. Both
 * chart dialogs share CSPCReportSubEdit for title, logo, destination and samples, and its text
 * copies reach the report only through Store. The graph dialog edits a copy of its graph and
 * writes it back on OK, while the regression dialog updates the report's axes as variables are
 * picked.
 */
#include "desktop/spc/spc_report_dialogs.h"

#include <QWidget>

#include "desktop/core/log.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/spc/spc_var_list.h"
#include "desktop/spc/spc_variable.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

// An edit field over a bare stored number that shows, edits and range-checks it as its value
// class does.
CMMNumericEditField<double>* ValueField(unsigned id, double* var, unsigned labelId,
                                        unsigned unitsId, const TFormatter<double>& f) {
    return new CMMNumericEditField<double>(id, var, labelId, unitsId, f.CopyDisplayFormat(),
                                           f.GetMinimum(), f.GetMaximum());
}

// The common part, from row `r` on; answers the next free row.
int SpcCommonItems(std::vector<SDlgItem>& items, int r) {
    using K = ECtlKind;
    // The row counter is advanced on the last item of each row, so an item added to a row must go
    // before the one holding `r++`. The block takes 11 rows: the control chart enters with r = 8
    // and gets 19 back, which is where its OK and Cancel go.
    items.push_back(DlgItem(kCtlSPCTitleOn, K::Check, "Title", r, 0));
    items.push_back(DlgItem(kCtlSPCTitle, K::Edit, "", r++, 1, 3));
    items.push_back(DlgItem(kCtlSPCLogoOn, K::Check, "Logo", r, 0));
    items.push_back(DlgItem(kCtlSPCLogoFile, K::Edit, "", r, 1, 2));
    items.push_back(DlgItem(kCtlSPCBrowseLogo, K::Button, "Browse...", r++, 3));
    items.push_back(DlgItem(1133, K::Static, "Height:", r, 0));
    items.push_back(DlgItem(kCtlSPCLogoHeight, K::Edit, "", r, 1));
    items.push_back(DlgItem(1136, K::Static, "in", r++, 2));
    items.push_back(DlgItem(1113, K::Static, "Width:", r, 0));
    items.push_back(DlgItem(kCtlSPCLogoWidth, K::Edit, "", r, 1));
    items.push_back(DlgItem(1130, K::Static, "in", r++, 2));
    items.push_back(DlgItem(kCtlSPCPrintTable, K::Check, "Print data table", r, 0, 2));
    items.push_back(DlgItem(kCtlSPCRecalculate, K::Check, "Recalculate", r++, 2, 2));
    items.push_back(DlgItem(kCtlDestScreen, K::Radio, "Screen", r, 0));
    items.push_back(DlgItem(kCtlDestScreen + 1, K::Radio, "Printer", r, 1));
    items.push_back(DlgItem(kCtlDestScreen + 2, K::Radio, "File", r++, 2));
    items.push_back(DlgItem(kCtlDestPrinterLabel, K::Static, "Copies:", r, 0));
    items.push_back(DlgItem(kCtlDestCopies, K::Edit, "", r++, 1));
    items.push_back(DlgItem(kCtlDestFileLabel, K::Static, "Folder:", r, 0));
    items.push_back(DlgItem(kCtlDestFolder, K::Edit, "", r++, 1, 3));
    items.push_back(DlgItem(9406, K::Static, "Name:", r, 0));
    items.push_back(DlgItem(kCtlDestName, K::Edit, "", r++, 1, 3));
    items.push_back(DlgItem(9407, K::Static, "Format:", r, 0));
    items.push_back(DlgItem(kCtlDestFormat, K::Combo, "", r++, 1, 3));
    items.push_back(DlgItem(kCtlSPCChooseSamples, K::Button, "Samples...", r, 0));
    items.push_back(DlgItem(kCtlSPCSaveSettings, K::Button, "Save Settings", r++, 1));
    return r;
}

void SpcOkCancel(std::vector<SDlgItem>& items, int r) {
    // Ids 1 and 2 are the conventional dialog ids for OK and Cancel. Columns 2 and 3 put the
    // buttons at the right of the four-column grid.
    items.push_back(DlgItem(1, ECtlKind::DefButton, "OK", r, 2));
    items.push_back(DlgItem(2, ECtlKind::Button, "Cancel", r, 3));
}

int SpcAxisItems(std::vector<SDlgItem>& items, int id, const char* name, int r) {
    // An axis uses the ids `id`, `id + 2` and `id + 3`: for 1322 the check box is 1322 and the
    // limits are 1324 and 1325. Axis base ids must therefore lie at least four apart, or the
    // controls of two axes would share an id.
    items.push_back(DlgItem(id, ECtlKind::Check, name, r, 0));
    // The axis options' editor takes its limits at +2 and +3 (+1 and +4 would be their labels).
    items.push_back(DlgItem(id + 2, ECtlKind::Edit, "", r, 1));
    items.push_back(DlgItem(id + 3, ECtlKind::Edit, "", r, 2));
    return r + 1;
}

void SpcWarn(unsigned textId, QWidget* parent) {
    CLogMessage().ShowWarning(CStr::CStrFromResource(textId), parent);
}

// The variables a chart can show are chosen once for the program, under Options: a list that
// offers none but the no-variable entry says where to choose them.
constexpr const char* kNoVariablesHint =
    "No SPC variables are chosen yet: choose them under Options > SPC Options.";
// A restricted user finds that command greyed: the variables are chosen by a user with full
// rights.
constexpr const char* kNoVariablesHintRestricted =
    "No SPC variables are chosen yet: a user with full rights chooses them under Options > SPC "
    "Options.";

void ShowNoVariablesHint(QWidget* wnd, const CBaseSPCVarList* list) {
    QWidget* hint = FindControl(wnd, kCtlSPCNoVariables);
    if (!hint) return;
    // Without a file subsystem the user counts as unrestricted and gets the ordinary hint. The
    // text is set on each call because the templates carry only the unrestricted wording.
    const CFileSubsystem* files = GetFileSubsystem();
    const bool restricted = files && files->m_restricted != 0;
    SetWindowText(hint,
                  QString::fromLatin1(restricted ? kNoVariablesHintRestricted : kNoVariablesHint));
    // Entry 0 of the list is the no-variable entry, so a count of 1 still means there is nothing
    // to choose. A missing list shows the hint as well.
    hint->setVisible(!list || list->GetCount() <= 1);
}

// The variable list's title, then the dialog's own caption ("Variables - Graph 1").
CStr SpcDialogCaption(const CBaseSPCVarList* list, const QWidget* wnd) {
    QString caption = list ? list->GetTitle().ToQString() : QString();
    const QString own = wnd ? wnd->windowTitle() : QString();
    if (!caption.isEmpty() && !own.isEmpty()) caption += QStringLiteral(" - ");
    return CStr::FromQString(caption + own);
}

}  // namespace

// Builds the three layouts one after another in the same vector, clearing it and restarting the
// rows at 0 in between. The ids used here have to agree with those the dialogs' OnInitDialog
// methods pass to their fields, as the two are tied together by nothing else.
void RegisterSPCReportTemplates() {
    using K = ECtlKind;
    std::vector<SDlgItem> items;
    int r = 0;
    items.push_back(DlgItem(9410, K::Static, "Order of the samples:", r++, 0, 4));
    const char* orders[] = {"By date", "By name", "Decimal year", "Elapsed minutes",
                            "Elapsed days"};
    // Three radios go on a row: k = 3 lands on the second row in column 0 and k = 4 beside it in
    // column 1, hence the two rows added afterwards. The ids run on from kCtlSPCSortFirst without
    // a gap because the sort field is given the whole range first to first + 4, so the order of
    // the captions decides which id each choice has.
    for (int k = 0; k < 5; ++k)
        items.push_back(
            DlgItem(static_cast<int>(kCtlSPCSortFirst) + k, K::Radio, orders[k], r + k / 3, k % 3));
    r += 2;
    const unsigned buttons[] = {kCtlSPCGraph1, kCtlSPCGraph2, kCtlSPCGraph3};
    const unsigned names[] = {kCtlSPCGraph1Name, kCtlSPCGraph2Name, kCtlSPCGraph3Name};
    const char* captions[] = {"Graph 1...", "Graph 2...", "Graph 3..."};
    // Button, name label and caption share the index g, which is also the index into the report's
    // graphs that OnEditGraph and ShowNames use. Reordering one of the arrays alone would show a
    // graph's name beside another graph's button.
    for (int g = 0; g < 3; ++g) {
        items.push_back(DlgItem(static_cast<int>(buttons[g]), K::Button, captions[g], r, 0));
        items.push_back(DlgItem(static_cast<int>(names[g]), K::Static, "", r++, 1, 3));
    }
    // CSPCControlEdit disables and hides this item after init, but it still takes a row in the
    // layout.
    items.push_back(DlgItem(kCtlSPCHidden, K::Static, "", r++, 0));
    items.push_back(DlgItem(kCtlSPCNoVariables, K::Static, kNoVariablesHint, r++, 0, 4));
    r = SpcCommonItems(items, r);
    SpcOkCancel(items, r);
    RegisterDialogTemplate({static_cast<int>(kSPCControlTemplate), 0, " - Control Chart", items});

    items.clear();
    r = 0;
    items.push_back(DlgItem(9411, K::Static, "Variable:", r, 0));
    items.push_back(DlgItem(kCtlSPCGraphVariable, K::Combo, "", r++, 1, 3));
    items.push_back(DlgItem(kCtlSPCNoVariables, K::Static, kNoVariablesHint, r++, 0, 4));
    r = SpcAxisItems(items, kCtlSPCGraphAxis, "Autoscale", r);
    const char* centers[] = {"No centre line", "Mean", "Value:"};
    // The three choices fill columns 0 to 2, leaving column 3 for the value box that belongs to
    // the last of them. That choice has the id first + 2, which is the id the dialog enables the
    // box on.
    for (int k = 0; k < 3; ++k)
        items.push_back(
            DlgItem(static_cast<int>(kCtlSPCCenterFirst) + k, K::Radio, centers[k], r, k));
    items.push_back(DlgItem(kCtlSPCCenterValue, K::Edit, "", r++, 3));
    // Each limit choice with the boxes it enables beside it: the multiple after "Sigma:", the
    // two entered limits after "Values:".
    items.push_back(DlgItem(kCtlSPCLimitFirst, K::Radio, "No limits", r++, 0));
    items.push_back(DlgItem(kCtlSPCLimitFirst + 1, K::Radio, "Sigma:", r, 0));
    items.push_back(DlgItem(kCtlSPCSigma, K::Edit, "", r++, 1));
    items.push_back(DlgItem(kCtlSPCLimitFirst + 2, K::Radio, "Values:", r, 0));
    items.push_back(DlgItem(1254, K::Static, "Upper:", r, 1));
    items.push_back(DlgItem(kCtlSPCUpper, K::Edit, "", r++, 2));
    items.push_back(DlgItem(1255, K::Static, "Lower:", r, 1));
    items.push_back(DlgItem(kCtlSPCLower, K::Edit, "", r++, 2));
    SpcOkCancel(items, r);
    RegisterDialogTemplate({static_cast<int>(kSPCControlGraphTemplate), 0, "", items});

    items.clear();
    r = 0;
    const char* axes[] = {"X axis", "Y axis 1", "Y axis 2", "Y axis 3"};
    // The same four base ids are listed again in CSPCRegressionEdit::OnInitDialog, where the axis
    // editors are attached. Both lists must change together and keep the X axis first.
    const unsigned axisIds[] = {1322, 1334, 1345, 1352};
    // Each axis takes two rows, one for its variable and one for its scale, so the hint below
    // comes on row 8. Labels use 9412 to 9415 and the combos run on from kCtlSPCAxisVariable, in
    // step with the axis index.
    for (int a = 0; a < 4; ++a) {
        items.push_back(DlgItem(9412 + a, K::Static, axes[a], r, 0));
        items.push_back(
            DlgItem(static_cast<int>(kCtlSPCAxisVariable) + a, K::Combo, "", r++, 1, 3));
        r = SpcAxisItems(items, static_cast<int>(axisIds[a]), "Autoscale", r);
    }
    items.push_back(DlgItem(kCtlSPCNoVariables, K::Static, kNoVariablesHint, r++, 0, 4));
    items.push_back(DlgItem(kCtlSPCLabelPoints, K::Check, "Label points", r++, 0, 2));
    r = SpcCommonItems(items, r);
    SpcOkCancel(items, r);
    RegisterDialogTemplate(
        {static_cast<int>(kSPCRegressionTemplate), 0, " - Regression Chart", items});
}

namespace {
// The forms' templates are registered on first use, by whichever form comes first: a graph's
// form can be opened before the chart's own.
unsigned SpcTemplate(unsigned id) {
    // This runs while the arguments of the base constructor are evaluated, so the template is
    // registered before CMessageFormDlg receives the id. One call registers all three templates,
    // so looking up one of them is enough.
    if (!FindDialogTemplate(static_cast<int>(id))) RegisterSPCReportTemplates();
    return id;
}
}  // namespace

// Turns a stored variable into an index for the combo boxes. When several entries match, the last
// one wins: matches at 2 and 5 give 5. When none matches the answer is 0, the no-variable entry,
// so a variable that has since left the list appears as not chosen.
uint32_t FindSPCListSelection(const CBaseSPCVarList& list, const CBaseSPCVariable& variable) {
    uint32_t found = 0;
    for (uint16_t i = 0; i < list.GetCount(); ++i)
        if (variable.Matches(list.GetVariable(i))) found = i;
    return found;
}

// ---- the common part ----

CSPCReportSubEdit::CSPCReportSubEdit(CMMBaseView* view, CSPCReport& report)
    : CSubEditor(view),
      m_report(report),
      m_title(report.title.ToQString()),
      m_logoFile(report.logoFile.ToQString()) {
    // Most fields below are bound straight to members of the report. Title and logo file are
    // edited in the QString copies m_title and m_logoFile instead, and Store has to carry those
    // back.
    m_destination = new CReportDestSubEditor(view, report.destination, true);
    m_destination->CreateFileNameField(false);
    AddField(new CMMCheckField(kCtlSPCPrintTable, &report.printTable));
    AddField(new CMMCheckField(kCtlSPCRecalculate, &report.recalculate));
    auto* titleOn = new CMMCheckField(kCtlSPCTitleOn, &report.titleOn);
    AddField(titleOn);
    auto* title = new CMMTextEditField(kCtlSPCTitle, &m_title, 51);
    AddField(title);
    titleOn->EnableWhenChecked(title);
    auto* logoOn = new CMMCheckField(kCtlSPCLogoOn, &report.logoOn);
    AddField(logoOn);
    auto* logo = new CMMTextEditField(kCtlSPCLogoFile, &m_logoFile, 41, 0, 0, 0x100);
    m_logoField = logo;
    AddField(logo);
    auto* browse = new CMMButtonField(kCtlSPCBrowseLogo);
    AddField(browse);
    auto* height =
        ValueField(kCtlSPCLogoHeight, &report.logoHeight, 1133, 1136, DBitmapHeight::Formatter());
    AddField(height);
    auto* width =
        ValueField(kCtlSPCLogoWidth, &report.logoWidth, 1113, 1130, DBitmapWidth::Formatter());
    AddField(width);
    // All four logo controls follow the one Logo check box. The casts give the list a single
    // element type, which the braces need because the fields are of different classes.
    for (CMMField* f : {static_cast<CMMField*>(logo), static_cast<CMMField*>(browse),
                        static_cast<CMMField*>(height), static_cast<CMMField*>(width)})
        logoOn->EnableWhenChecked(f);
    auto* choose = new CMMButtonField(kCtlSPCChooseSamples);
    AddField(choose);
    auto* save = new CMMButtonField(kCtlSPCSaveSettings);
    AddField(save);
    // The answer is 1 whether or not a file was picked, so the bool from OnBrowseLogo does not
    // reach the event code.
    browse->Subscribe(kEvClicked, this, [this](zEvent*) {
        OnBrowseLogo();
        return 1;
    });
    choose->Subscribe(kEvClicked, this, [this](zEvent*) { return OnChooseSamples(); });
    save->Subscribe(kEvClicked, this, [this](zEvent*) { return OnSaveSettings(); });
}

// Carries the two text copies back into the report. Until this runs the report still has its old
// title and logo file, so it must come after the fields are committed and before the report is
// saved or used.
void CSPCReportSubEdit::Store() {
    m_report.title = CStr::FromQString(m_title);
    m_report.logoFile = CStr::FromQString(m_logoFile);
}

int CSPCReportSubEdit::OnChooseSamples() {
    CStr title = m_report.variables ? m_report.variables->GetTitle() : CStr();
    title.Append(CStr(LoadFormat(kTextSPCChooseSamples) % m_report.GetReportName()));
    // The destination follows the samples only if the chooser was accepted and at least one sample
    // is selected. The folder is that of the first sample, even when the others lie elsewhere, and
    // the rest of the file spec is kept.
    if (m_report.samples.ChooseSamples(title) && m_report.samples.GetSampleCount() > 0 &&
        m_destination) {
        CFileSpec file = m_report.destination.GetFile();
        file.SetDirectory(m_report.samples.GetFileSpec(0).GetFolder());
        m_report.destination.SetFile(file);
        // The destination was changed behind its editor, so the editor and then each of its fields
        // are refreshed. Otherwise the old folder would stay on screen and could be committed over
        // the new one.
        m_destination->Refresh();
        for (CMMField* f : m_destination->Fields()) f->Refresh();
    }
    return 1;
}

// Saves the settings while the dialog stays open. Order matters: commit the fields, check the
// destination, copy the texts with Store, and only then call Create with the report's own file
// spec. A bad destination name ends it before Create, though the values committed so far stay in
// place.
int CSPCReportSubEdit::OnSaveSettings() {
    // What is typed but not yet taken counts as the dialog shows it.
    if (m_view)
        for (int i = 0; i < m_view->FieldCount(); ++i)
            if (m_view->FieldAt(i)->IsModified()) m_view->FieldAt(i)->Commit();
    // The name field's check runs when it is taken, edited or not.
    if (m_destination)
        for (CMMField* f : m_destination->Fields()) f->Commit();
    if (m_destination && (m_destination->NameError() != 0 || m_destination->HasError())) return 1;
    Store();
    m_report.Create(m_report.GetFileSpec());
    return 1;
}

bool CSPCReportSubEdit::OnBrowseLogo() {
    const auto& browse = GetSPCRunHost().browseLogo;
    // The host's callback gets the current path as its starting value and changes it in place.
    // Only if it answers true is the new path taken over and the field redrawn; with no callback
    // installed the button does nothing. The report itself gets the path later, through Store.
    CStr path = CStr::FromQString(m_logoFile);
    if (!browse || !browse(path)) return false;
    m_logoFile = path.ToQString();
    if (m_logoField) m_logoField->Refresh();
    return true;
}

// ---- control chart ----

CSPCControlEdit::CSPCControlEdit(QWidget* parent, CSPCControl& report)
    : CMessageFormDlg(parent, SpcTemplate(kSPCControlTemplate)), m_report(report) {}

CSPCControlEdit::~CSPCControlEdit() {
    DestroyParts();
}

// Fields are added before the base init, and the work on the controls themselves, such as names,
// hint and caption, comes after it.
bool CSPCControlEdit::OnInitDialog() {
    m_common = new CSPCReportSubEdit(this, m_report);
    AddField(new CMMRadioField(kCtlSPCSortFirst, kCtlSPCSortFirst + 4, &m_report.sortOrder));
    for (unsigned id : {kCtlSPCGraph1, kCtlSPCGraph2, kCtlSPCGraph3}) {
        auto* button = new CMMButtonField(id);
        AddField(button);
        // The id is captured by value because the loop variable is gone by the time a button is
        // clicked.
        button->Subscribe(kEvClicked, this, [this, id](zEvent*) { return OnEditGraph(id); });
    }
    const bool ok = CMessageFormDlg::OnInitDialog();
    if (m_common->Destination()) m_common->Destination()->ApplyRules();
    ShowNames();
    ShowNoVariablesHint(GetWnd(), m_report.variables.get());
    if (QWidget* hidden = FindControl(GetWnd(), kCtlSPCHidden)) {
        hidden->setEnabled(false);
        hidden->setVisible(false);
    }
    SetTitle(SpcDialogCaption(m_report.variables.get(), GetWnd()).ToQString());
    return ok;
}

// Puts the name of each graph's variable beside its button. The variable is dereferenced without a
// test, so all three graphs must hold one even when nothing is chosen; "nothing chosen" is a
// variable of type 0, not a null pointer.
void CSPCControlEdit::ShowNames() {
    const unsigned names[] = {kCtlSPCGraph1Name, kCtlSPCGraph2Name, kCtlSPCGraph3Name};
    for (size_t g = 0; g < 3; ++g) {
        CStr name;
        m_report.graphs[g].variable->GetName(name);
        if (QWidget* w = FindControl(GetWnd(), static_cast<int>(names[g])))
            SetWindowText(w, name.ToQString());
    }
}

int CSPCControlEdit::OnEditGraph(unsigned button) {
    int index = -1;
    if (button == kCtlSPCGraph1) index = 0;
    if (button == kCtlSPCGraph2) index = 1;
    if (button == kCtlSPCGraph3) index = 2;
    // An unknown button id leaves the index at -1 and opens nothing, and so does a report without
    // a variable list, since the graph dialog holds a reference to that list.
    if (index >= 0 && m_report.variables) {
        CControlGraphEdit edit(GetWnd(), m_report.graphs[static_cast<size_t>(index)],
                               *m_report.variables, index);
        edit.RunModal();
    }
    // The graph dialog changes the graph only on OK, so after a cancel this simply shows the same
    // names again.
    ShowNames();
    return 1;
}

// Keeps the dialog open by answering false until the destination name is good, at least one graph
// has a variable, and there are samples to chart. The checks run in that order and stop at the
// first failure, so the user sees one warning at a time.
bool CSPCControlEdit::OnApply() {
    if (m_common && m_common->Destination() && m_common->Destination()->NameError() != 0)
        return false;
    bool any = false;
    // Type 0 stands for no variable. One graph with another type is enough, so types 0, 3, 0 pass
    // and 0, 0, 0 are refused.
    for (const CControlGraph& g : m_report.graphs) any = any || g.variable->type != 0;
    if (!any) {
        SpcWarn(kTextSPCNoVariable, GetWnd());
        return false;
    }
    // An empty sample selection is refused only when useAllSamples is off as well; with it on, a
    // count of 0 is valid.
    if (m_report.samples.GetSampleCount() == 0 && m_report.samples.useAllSamples == 0) {
        SpcWarn(kTextSPCNoSamples, GetWnd());
        return false;
    }
    if (m_common) m_common->Store();
    return CMessageFormDlg::OnApply();
}

// Never refuses the cancel. It serves as the point where the report is told to drop the
// destination edit.
bool CSPCControlEdit::CanCancel() {
    m_report.CancelEditDestination();
    return true;
}

CControlGraphEdit::CControlGraphEdit(QWidget* parent, CControlGraph& graph,
                                     const CBaseSPCVarList& list, int index)
    : CMessageFormDlg(parent, SpcTemplate(kSPCControlGraphTemplate), false,
                      CStr(LoadFormat(kTextSPCGraphCaption) % (index + 1)).ToQString()),
      m_graph(graph),
      m_list(list),
      m_work(graph) {}

// The fields point into members such as m_work and m_selection, which are destroyed before the
// base destructor runs. DestroyParts is therefore called here, while those members still exist.
CControlGraphEdit::~CControlGraphEdit() {
    DestroyParts();
}

bool CControlGraphEdit::OnInitDialog() {
    // From here on everything is bound to m_work, the copy taken in the constructor, so m_graph
    // stays untouched until OnApply.
    m_work.axisOptions.CreateSubEditor(this, kCtlSPCGraphAxis, false);
    m_selection = FindSPCListSelection(m_list, *m_work.variable);
    auto* center = new CMMRadioField(kCtlSPCCenterFirst, kCtlSPCCenterFirst + 2, &m_work.center);
    AddField(center);
    auto* centerValue =
        ValueField(kCtlSPCCenterValue, &m_work.centerValue, 1342, 0, DGeneric::Formatter());
    AddField(centerValue);
    // The value box is usable only with the third choice, "Value:". The limits below work the same
    // way: Sigma goes with first + 1, and the upper and lower boxes both go with first + 2.
    center->EnableWhenSelected(centerValue, kCtlSPCCenterFirst + 2u);
    auto* limit = new CMMRadioField(kCtlSPCLimitFirst, kCtlSPCLimitFirst + 2, &m_work.limit);
    AddField(limit);
    auto* sigma = ValueField(kCtlSPCSigma, &m_work.sigma, 1256, 0, DNSigma::Formatter());
    AddField(sigma);
    limit->EnableWhenSelected(sigma, kCtlSPCLimitFirst + 1u);
    auto* upper = ValueField(kCtlSPCUpper, &m_work.upperLimit, 1254, 0, DGeneric::Formatter());
    auto* lower = ValueField(kCtlSPCLower, &m_work.lowerLimit, 1255, 0, DGeneric::Formatter());
    AddField(upper);
    AddField(lower);
    limit->EnableWhenSelected(upper, kCtlSPCLimitFirst + 2u);
    limit->EnableWhenSelected(lower, kCtlSPCLimitFirst + 2u);
    m_combo = new CSPCVarComboBox(kCtlSPCGraphVariable, m_list, &m_selection);
    AddField(m_combo);
    const bool ok = CMessageFormDlg::OnInitDialog();
    m_combo->Fill();
    // Subscribed after Fill, so this handler is not yet attached while the list is being filled.
    // It answers 1 only if the commit succeeded.
    m_combo->Subscribe(kEvSelChanged, this, [this](zEvent*) { return m_combo->Commit() ? 1 : 0; });
    SetTitle(SpcDialogCaption(&m_list, GetWnd()).ToQString());
    ShowNoVariablesHint(GetWnd(), &m_list);
    m_combo->Commit();
    return ok;
}

bool CControlGraphEdit::OnApply() {
    if (m_combo) m_combo->Commit();
    // m_selection is an index into m_list, and the graph gets a clone of that entry instead of the
    // list's own object. The commit above has to come first, or the index could be older than what
    // the combo shows.
    m_work.variable = m_list.GetVariable(static_cast<uint16_t>(m_selection)).Clone();
    m_graph = m_work;
    return CMessageFormDlg::OnApply();
}

// ---- regression chart ----

CSPCRegressionEdit::CSPCRegressionEdit(QWidget* parent, CSPCRegression& report)
    : CMessageFormDlg(parent, SpcTemplate(kSPCRegressionTemplate)), m_report(report) {}

CSPCRegressionEdit::~CSPCRegressionEdit() {
    DestroyParts();
}

bool CSPCRegressionEdit::OnInitDialog() {
    m_common = new CSPCReportSubEdit(this, m_report);
    // These must equal the axis ids used in RegisterSPCReportTemplates, in the same order, with
    // index 0 as the X axis.
    const unsigned axisIds[] = {1322, 1334, 1345, 1352};
    for (size_t a = 0; a < 4; ++a)
        m_report.axes[a].axisOptions.CreateSubEditor(this, axisIds[a], false);
    AddField(new CMMCheckField(kCtlSPCLabelPoints, &m_report.labelPoints));
    const CBaseSPCVarList* list = m_report.variables.get();
    if (list) {
        // Each combo keeps a pointer to its own element of m_selection, so the starting index is
        // set before the combo is created. Without a list no combos are made, which is why later
        // loops test each one for null.
        for (size_t a = 0; a < 4; ++a) {
            m_selection[a] = FindSPCListSelection(*list, *m_report.axes[a].variable);
            m_combos[a] = new CSPCVarComboBox(kCtlSPCAxisVariable + static_cast<unsigned>(a), *list,
                                              &m_selection[a]);
            AddField(m_combos[a]);
        }
    }
    const bool ok = CMessageFormDlg::OnInitDialog();
    for (CSPCVarComboBox* combo : m_combos) {
        if (!combo) continue;
        combo->Fill();
        combo->Subscribe(kEvSelChanged, this, [this](zEvent*) { return OnVariablesChanged(); });
    }
    if (m_common->Destination()) m_common->Destination()->ApplyRules();
    SetTitle(SpcDialogCaption(list, GetWnd()).ToQString());
    ShowNoVariablesHint(GetWnd(), list);
    return ok;
}

// Commits all four combos, whichever one changed, and gives each axis a clone of its selected
// entry. This writes to the report while the dialog is still open, unlike the graph dialog, which
// holds its choice back until OK. Without a list the axes are left as they are.
int CSPCRegressionEdit::OnVariablesChanged() {
    const CBaseSPCVarList* list = m_report.variables.get();
    if (!list) return 1;
    for (size_t a = 0; a < 4; ++a) {
        if (m_combos[a]) m_combos[a]->Commit();
        m_report.axes[a].variable =
            list->GetVariable(static_cast<uint16_t>(m_selection[a])).Clone();
    }
    return 1;
}

bool CSPCRegressionEdit::OnApply() {
    if (m_common && m_common->Destination() && m_common->Destination()->NameError() != 0)
        return false;
    for (CSPCVarComboBox* combo : m_combos)
        if (combo) combo->Commit();
    // Index 0 is the no-variable entry. A regression needs the X axis and at least one Y axis:
    // selections 2, 0, 5, 0 pass, while 2, 0, 0, 0 and 0, 3, 0, 0 are refused.
    if (m_selection[0] == 0 ||
        (m_selection[1] == 0 && m_selection[2] == 0 && m_selection[3] == 0)) {
        SpcWarn(kTextSPCNoVariable, GetWnd());
        return false;
    }
    if (m_report.samples.GetSampleCount() == 0 && m_report.samples.useAllSamples == 0) {
        SpcWarn(kTextSPCNoSamples, GetWnd());
        return false;
    }
    // Brings the report's axes in line with the selections just checked, before the base class
    // finishes the dialog.
    OnVariablesChanged();
    if (m_common) m_common->Store();
    return CMessageFormDlg::OnApply();
}

bool CSPCRegressionEdit::CanCancel() {
    m_report.CancelEditDestination();
    return true;
}

// Opens the dialog that fits the report's class and answers with the result of its modal run. A
// report that is neither a control chart nor a regression chart gets no dialog and the answer
// false, so a new report kind needs its own branch here.
bool EditSPCReportSettings(CSPCReport& report, QWidget* parent) {
    if (auto* control = dynamic_cast<CSPCControl*>(&report)) {
        CSPCControlEdit dlg(parent, *control);
        return dlg.RunModal();
    }
    if (auto* regression = dynamic_cast<CSPCRegression*>(&report)) {
        CSPCRegressionEdit dlg(parent, *regression);
        return dlg.RunModal();
    }
    return false;
}
