// The options form of the DFT reports, driven through its widgets: the pages switched off in its
// list are the pages the report draws no more, Cancel puts everything back, the smoothing choice
// enables the analyst's own value only for its entry, and the model choice lists the models of
// the program's list that fit and takes the one chosen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/isotherm/dft_report_editor.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/ui/container.h"

namespace {

// Gives each test a program-wide model list holding two models of the same kind that differ in
// gas, name and temperature, and a report in its default state. The report outlives the editors,
// which are local to the tests.
class DftEditor : public ::testing::Test {
protected:
    DftEditor() {
        reportwin::App();
        // The process id keeps test programs that run at the same time out of each other's folder.
        // Tests within one process share it and write the same two files again.
        const auto folder =
            std::filesystem::path(testing::TempDir()) / ("dfteditor-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // The shipped nitrogen model and a second one of argon, both slit DFT models.
        qvx::SSlitKernel k = qvx::MakeSlitKernel();
        Write(folder / qvx::SlitKernelFileName(), qvx::SlitKernelFile());
        // The argon model is the nitrogen header with three fields changed, stored with the
        // nitrogen kernel's numbers. It is good for being listed and chosen, not for a meaningful
        // fit.
        qvx::SDFTModelHeader argon = k.header;
        argon.gas = "Ar";
        argon.identifier = "Ar slit at 87 K";
        argon.bathTemperatureK = 87.3;
        Write(folder / "argon.DF2",
              qvx::CDFTModel::WriteBytes(argon, k.threshold, k.pressures, k.widths, k.kernel));
        // The list is shared by the process, so it is emptied before loading; otherwise models
        // left by another test would upset the count of two.
        CDFTModelList::GetInstance().Clear();
        CDFTModelList::GetInstance().Load(folder.string());
        nitrogen = k.header.identifier;
    }
    ~DftEditor() override { CDFTModelList::GetInstance().Clear(); }
    // The stream is a temporary, so the file is closed when the statement ends and is complete
    // before the list loads the folder. Binary mode keeps the bytes from being changed as line
    // ends.
    static void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Finds a control by its id and checks its type: a missing control and one of another class
    // both give null. The failure is recorded with EXPECT, since ASSERT cannot be used in a
    // function that returns a value.
    template <class W>
    static W* Get(CDFTReportEditor& e, int id) {
        auto* w = qobject_cast<W*>(e.Control(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }

    CDFTPoreSizeReportType report;
    std::string nitrogen;
};

TEST_F(DftEditor, UncheckedPagesAreNoLongerOutputsAndCancelPutsThemBack) {
    const int before = report.GetSelectedOutputCount();
    {
        CDFTReportEditor editor(nullptr, report);
        auto* pages = Get<QListWidget>(editor, CDFTReportEditor::kPages);
        ASSERT_EQ(pages->count(), 12);
        EXPECT_EQ(CStr::FromQString(pages->item(1)->text()),
                  CStr::CStrFromResource(kTxtDftIsothermTable));
        pages->item(1)->setCheckState(Qt::Unchecked);
        // The form writes into the report while it is still open, so Cancel has to restore the
        // earlier state and cannot merely drop its edits.
        EXPECT_EQ(report.subReports.GetAt(1)->selected, 0) << "at once";
        editor.reject();
    }
    EXPECT_EQ(report.subReports.GetAt(1)->selected, 1) << "Cancel puts it back";
    {
        CDFTReportEditor editor(nullptr, report);
        auto* pages = Get<QListWidget>(editor, CDFTReportEditor::kPages);
        pages->item(1)->setCheckState(Qt::Unchecked);
        pages->item(10)->setCheckState(Qt::Unchecked);
        editor.accept();
        EXPECT_TRUE(editor.IsModified());
    }
    EXPECT_EQ(report.subReports.GetAt(1)->selected, 0);
    report.showSubReports = true;
    report.errorPage = false;
    // Rows 1 and 10 were unchecked and accepted, so the count is lower by 2. The two switches
    // above are set so that the pages count and an error page does not.
    EXPECT_EQ(report.GetSelectedOutputCount(), before - 2);
    // A new form reads its check marks from the report, which shows that the accepted state is
    // stored there and not in the earlier form.
    CDFTReportEditor again(nullptr, report);
    EXPECT_EQ(Get<QListWidget>(again, CDFTReportEditor::kPages)->item(1)->checkState(),
              Qt::Unchecked)
        << "the form shows what is stored";
    again.reject();
}

TEST_F(DftEditor, OnlyPagesWithOptionsOfTheirOwnCanBeEdited) {
    CDFTReportEditor editor(nullptr, report);
    auto* pages = Get<QListWidget>(editor, CDFTReportEditor::kPages);
    auto* edit = Get<QPushButton>(editor, CDFTReportEditor::kEditPage);
    const struct {
        int row;
        bool editable;
    } cases[] = {{0, true}, {1, false}, {2, true}, {9, true}, {10, false}, {11, false}};
    for (const auto& c : cases) {
        // The button follows the selected row, so each case selects its row first. The rows go
        // back and forth between editable and not, so the button has to be switched both ways.
        pages->setCurrentRow(c.row);
        EXPECT_EQ(edit->isEnabled(), c.editable) << c.row;
    }
    editor.reject();
}

TEST_F(DftEditor, TheUserValueIsEditableOnlyWhenItIsTheChoice) {
    CDFTReportEditor editor(nullptr, report);
    auto* choice = Get<QComboBox>(editor, CDFTReportEditor::kSmoothingChoice);
    auto* user = Get<QLineEdit>(editor, CDFTReportEditor::kUserSmoothing);
    // Fifteen entries have the indices 0 to 14, and the last is the analyst's own value.
    ASSERT_EQ(choice->count(), 15);
    EXPECT_TRUE(choice->itemText(14).endsWith(QStringLiteral(" (user)")));
    EXPECT_FALSE(user->isEnabled());
    editor.OnValueChosen(14);
    EXPECT_TRUE(user->isEnabled());
    user->setText(QStringLiteral("0.75"));
    // Setting the text in code does not count as finished editing, so the handler is called
    // directly. It stores the value and rewrites the entry in the list with five decimals, 0.75
    // becoming 0.75000.
    editor.OnUserValueChanged();
    EXPECT_DOUBLE_EQ(report.regularization.GetSelectedValue(), 0.75);
    EXPECT_TRUE(choice->itemText(14).startsWith(QStringLiteral("0.75000")));
    user->setText(QStringLiteral("12"));
    editor.OnUserValueChanged();
    // The refused 12 leaves the last accepted value in place; it is neither stored nor cut down to
    // 10.
    EXPECT_DOUBLE_EQ(report.regularization.values[14], 0.75) << "outside 0 to 10: refused";
    editor.OnValueChosen(5);
    EXPECT_FALSE(user->isEnabled());
    EXPECT_DOUBLE_EQ(report.regularization.GetSelectedValue(), 0.001);
    editor.accept();
}

TEST_F(DftEditor, TheModelChoiceListsTheModelsOfItsKindAndTakesTheOneChosen) {
    CDFTReportEditor editor(nullptr, report);
    auto* model = Get<QComboBox>(editor, CDFTReportEditor::kModelChoice);
    ASSERT_EQ(model->count(), 2) << "both slit DFT models";
    model->setCurrentIndex(model->findText(QStringLiteral("Ar slit at 87 K")));
    // `activated` is sent by hand because Qt does not send it for an index set in code. The form
    // then copies the identifier and the gas of the chosen model into the report.
    emit model->activated(model->currentIndex());
    EXPECT_EQ(report.modelSpec.identifier, "Ar slit at 87 K");
    EXPECT_EQ(report.modelSpec.gas, "Ar");
    // Cylinder pores: no model of that kind, so the list says so and the choice is cleared.
    auto* geometry = Get<QComboBox>(editor, CDFTReportEditor::kGeometryChoice);
    geometry->setCurrentIndex(1);
    emit geometry->activated(1);
    // The one entry left is the message that no model fits, not a model, so a count of 1 does not
    // mean that there is something to choose.
    EXPECT_EQ(model->count(), 1);
    EXPECT_EQ(CStr::FromQString(model->itemText(0)), CStr::CStrFromResource(3352));
    EXPECT_TRUE(report.modelSpec.identifier.empty());
    editor.reject();
    EXPECT_EQ(report.modelSpec.geometry, 0) << "Cancel";
}

// A reference sample on disk, described for user prompt 1, and the program's hub that opens it.
class DftSecondSample : public DftEditor {
protected:
    // The former hub is remembered in the initializer list, before the body installs this
    // fixture's manager; in the reverse order the destructor would put back a manager about to be
    // destroyed.
    DftSecondSample() : manager(CStr(u"6573")), previousHub(UiHub()) {
        RegisterSampleParts();
        SetUiHub(&manager);
        folder =
            std::filesystem::path(testing::TempDir()) / ("dftsecond-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "reference.SMP").string();
        // Both tests of this fixture run under the same process id and so use the same path; a
        // file left by the one before is removed so that the sample is created anew.
        std::filesystem::remove(path);
        // The sample is local to the constructor, so it is closed and its exclusive access given
        // up before a form opens the file.
        CGasAdsSample sample(&manager, CFileSpec(CStr::FromUtf8(path)), kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        auto* info =
            dynamic_cast<CSampleInformationBase*>(sample.GetPart(kSubsetSampleInformation));
        EXPECT_NE(info, nullptr);
        // EXPECT does not stop the constructor, so the pointer is tested before it is used.
        if (info) info->SetDescription(1, CStr(u"Nonporous reference silica"));
        EXPECT_NE(sample.Create(CFileSpec()), 0);
    }
    // The body runs before the members are destroyed, so the program stops using the manager while
    // it still exists. The opener is cleared because a test may have installed one that refers to
    // its own local variables.
    ~DftSecondSample() override {
        SetUiHub(previousHub);
        SetSampleWindowOpener(nullptr);
    }
    const reportwin::SRegisteredParts registered;
    CFileManager manager;
    Hub* previousHub;
    std::filesystem::path folder;
    std::string path;
    CDFTDualModelReportType dual;
};

TEST_F(DftSecondSample, ChoosingAndClearingTheSecondSampleFollowsWhatWasLoaded) {
    CDFTReportEditor ed(nullptr, dual);
    auto* description = Get<QLabel>(ed, CDFTReportEditor::kSecondDescription);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(CStr::FromQString(description->text()), CStr::CStrFromResource(7389));
    // These four controls make sense only with a loaded reference, so they are checked as a group:
    // disabled at first, enabled after loading and disabled again after clearing. Browse stays
    // enabled, as it is the way to load one.
    const int second[] = {CDFTReportEditor::kSecondClear, CDFTReportEditor::kSecondOpen,
                          CDFTReportEditor::kSecondModel, CDFTReportEditor::kSecondModelLabel};
    for (int id : second) EXPECT_FALSE(ed.Control(id)->isEnabled()) << id;
    EXPECT_TRUE(ed.Control(CDFTReportEditor::kSecondBrowse)->isEnabled());

    // The chooser is replaced by one that returns the prepared path, so no file dialog opens and
    // waits for a user.
    ed.SetFileChooser([this](QWidget*) { return path; });
    Get<QPushButton>(ed, CDFTReportEditor::kSecondBrowse)->click();
    ASSERT_TRUE(ed.HasSecondSample());
    EXPECT_EQ(description->text(), QStringLiteral("Nonporous reference silica"))
        << "the sample's own description, not its file name";
    for (int id : second) EXPECT_TRUE(ed.Control(id)->isEnabled()) << id;
    EXPECT_EQ(dual.dualSamplePath.ToUtf8(), path);

    // Results computed with the old reference are thrown away on a change.
    dual.calcs.push_back(std::make_shared<qvx::CDFTCalc>(qvx::SDFTInput()));
    // Empty results are enough here, since the test asks just whether they are still there after
    // the change.
    dual.smoothingCalcs.push_back(std::make_shared<qvx::CDFTCalc>(qvx::SDFTInput()));
    Get<QPushButton>(ed, CDFTReportEditor::kSecondClear)->click();
    EXPECT_FALSE(ed.HasSecondSample());
    EXPECT_TRUE(dual.dualSamplePath.IsEmpty());
    EXPECT_TRUE(dual.calcs.empty());
    EXPECT_TRUE(dual.smoothingCalcs.empty());
    EXPECT_EQ(CStr::FromQString(description->text()), CStr::CStrFromResource(7389));
    for (int id : second) EXPECT_FALSE(ed.Control(id)->isEnabled()) << id;

    // A path whose file is gone loads nothing.
    ed.SetSecondSample((folder / "gone.SMP").string());
    // The path is not enough: the state follows what was really loaded, so a missing file leaves
    // the form as if no reference had been chosen.
    EXPECT_FALSE(ed.HasSecondSample());
    EXPECT_FALSE(ed.Control(CDFTReportEditor::kSecondModel)->isEnabled());
    ed.reject();
}

TEST_F(DftSecondSample, OpenShowsTheSecondSampleInTheMainWindowOnlyWhenItExists) {
    std::vector<QString> opened;
    // The opener just records the path and reports success, so the test sees what would be opened
    // without a main window.
    SetSampleWindowOpener([&opened](const QString& p) {
        opened.push_back(p);
        return true;
    });
    dual.dualSamplePath = CStr::FromUtf8(path);
    CDFTReportEditor ed(nullptr, dual);
    ASSERT_TRUE(ed.HasSecondSample()) << "the stored reference is loaded when the form opens";
    EXPECT_FALSE(ed.IsModified()) << "loading the stored reference is no change";
    Get<QPushButton>(ed, CDFTReportEditor::kSecondOpen)->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QString::fromStdString(path));

    std::filesystem::remove(path);
    // The form has already loaded the reference, yet opening looks for the file again, so one
    // removed in the meantime is noticed and the opener is not called.
    EXPECT_FALSE(ed.OnOpenSecondSample()) << "a file no longer there opens nothing";
    EXPECT_EQ(opened.size(), 1u);
    ed.reject();
}

TEST_F(DftEditor, PressuresEditTheReportsOwnRangeAndAnAcceptedChangeDropsTheResults) {
    CPressureRange* edited = nullptr;
    bool accept = false;
    RegisterPressuresDialog([&](const SPressuresDialogRequest& r) {
        edited = &r.range;
        r.range.SetLow(0.01);
        return accept;
    });
    report.calcs.push_back(std::make_shared<qvx::CDFTCalc>(qvx::SDFTInput()));
    CDFTReportEditor ed(nullptr, report);
    auto* pressures = Get<QPushButton>(ed, CDFTReportEditor::kPressures);
    ASSERT_NE(pressures, nullptr);
    pressures->click();
    // Addresses are compared: the dialog works on the report's own range, not on a copy.
    EXPECT_EQ(edited, &report.pressureRange);
    EXPECT_FALSE(ed.IsModified()) << "Cancel in the pressures dialog changes nothing";
    EXPECT_EQ(report.calcs.size(), 1u);
    accept = true;
    pressures->click();
    EXPECT_TRUE(ed.IsModified());
    EXPECT_TRUE(report.calcs.empty());
    // The registered function refers to local variables of this test, so it must be removed before
    // they go out of scope.
    RegisterPressuresDialog(nullptr);
    ed.reject();
}

TEST(DftModelChoice, TheSamplesGasAndTemperatureFilterTheList) {
    reportwin::App();
    const auto folder =
        std::filesystem::path(testing::TempDir()) / ("dftfilter-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    qvx::SSlitKernel k = qvx::MakeSlitKernel();
    struct SModel {
        const char* name;
        const char* gas;
        double t;
    } models[] = {{"n2 at 75.5", "n2", 75.5}, {"N2 at 79", "N2", 79.0}, {"Ar at 77", "Ar", 77.0}};
    for (const SModel& m : models) {
        // The three models share one kernel and differ in name, gas and temperature, the fields
        // this test's filter and list depend on.
        qvx::SDFTModelHeader h = k.header;
        h.identifier = m.name;
        h.gas = m.gas;
        h.bathTemperatureK = m.t;
        const std::vector<uint8_t> bytes =
            qvx::CDFTModel::WriteBytes(h, k.threshold, k.pressures, k.widths, k.kernel);
        std::ofstream(folder / (std::string(m.name) + ".DF2"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    CDFTModelList::GetInstance().Clear();
    CDFTModelList::GetInstance().Load(folder.string());
    CDFTModelSpec identity;
    QComboBox geometry, model;
    CDFTModelSpecEdit edit(identity, nullptr, &geometry, &model, false);
    // Before a gas and temperature are given nothing is filtered out, so all three models are
    // offered.
    EXPECT_EQ(model.count(), 3);
    // 77 K: 75.5 is within 2 K, 79 exactly 2 K away is not; the gas is compared without case.
    edit.SetGasAndTemperature(1, 77.0, "N2");
    // The argon model matches the 77 K exactly and is still dropped, so both conditions must hold.
    // The one left differs by 1.5 K.
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.itemText(0), QStringLiteral("n2 at 75.5"));
    // Only ".DF3" models: none of these.
    QComboBox g2, m2;
    CDFTModelSpecEdit only3(identity, nullptr, &g2, &m2, true);
    EXPECT_EQ(CStr::FromQString(m2.itemText(0)), CStr::CStrFromResource(3352));
    CDFTModelList::GetInstance().Clear();
}

}  // namespace

// The option form of a result graph, opened from the options form's page list: a volume graph
// offers the imported distributions as its second curve and takes them; an area graph does not
// offer them, and Cancel leaves the graph as it was.
TEST_F(DftEditor, AResultGraphsFormSetsItsSecondCurveToTheImportedDistributions) {
    const struct {
        int row;
        bool offersImported;
        bool accept;
    } cases[] = {{6, true, true}, {2, false, false}};
    for (const auto& c : cases) {
        auto* graph = dynamic_cast<CDFTResultGraph*>(report.GetSubReport(c.row));
        ASSERT_NE(graph, nullptr) << c.row;
        // The graph starts without a second curve, so whatever is found afterwards was set by its
        // form.
        graph->secondCurve = CDFTResultGraph::kNone;
        CDFTReportEditor editor(nullptr, report);
        Get<QListWidget>(editor, CDFTReportEditor::kPages)->setCurrentRow(c.row);
        bool offered = false;
        QString title;
        // The click below opens a modal dialog and does not return until it is closed, so the work
        // inside it is queued first and runs from the dialog's own event loop. The variables it
        // captures outlive it for the same reason.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            title = dialog->windowTitle();
            auto* second = dialog->findChild<QComboBox*>(QStringLiteral("secondCurve"));
            auto* box = dialog->findChild<QDialogButtonBox*>();
            // A dialog without the expected parts is closed here; left open, it would block the
            // test for good.
            if (!second || !box) {
                dialog->reject();
                return;
            }
            // `findData` gives -1 when the entry is absent, so 0 or more means that it is offered.
            const int imported = second->findData(CDFTResultGraph::kImported);
            offered = imported >= 0;
            if (offered) second->setCurrentIndex(imported);
            box->button(c.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        Get<QPushButton>(editor, CDFTReportEditor::kEditPage)->click();
        EXPECT_EQ(offered, c.offersImported) << c.row;
        EXPECT_EQ(title, graph->GetTitle().ToQString()) << "the form is titled after its page";
        EXPECT_EQ(graph->secondCurve,
                  c.accept ? CDFTResultGraph::kImported : CDFTResultGraph::kNone)
            << c.row;
        EXPECT_EQ(editor.IsModified(), c.accept) << c.row;
        editor.reject();
    }
}

// The result graph's form fixes its axis ranges: typed in the analyst's length unit (nm here),
// kept in angstrom as the graph's widths are; a minimum not below the maximum is marked and OK
// refused until it is mended.
TEST_F(DftEditor, AResultGraphsFormFixesItsAxisRangesInTheAnalystsUnit) {
    CBaseUnits& units = CBaseUnits::Instance();
    // Puts the length unit back even when a failed ASSERT leaves the test early, as the unit is
    // shared by the whole process.
    struct SRestore {
        int16_t length;
        ~SRestore() { CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length); }
    } restore{units.GetSelectedUnit(SmallLength_T::Instance())};
    units.SetUnit(SmallLength_T::Instance(), 0);  // nm
    auto* graph = dynamic_cast<CDFTResultGraph*>(report.GetSubReport(6));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetGraphType(), CDFTResultGraph::kCumVolume);
    CDFTReportEditor editor(nullptr, report);
    Get<QListWidget>(editor, CDFTReportEditor::kPages)->setCurrentRow(6);
    bool refused = false, ran = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        ran = true;
        // The form's controls are found by object names made of "ctl" and their number: 110, 112
        // and 113 are the x axis's automatic switch, minimum and maximum, and 120, 122 and 123
        // those of the y axis.
        auto field = [dialog](int id) {
            return dialog->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id));
        };
        auto* xAuto = qobject_cast<QCheckBox*>(field(110));
        auto* yAuto = qobject_cast<QCheckBox*>(field(120));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        if (!xAuto || !yAuto || !box) {
            dialog->reject();
            return;
        }
        EXPECT_FALSE(field(112)->isEnabled()) << "an automatic axis takes no limits";
        xAuto->setChecked(false);
        EXPECT_TRUE(field(112)->isEnabled());
        qobject_cast<QLineEdit*>(field(112))->setText(QStringLiteral("2"));
        qobject_cast<QLineEdit*>(field(113))->setText(QStringLiteral("50"));
        yAuto->setChecked(false);
        qobject_cast<QLineEdit*>(field(122))->setText(QStringLiteral("0.5"));
        qobject_cast<QLineEdit*>(field(123))->setText(QStringLiteral("0.1"));
        box->button(QDialogButtonBox::Ok)->click();
        // Read between the two clicks on OK, while the dialog's loop is still running: a refused
        // OK leaves it visible and without the accepted result. With the minimum changed to 0,
        // below 0.1, the second click closes it.
        refused = dialog->isVisible() && dialog->result() != QDialog::Accepted;
        qobject_cast<QLineEdit*>(field(122))->setText(QStringLiteral("0"));
        box->button(QDialogButtonBox::Ok)->click();
    });
    Get<QPushButton>(editor, CDFTReportEditor::kEditPage)->click();
    // The checks inside the queued function are skipped when no dialog appears, so this flag makes
    // sure that they really ran.
    ASSERT_TRUE(ran) << "the graph's form opened";
    EXPECT_TRUE(refused) << "a y minimum above the maximum";
    EXPECT_EQ(graph->xAxis.automatic, 0);
    EXPECT_NEAR(graph->xAxis.minimum, 20, 1e-9) << "2 nm is 20 angstrom";
    EXPECT_NEAR(graph->xAxis.maximum, 500, 1e-9);
    EXPECT_EQ(graph->yAxis.automatic, 0);
    EXPECT_NEAR(graph->yAxis.minimum, 0, 1e-12);
    // The y axis shows a volume, so the length unit does not touch it: 0.1 is kept as typed, while
    // the x limits are multiplied by 10.
    EXPECT_NEAR(graph->yAxis.maximum, 0.1, 1e-12);
    EXPECT_TRUE(editor.IsModified());
    editor.reject();
}
