#include "desktop/python/editors/udr_file_form.h"

#include <QtWidgets/QLabel>

#include "desktop/core/app_paths.h"
#include "desktop/python/editors/udr_controls_dialog.h"
#include "desktop/python/editors/udr_report_source.h"
#include "desktop/python/udr_file.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/editor.h"
#include "platform/desktop/dialog_template.h"

namespace {

void RegisterUDRFileFormTemplate() {
    if (FindDialogTemplate(static_cast<int>(kUDRFileFormTemplate))) return;
    RegisterDialogTemplate(
        {static_cast<int>(kUDRFileFormTemplate),
         0,
         "User Reports",
         {DlgItem(kCtlUDRFilePath, ECtlKind::Static, "", 0, 0, 2),
          DlgItem(kCtlUDRFileOptions, ECtlKind::Button, "Reports and Scripts...", 1, 0),
          DlgItem(kCtlUDRFileControls, ECtlKind::Button, "Report Settings...", 1, 1)}});
}

class CUDRFileForm : public CMMIEditor {
public:
    CUDRFileForm(CContainer* container, CUDRFile& file)
        : CMMIEditor(kUDRFileFormTemplate, container, &file, nullptr,
                     file.GetFileSpec().GetFullPath().ToQString()),
          m_file(file) {
        AddField(new CMMStaticField(kCtlUDRFilePath));
        auto* options = new CMMButtonField(kCtlUDRFileOptions);
        auto* controls = new CMMButtonField(kCtlUDRFileControls);
        AddField(options);
        AddField(controls);
        options->Subscribe(kEvClicked, this, [this](zEvent*) {
            if (CContainer* c = GetContainer()) m_file.Type().OpenOptionsEditor(*c);
            return 0;
        });
        controls->Subscribe(kEvClicked, this, [this](zEvent*) {
            // The settings are known once the first report's script ran: its last run's controls.
            EditUDRControls(GetWnd(), m_file.Type(), 0);
            return 0;
        });
        FinishConstruction();
        if (QWidget* wnd = GetWnd())
            if (auto* path = wnd->findChild<QLabel*>(QStringLiteral("ctl%1").arg(kCtlUDRFilePath)))
                path->setText(file.GetFileSpec().GetFullPath().ToQString());
    }
    ~CUDRFileForm() override { DestroyParts(); }

private:
    CUDRFile& m_file;
};

class CUDRFileRecord : public CCoordSubsetRecord {
public:
    explicit CUDRFileRecord(CUDRFile& file)
        : CCoordSubsetRecord(file, [](CCoordSubset& doc, CContainer* c) {
              new CUDRFileForm(c, static_cast<CUDRFile&>(doc));
              return true;
          }) {}
    bool IsUserReportType() const override { return true; }
};

}  // namespace

std::unique_ptr<IContainerRecord> MakeUDRFileForms(CCoordSubset& record) {
    auto* file = dynamic_cast<CUDRFile*>(&record);
    if (!file) return nullptr;
    RegisterUDRFileFormTemplate();
    return std::make_unique<CUDRFileRecord>(*file);
}

bool ShowUDRFileReports(CCoordSubset& record, IReportFrameOwner* owner) {
    auto* file = dynamic_cast<CUDRFile*>(&record);
    if (!file) return false;
    // A user report file holds no sample: its scripts run without data sets.
    GADList none;
    CUDRReportSource source(file->Type(), none, file->GetFileSpec(), GetProgramFolder());
    return ShowUserReports(source, owner);
}
