/*
 * Gives a user report file its window and runs its reports. MakeUDRFileForms returns a container
 * record whose callback builds the form over the file, and the form's buttons edit the report type
 * and the sample path kept in that file. ShowUDRFileReports reads the path back from the file when
 * the reports are run, so form and run share no state but the CUDRFile. Both entry points cast the
 * record they get and turn away one of another class.
 */
#include "desktop/python/editors/udr_file_form.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QtWidgets/QLabel>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/python/editors/udr_controls_dialog.h"
#include "desktop/python/editors/udr_report_source.h"
#include "desktop/python/udr_file.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/editor.h"
#include "platform/desktop/dialog_template.h"

namespace {

// A sample named for the reports that cannot be read.
constexpr unsigned kMsgUDRFileSampleUnreadable = 3079;

// Runs for each file that gets its forms, so the lookup comes first and keeps the template from
// being registered twice. Both static texts start empty; the form's constructor fills them.
void RegisterUDRFileFormTemplate() {
    if (FindDialogTemplate(static_cast<int>(kUDRFileFormTemplate))) return;
    RegisterDialogTemplate(
        {static_cast<int>(kUDRFileFormTemplate),
         0,
         "User Reports",
         {DlgItem(kCtlUDRFilePath, ECtlKind::Static, "", 0, 0, 2),
          DlgItem(kCtlUDRFileOptions, ECtlKind::Button, "Reports and Scripts...", 1, 0),
          DlgItem(kCtlUDRFileControls, ECtlKind::Button, "Report Settings...", 1, 1),
          DlgItem(kCtlUDRFileSample, ECtlKind::Button, "Sample...", 2, 0),
          DlgItem(kCtlUDRFileSampleName, ECtlKind::Static, "", 2, 1)}});
}

class CUDRFileForm : public CMMIEditor {
public:
    // The form keeps a reference to the file, which therefore has to outlive it.
    CUDRFileForm(CContainer* container, CUDRFile& file)
        : CMMIEditor(kUDRFileFormTemplate, container, &file, nullptr,
                     file.GetFileSpec().GetFullPath().ToQString()),
          m_file(file) {
        AddField(new CMMStaticField(kCtlUDRFilePath));
        auto* options = new CMMButtonField(kCtlUDRFileOptions);
        auto* controls = new CMMButtonField(kCtlUDRFileControls);
        AddField(options);
        AddField(controls);
        // The container is looked up at the click, not at construction; without one the click does
        // nothing.
        options->Subscribe(kEvClicked, this, [this](zEvent*) {
            if (CContainer* c = GetContainer()) m_file.Type().OpenOptionsEditor(*c);
            return 0;
        });
        controls->Subscribe(kEvClicked, this, [this](zEvent*) {
            // The settings are known once the first report's script ran: its last run's controls.
            EditUDRControls(GetWnd(), m_file.Type(), 0);
            return 0;
        });
        auto* sample = new CMMButtonField(kCtlUDRFileSample);
        AddField(sample);
        AddField(new CMMStaticField(kCtlUDRFileSampleName));
        sample->Subscribe(kEvClicked, this, [this](zEvent*) {
            ChooseSample();
            return 0;
        });
        // Every field is added before this call, and the labels are searched for only after it.
        FinishConstruction();
        // Labels are found by object name, built from the control's number: the path's control is
        // 1, so its label is "ctl1". If the window or the label is missing, the text is simply not
        // set.
        if (QWidget* wnd = GetWnd())
            if (auto* path = wnd->findChild<QLabel*>(QStringLiteral("ctl%1").arg(kCtlUDRFilePath)))
                path->setText(file.GetFileSpec().GetFullPath().ToQString());
        ShowSample();
    }
    // The parts go here, while this class's members still exist; by the time the base destructor
    // runs, they are gone.
    ~CUDRFileForm() override { DestroyParts(); }

private:
    // The sample's data go to the scripts as a sample's report gives them its own; without one
    // the scripts run without data.
    void ChooseSample() {
        QFileDialog dialog(GetWnd(), QStringLiteral("Sample for the Reports"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Samples (*.SMP *.smp)"));
        // The dialog opens where the present sample lies, or in the report file's own folder when
        // none is named: "/data/a.smp" opens "/data".
        const QString chosen = m_file.GetSampleFile().ToQString();
        dialog.setDirectory(chosen.isEmpty() ? m_file.GetFileSpec().GetFolder().ToQString()
                                             : QFileInfo(chosen).absolutePath());
        // Cancelling leaves the stored sample and its label as they were.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        // Only the path is stored. The sample itself is opened when ShowUDRFileReports runs, so an
        // unreadable choice is reported there and not here.
        m_file.SetSampleFile(CStr::FromQString(dialog.selectedFiles().first()));
        ShowSample();
    }
    void ShowSample() {
        QWidget* wnd = GetWnd();
        auto* name =
            wnd ? wnd->findChild<QLabel*>(QStringLiteral("ctl%1").arg(kCtlUDRFileSampleName))
                : nullptr;
        if (name) name->setText(UDRFileSampleText(m_file.GetSampleFile()));
    }

    CUDRFile& m_file;
};

class CUDRFileRecord : public CCoordSubsetRecord {
public:
    // The callback's static_cast is unchecked: it relies on the base handing back the same
    // CUDRFile that is passed to it here.
    explicit CUDRFileRecord(CUDRFile& file)
        : CCoordSubsetRecord(file, [](CCoordSubset& doc, CContainer* c) {
              new CUDRFileForm(c, static_cast<CUDRFile&>(doc));
              return true;
          }) {}
    bool IsUserReportType() const override { return true; }
};

}  // namespace

// The template is registered before the record is made, because the form's constructor names it by
// number.
std::unique_ptr<IContainerRecord> MakeUDRFileForms(CCoordSubset& record) {
    auto* file = dynamic_cast<CUDRFile*>(&record);
    if (!file) return nullptr;
    RegisterUDRFileFormTemplate();
    return std::make_unique<CUDRFileRecord>(*file);
}

bool ShowUDRFileReports(CCoordSubset& record, IReportFrameOwner* owner) {
    auto* file = dynamic_cast<CUDRFile*>(&record);
    if (!file) return false;
    // A user report file holds no sample of its own: the scripts are given the data of the sample
    // its window names, as a sample's report gives them its own; without one they run without.
    GADList sets;
    // Declared outside the block because the data set is built on a raw pointer to the sample,
    // which must stay open until ShowUserReports has returned.
    std::unique_ptr<CGasAdsSample> sample;
    if (!file->GetSampleFile().IsEmpty()) {
        sample = std::make_unique<CGasAdsSample>(file->GetHub(), CFileSpec(file->GetSampleFile()),
                                                 kAccessSharedRead);
        // A sample that opens but is damaged counts as unreadable too. In either case the user is
        // warned and no script runs; the reports do not fall back to running without data.
        if (sample->IsOpen() && !sample->IsSampleDamaged()) {
            auto* options =
                dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions));
            // The options pointer is null when the sample's part is not of that class, and is
            // handed on as it is.
            auto set = std::make_unique<GAD>(sample.get(), options);
            set->Fill();
            sets.InsertAt(0, std::move(set));
        } else {
            CLogMessage().ShowWarning(
                CStr(LoadFormat(kMsgUDRFileSampleUnreadable) % file->GetSampleFile().ToWide()));
            return false;
        }
    }
    // With no sample named, the list is still empty here. The source holds references to the type
    // and to this local list, so it must not be used after this function returns.
    CUDRReportSource source(file->Type(), sets, file->GetFileSpec(), GetProgramFolder());
    return ShowUserReports(source, owner);
}

QString UDRFileSampleText(const CStr& path) {
    return path.IsEmpty() ? QStringLiteral("No sample: the reports' scripts run without data.")
                          : path.ToQString();
}
