// The layouts of the service-test file's forms and what their editors share.
#include <QLabel>
#include <QListWidget>
#include <vector>

#include "desktop/core/log.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/data_container.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/sample.h"
#include "desktop/scripts/sample/scr_editor_support.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/sample/scr_sample_editors.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/scripts/steps/scr_anl_script_subedit.h"
#include "desktop/ui/container.h"
#include "platform/desktop/dialog_template.h"

namespace {

using EScrStepCtl = CScrAnlScriptSubedit::EControl;

// Fills one grid cell of a form layout; the spans are counted in columns and rows and default to a
// single cell. Fields not set here keep what SDlgItem gives them.
SDlgItem ScrFormItem(unsigned id, ECtlKind kind, const char* text, int row, int col,
                     int colSpan = 1, int rowSpan = 1) {
    SDlgItem item;
    item.id = static_cast<int>(id);
    item.kind = kind;
    item.text = text;
    item.row = row;
    item.col = col;
    item.colSpan = colSpan;
    item.rowSpan = rowSpan;
    return item;
}

// The script editor's list, its summary and its buttons from `row` on; answers the next row.
int AddScrStepItems(std::vector<SDlgItem>& items, int row) {
    // The list spans all four columns and six rows, so the row counter moves on by the same six;
    // change the span and the step together or the summary will overlap the list.
    items.push_back(ScrFormItem(EScrStepCtl::kList, ECtlKind::List, "", row, 0, 4, 6));
    row += 6;
    items.push_back(ScrFormItem(EScrStepCtl::kSummary, ECtlKind::Static, "", row++, 0, 4));
    const std::pair<unsigned, const char*> buttons[] = {
        {EScrStepCtl::kInsert, "Insert..."}, {EScrStepCtl::kEdit, "Edit..."},
        {EScrStepCtl::kDelete, "Delete"},    {EScrStepCtl::kClear, "Clear"},
        {EScrStepCtl::kCopy, "Copy"},        {EScrStepCtl::kImport, "Import..."},
        {EScrStepCtl::kUp, "Move up"},       {EScrStepCtl::kDown, "Move down"}};
    int col = 0;
    for (const auto& [id, text] : buttons) {
        // The index runs four to a row: Import, at index 5, lands on row + 1, column 1, and Move
        // up, at index 6, beside it in column 2.
        items.push_back(ScrFormItem(id, ECtlKind::Button, text, row + col / 4, col % 4));
        ++col;
    }
    // The eight buttons fill exactly two rows of four. A ninth would start a third row, and this
    // step would then have to grow as well.
    return row + 2;
}

// Lays out form 1121 from top to bottom with one running row counter: descriptions on rows 0 to 3,
// the comment on 4, the short code on 5, the skip box on 6, the count on 7 and the three buttons
// on 8.
void RegisterScrInfoForm() {
    std::vector<SDlgItem> items;
    int row = 0;
    const std::pair<unsigned, unsigned> prompts[] = {{kCtlPrompt1, kCtlDescription1},
                                                     {kCtlPrompt2, kCtlDescription2},
                                                     {kCtlPrompt3, kCtlDescription3},
                                                     {kCtlPrompt4, kCtlDescription4}};
    for (const auto& [prompt, description] : prompts) {
        items.push_back(ScrFormItem(prompt, ECtlKind::Static, "Description:", row, 0));
        // Only the field advances the row; its caption was added with the same value just before,
        // which keeps the two side by side. The caption must therefore come first.
        items.push_back(ScrFormItem(description, ECtlKind::Edit, "", row++, 1, 2));
    }
    items.push_back(ScrFormItem(9117, ECtlKind::Static, "Comment:", row, 0));
    items.push_back(ScrFormItem(kCtlComment, ECtlKind::Edit, "", row++, 1, 2));
    items.push_back(ScrFormItem(kCtlScrShortCodeCaption, ECtlKind::Static, "Short code:", row, 0));
    items.push_back(ScrFormItem(kCtlScrShortCode, ECtlKind::Edit, "", row++, 1));
    items.push_back(ScrFormItem(kCtlScrSkip, ECtlKind::Check, "Skip when scheduled", row++, 1, 2));
    items.push_back(ScrFormItem(11670, ECtlKind::Static, "Count:", row, 0));
    items.push_back(ScrFormItem(kCtlScrCount, ECtlKind::Edit, "", row++, 1));
    items.push_back(ScrFormItem(kCtlScrLog, ECtlKind::Button, "Sample log...", row, 0));
    items.push_back(ScrFormItem(kCtlScrImport, ECtlKind::Button, "Import...", row, 1));
    items.push_back(ScrFormItem(kCtlScrSaveAs, ECtlKind::Button, "Save as...", row, 2));
    RegisterDialogTemplate(
        {static_cast<int>(kScrSmpInfoTemplate), 0, "Service test information", items});
}

void RegisterScrCondForm() {
    std::vector<SDlgItem> items;
    items.push_back(ScrFormItem(11500, ECtlKind::Static, "Description:", 0, 0));
    items.push_back(ScrFormItem(kCtlScrCondDescription, ECtlKind::Edit, "", 0, 1, 3));
    items.push_back(ScrFormItem(kCtlScrImport, ECtlKind::Button, "Import...", 1, 2));
    items.push_back(ScrFormItem(kCtlScrSaveAs, ECtlKind::Button, "Save as...", 1, 3));
    // The answered row is dropped because nothing follows the steps on this form. Starting at 2,
    // the list takes rows 2 to 7, the summary 8 and the buttons 9 and 10.
    AddScrStepItems(items, 2);
    RegisterDialogTemplate({static_cast<int>(kScrCondTemplate), 0, "Test conditions", items});
}

// Lays out form 1120. Its summary report button has the same number, 1664, as the sample log
// button of form 1121; that works because this page has no log button, and adding one under that
// id would put two controls on one number.
void RegisterScrSimpleForm() {
    std::vector<SDlgItem> items;
    int row = 0;
    items.push_back(ScrFormItem(kCtlPrompt1, ECtlKind::Static, "Description:", row, 0));
    items.push_back(ScrFormItem(kCtlDescription1, ECtlKind::Edit, "", row++, 1, 3));
    items.push_back(ScrFormItem(kCtlPrompt2, ECtlKind::Static, "Description:", row, 0));
    items.push_back(ScrFormItem(kCtlDescription2, ECtlKind::Edit, "", row++, 1, 3));
    // The base form's third description is not part of this page; hidden when the view opens.
    items.push_back(ScrFormItem(kCtlPrompt3, ECtlKind::Static, "Description:", row, 0));
    items.push_back(ScrFormItem(kCtlDescription3, ECtlKind::Edit, "", row++, 1, 3));
    items.push_back(ScrFormItem(kCtlScrShortCodeCaption, ECtlKind::Static, "Short code:", row, 0));
    items.push_back(ScrFormItem(kCtlScrShortCode, ECtlKind::Edit, "", row++, 1));
    items.push_back(ScrFormItem(11501, ECtlKind::Static, "Test conditions:", row, 0));
    items.push_back(ScrFormItem(kCtlScrCondFile, ECtlKind::Combo, "", row++, 1, 3));
    // Five rows come before the steps, so they start at 5 and the answer is 14, the row of the
    // report options' caption and combo.
    row = AddScrStepItems(items, row);
    items.push_back(
        ScrFormItem(kCtlScrReportOptionsCaption, ECtlKind::Static, "Report options:", row, 0));
    items.push_back(ScrFormItem(kCtlScrReportOptions, ECtlKind::Combo, "", row++, 1, 3));
    // The list does not advance the row, since the buttons beside it in column 3 start on the same
    // one. Its height of 8 rows matches the eight buttons, here rows 15 to 22, which leaves row 23
    // for import and save-as.
    items.push_back(ScrFormItem(kCtlScrReportList, ECtlKind::CheckList, "", row, 0, 3, 8));
    const std::pair<unsigned, const char*> reportButtons[] = {
        {kCtlScrReportAddData, "Add data report"},
        {kCtlScrReportAddSummary, "Add summary report"},
        {kCtlScrReportAddLog, "Add log report"},
        {kCtlScrReportEdit, "Edit..."},
        {kCtlScrReportDelete, "Delete"},
        {kCtlScrReportDeleteAll, "Delete all"},
        {kCtlScrReportUp, "Move up"},
        {kCtlScrReportDown, "Move down"}};
    for (const auto& [id, text] : reportButtons) {
        items.push_back(ScrFormItem(id, ECtlKind::Button, text, row++, 3));
    }
    items.push_back(ScrFormItem(kCtlScrImport, ECtlKind::Button, "Import...", row, 2));
    items.push_back(ScrFormItem(kCtlScrSaveAs, ECtlKind::Button, "Save as...", row, 3));
    RegisterDialogTemplate({static_cast<int>(kScrSimpleSampleTemplate), 0, "Service test", items});
}

}  // namespace

void RegisterScrSampleTemplates() {
    // One lookup stands for all three forms, which holds because the one-page form is registered
    // last: once it is found, the other two have been registered too.
    if (FindDialogTemplate(static_cast<int>(kScrSimpleSampleTemplate))) return;
    RegisterScrInfoForm();
    RegisterScrCondForm();
    RegisterScrSimpleForm();
}

// Turns the choice into a file selection limited to one existing or new file, and answers its
// path, or an empty string when nothing was chosen. Any kind other than 1 uses the masks of
// library 0.
CStr ScrChooseOneFile(const SScrFileChoice& choice) {
    const SScrLibrary& library = GetScriptLibrary(choice.kind == 1 ? 1 : 0);
    SServiceFileSelection selection;
    selection.title = choice.title;
    selection.category = 3;
    const CStr scripts(library.GetScriptFileMask());
    const CStr conditions(library.GetConditionsFileMask());
    selection.pattern = choice.conditions ? conditions : scripts;
    // The mask not used as the main pattern becomes the extra one: a choice of conditions files
    // with both masks lists conditions first and scripts as the addition.
    if (choice.bothMasks) selection.morePatterns = {choice.conditions ? scripts : conditions};
    selection.fileTypes = choice.fileTypes;
    selection.button = choice.button;
    selection.patternIsDefaultFilter = true;
    selection.selectorKind = choice.selectorKind;
    selection.several = false;
    selection.mustExist = choice.mustExist;
    const std::vector<CStr> chosen = SelectServiceFiles(selection);
    return chosen.empty() ? CStr() : chosen.front();
}

// Folders given in the context replace the program's own entirely; they are not merged. Without a
// file subsystem the list is empty, so callers must not count on a first entry.
std::vector<QString> ScrServiceFolders(const SScrEditorContext& context) {
    if (!context.serviceFolders.empty()) return context.serviceFolders;
    CFileSubsystem* files = GetFileSubsystem();
    if (!files) return {};
    return {files->GetDirectoryInfo(3).GetBrowseLocation().ToQString()};
}

void CScrFollowedFile::Follow(const CCoordSubset& document) {
    Hub* hub = m_view.HubMember()->GetHub();
    const CCoordSubset* root = document.GetRoot();
    if (!hub || !root || m_key.IsEmpty()) return;
    // The new attachment is made before the old one is dropped, so when it fails the form still
    // hears its previous file.
    const SHubKey moved =
        hub->Attach(m_view.HubMember(), 0, root->GetFileSpec().GetFullPath(), kAccessDocument);
    // Leaving here when the key is unchanged matters: the Detach below would otherwise be given
    // the very key the form goes on using.
    if (moved.IsEmpty() || moved == m_key) return;
    hub->Detach(m_view.HubMember(), m_key);
    m_key = moved;
}

void CScrFollowedFile::ChooseAndSaveSampleAs(CScrSample& sample, CContainer* container) {
    const CStr path = ScrChooseOneFile(
        {sample.GetKind(), kMsgScrSaveSampleAs, 15, false, false, kMsgScrSaveButton, false, {}});
    if (!path.IsEmpty()) SaveSampleAs(sample, container, path.ToQString());
}

bool CScrFollowedFile::SaveSampleAs(CScrSample& sample, CContainer* container,
                                    const QString& path) {
    // A nonzero answer from Create means success. Following and refreshing happen only then, so
    // after a failure the form stays attached to the file it had.
    if (sample.Create(CFileSpec(CStr::FromQString(path))) != 0) {
        sample.Flush();
        // The document lives in the new file now, and later saves go there: the window says so,
        // and the form hears the new file's notices.
        Follow(sample);
        if (container) container->RefreshAll();
        return true;
    }
    CLogMessage().ShowWarningId(kMsgScrSaveFailed, m_view.GetWnd());
    m_view.SetModified(true);
    return false;
}

int32_t CScrFollowedFile::StateNotice(const SHubKey& key, const CBaseRequest& request) const {
    // The tag is tested before the cast below, which is only valid for a CodeRequest. The
    // empty-key test keeps a form without an attachment from matching a notice whose key is empty
    // too.
    if (m_key.IsEmpty() || key != m_key || request.m_tag != CodeRequest::kTag ||
        request.m_kind != kCodeStateChanged)
        return -1;
    // Keeping the low 16 bits limits the answer to 0 to 65535, so no state can be mistaken for the
    // -1 of a foreign notice; a value of 0x10008 gives 8.
    return static_cast<int32_t>(static_cast<const CodeRequest&>(request).m_value & 0xFFFF);
}

// Asks over the hub for the state of the file the view is attached to; the answer comes back in
// the request's own value. On false, `state` is left untouched, so the caller must check the
// result or set it beforehand.
bool ScrQuerySampleState(CMMIEditor& view, uint16_t& state) {
    Hub* hub = view.HubMember()->GetHub();
    if (!hub || view.Key().IsEmpty()) return false;
    CodeRequest question(1, kCodeQueryState);
    if (hub->Request(view.HubMember(), view.Key(), question) != kHubAccept) return false;
    state = static_cast<uint16_t>(question.m_value);
    return true;
}

// Runs the record's own Write into a memory stream and hands the resulting bytes to the caller.
std::vector<uint8_t> ScrRecordBytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}
