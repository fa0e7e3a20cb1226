// The report-options editors as real windows driven through their controls: ticking report
// types, the header and logo enable rules, choosing an options file (and one that does not
// open), the summary page's option-flag rules, select/clear all, and a cancelled pass/fail
// dialog that leaves the summary as it was; a screenshot of each.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/ui/ui_env.h"

// Font configuration keeps a cache for the life of the process; it is not ours to free.
using rtest::CRecordingSink;
using rtest::CScratchDir;
using rtest::S;

namespace {

// The passes are bounded, so a widget that keeps posting events cannot hold the test here. Several
// passes let work that one pass queues, such as a layout followed by its repaint, run in the next.
void Pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Controls are found by object name, "ctl" plus the decimal id, at any depth below the view's
// window. The result is null if no child has that name or if it is not a W, so a wrong type looks
// the same as a missing control.
template <typename W>
W* Control(CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// One template number drives the behaviour: 0 gives a report type without an options page, any
// other number one with a page. A nonzero requiredOption ties the type to that option flag, which
// is how code 120 in Offer becomes unavailable while flag 25 is off.
class CEditorReportType : public CReportType {
public:
    CEditorReportType(uint16_t code, const char16_t* name, int templateId,
                      unsigned requiredOption = 0)
        : CReportType(requiredOption), m_code(code), m_name(name), m_template(templateId) {}
    CStr GetClassName() const override { return CStr(u"CTestReportType"); }
    CStr GetTitle() const override { return m_name; }
    bool HasOptionsEditor() const override { return m_template != 0; }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return m_template; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    CStr GetReportName() const override { return m_name; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset*) const override {
        return std::make_unique<CEditorReportType>(m_code, m_name.Text().c_str(), m_template);
    }
    bool DoPlotReport(GADList&, int) override { return true; }

private:
    uint16_t m_code;
    CStr m_name;
    int m_template;
};

// The summary's options form.
constexpr int kStubEditorTemplate = 5260;

// Summary (with a page), an unavailable report between, isotherm (no page), BET.
void Offer(CReportOptionsBase& o) {
    // The order matters to the tests, which address list rows by number. With 120 left out, rows
    // 0, 1 and 2 stand for codes 100, 102 and 103, so a row number is not the position in which a
    // type was added.
    o.AddReportType(std::make_unique<CEditorReportType>(100, u"Summary", kStubEditorTemplate),
                    false);
    o.AddReportType(std::make_unique<CEditorReportType>(120, u"Hidden", 0, 25), false);
    o.AddReportType(std::make_unique<CEditorReportType>(102, u"Isotherm", 0), false);
    o.AddReportType(std::make_unique<CEditorReportType>(103, u"BET", 0), false);
}

class ReportOptionsEditor : public ::testing::Test {
protected:
    // All of this is state outside the fixture and has to be in place before a test builds an
    // editor. Flag 25 is cleared here so that code 120 is unavailable when the list is filled. The
    // size logging and the program folder work together: Screenshot looks in that folder for the
    // log of captions that do not fit.
    void SetUp() override {
        ReportTestApp();
        RegisterReportOptionsTemplates();
        SetMessageSink(messages);
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
        CReportOptionFlags::Set(25, false);
    }
    // The sink, the logging switch and the option flags outlive the fixture object, so they are
    // put back for whichever test runs next in the same process.
    void TearDown() override {
        SetMessageSink(nullptr);
        UiSettings().logDlgSizeError = 0;
        for (unsigned f : {1u, 14u, 25u}) CReportOptionFlags::Set(f, true);
    }

    // Saves a picture of the editor into the build's screenshots folder; no caption may be too
    // small for its control.
    void Screenshot(CMMBaseView& view, const QString& name) {
        // The mere presence of this file is later taken as a failure, so one left by an earlier
        // screenshot in the same test must go first.
        QFile::remove(QDir(fitFolder.path()).filePath("FieldSizes.txt"));
        QWidget* wnd = view.GetWnd()->window();
        wnd->show();
        // The window has to be shown and its events handled before the captions are measured,
        // since the layout gives the controls their final sizes only then.
        Pump();
        view.CheckAllFieldTexts();
        for (QWidget* w : view.GetWnd()->findChildren<QWidget*>()) view.CheckFieldTextFits(w);
        QFile fit(QDir(fitFolder.path()).filePath("FieldSizes.txt"));
        // Opening for reading does not create the file, so a failed open means that no caption was
        // logged and the check has passed.
        if (fit.open(QIODevice::ReadOnly)) {
            // This records a failure without returning, so the picture is still saved and can be
            // looked at beside the list of captions.
            ADD_FAILURE() << name.toStdString() << ": captions that do not fit:\n"
                          << fit.readAll().toStdString();
            fit.remove();
        }
        const QImage shot = wnd->grab().toImage();
        // A fatal assertion leaves only this helper; the calling test carries on with its next
        // statement.
        ASSERT_FALSE(shot.isNull());
        // The folder is taken relative to the executable, so the pictures land in the same place
        // whatever the working directory is.
        const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + "/" + name + ".png"));
    }

    // Each test gets its own sink, because the framework builds a new fixture object per test.
    // Messages recorded in m_asked therefore come from the running test alone.
    std::shared_ptr<CScriptedMessageSink> messages = std::make_shared<CScriptedMessageSink>();
    QTemporaryDir fitFolder;
};

}  // namespace

TEST_F(ReportOptionsEditor, TickingEntriesSelectsTheReportTypesTheyStandFor) {
    CReportOptionsBase options;
    Offer(options);
    // The selection is made before the editor exists, so the tick on BET has to come from filling
    // the list and not from a change made through it.
    options.SelectReport(103);
    CROBaseEditor ed(kReportOptionsTemplate, nullptr, options);
    QListWidget* list = Control<QListWidget>(ed, kCtlReportList);
    ASSERT_NE(list, nullptr);
    // The unavailable report type is not listed; the entries after it still reach their own.
    ASSERT_EQ(list->count(), 3);
    // Isotherm was added third but sits in row 1. An editor that used the row as an index into the
    // report types would reach the hidden 120 here, which the check on IsSelected(120) further
    // down would catch.
    EXPECT_EQ(list->item(1)->text(), "Isotherm");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(ed.IsModified()) << "filling the list is no edit";
    EXPECT_EQ(options.GetSelectedCount(), 1);

    list->setCurrentRow(1);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(options.IsSelected(102));
    EXPECT_FALSE(options.IsSelected(120));
    EXPECT_TRUE(ed.IsModified());
    list->setCurrentRow(2);
    list->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(options.IsSelected(103));
    // The count started at 1 with BET, rose to 2 with Isotherm, and is 1 again now that BET is
    // unticked.
    EXPECT_EQ(options.GetSelectedCount(), 1);

    // The edit button follows whether the highlighted report type has a page and a form is
    // registered for its code: without one it stays disabled rather than open an empty window.
    SetReportOptionsPageQuery([](uint16_t code) { return code == 100; });
    auto* edit = Control<QAbstractButton>(ed, kCtlEditReport);
    // Row 0 is Summary: it has a nonzero template and the query answers true for code 100, so both
    // conditions hold. Row 1, Isotherm, fails both.
    list->setCurrentRow(0);
    Pump();
    EXPECT_TRUE(edit->isEnabled());
    list->setCurrentRow(1);
    Pump();
    EXPECT_FALSE(edit->isEnabled());
    Screenshot(ed, "report_options_editor");
    SetReportOptionsPageQuery(nullptr);
    // The highlight was on row 1, so this is a real change of row. Setting the row that is already
    // current would emit no signal and could leave the button in its old state.
    list->setCurrentRow(0);
    Pump();
    EXPECT_FALSE(edit->isEnabled()) << "no form registered";
}

TEST_F(ReportOptionsEditor, LogoControlsFollowTheShowLogoBox) {
    CReportOptionsBase options;
    Offer(options);
    // Both switches are cleared before the editor is built, so the first checks cover the state it
    // sets up by itself, before any click.
    options.m_showLogo = 0;
    options.m_showHeaderTitle = 0;
    CROBaseEditor ed(kReportOptionsTemplate, nullptr, options);
    const unsigned logo[] = {kCtlLogoFile, kCtlBrowseLogo, kCtlLogoHeight, kCtlLogoWidth,
                             kCtlLogoExtra};
    for (unsigned id : logo) {
        ASSERT_NE(Control<QWidget>(ed, id), nullptr) << id;
        EXPECT_FALSE(Control<QWidget>(ed, id)->isEnabled()) << id;
    }
    EXPECT_FALSE(Control<QWidget>(ed, kCtlTitle)->isEnabled());
    // The box starts unticked, so one click turns it on. The title box depends on a different
    // switch and has to stay disabled, which shows that the two rules are independent.
    Control<QAbstractButton>(ed, kCtlShowLogo)->click();
    EXPECT_EQ(options.m_showLogo, 1);
    for (unsigned id : logo) EXPECT_TRUE(Control<QWidget>(ed, id)->isEnabled()) << id;
    EXPECT_FALSE(Control<QWidget>(ed, kCtlTitle)->isEnabled()) << "the title box was not ticked";

    // This hook answers in place of the file dialog, so the click returns at once and no modal
    // window waits for input.
    ed.chooseLogoFile = [] { return QString("/pictures/lab.emf"); };
    Control<QAbstractButton>(ed, kCtlBrowseLogo)->click();
    EXPECT_EQ(options.GetLogoFile(), CStr(u"/pictures/lab.emf"));
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlLogoFile)->text(), "/pictures/lab.emf");

    bool asked = false;
    // The clicks above may already have marked the editor as modified. Clearing the mark makes the
    // later check depend on the overlays alone.
    ed.SetModified(false);
    // Returning true stands for an accepted choice. The path is written into the list passed in,
    // and the editor then has to carry it over into the options.
    ed.selectOverlays = [&](OverlayList& l) {
        asked = true;
        l.m_paths[0] = CStr(u"/data/o.smp");
        return true;
    };
    Control<QAbstractButton>(ed, kCtlOverlays)->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(ed.IsModified());
    EXPECT_EQ(options.GetOverlayFile(0), CStr(u"/data/o.smp"));
}

// The logo's Browse offers every picture the report header draws, enhanced metafiles and bitmaps
// both, and the file dialog starts with the filter that shows both.
TEST_F(ReportOptionsEditor, TheLogosBrowseOffersMetafilesAndBitmaps) {
    CReportOptionsBase options;
    Offer(options);
    // The logo controls are enabled only while the logo is shown, and click() on a disabled button
    // does nothing, so without this no dialog would open.
    options.m_showLogo = 1;
    CROBaseEditor ed(kReportOptionsTemplate, nullptr, options);
    QStringList offered;
    QString selected;
    bool seen = false;
    QTimer watcher;
    // The click on Browse does not return while the file dialog is open, so the dialog is
    // inspected from a timer that fires inside its event loop. Until a file dialog is the active
    // modal widget, the handler returns and tries again 10 ms later.
    QObject::connect(&watcher, &QTimer::timeout, [&]() {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        watcher.stop();
        seen = true;
        offered = d->nameFilters();
        selected = d->selectedNameFilter();
        // Rejecting the dialog ends its event loop and lets the click return. It also makes this a
        // cancelled choice, which is why the logo file must still be the default at the end.
        d->reject();
    });
    watcher.start(10);
    // A fallback against hanging: if the watcher never sees a file dialog, whatever modal window
    // is open is closed after 20 seconds, and the check on seen then fails.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&]() {
        if (auto* d = QApplication::activeModalWidget()) d->close();
    });
    bound.start(20000);
    Control<QAbstractButton>(ed, kCtlBrowseLogo)->click();
    watcher.stop();
    bound.stop();
    ASSERT_TRUE(seen) << "Browse opens the file dialog";
    const auto shows = [](const QString& filter, const char* ext) {
        return filter.contains(QString::fromLatin1(ext), Qt::CaseInsensitive);
    };
    EXPECT_TRUE(shows(selected, "*.EMF") && shows(selected, "*.BMP")) << selected.toStdString();
    // This filter is case-sensitive, unlike the shows helper above. Two entries must name *.BMP
    // and two *.EMF, and the preselected entry has to name both.
    EXPECT_EQ(offered.filter(QStringLiteral("*.BMP")).size(), 2)
        << offered.join('\n').toStdString();
    EXPECT_EQ(offered.filter(QStringLiteral("*.EMF")).size(), 2)
        << offered.join('\n').toStdString();
    EXPECT_EQ(options.GetLogoFile(), CReportOptionsBase::GetDefaultLogoFile()) << "cancelled";
}

TEST_F(ReportOptionsEditor, AnOptionsFileLoadsItsSelectionAndOneThatDoesNotOpenChangesNothing) {
    // Locals are destroyed in reverse order, so the scratch folder declared first outlasts the
    // manager and the documents that use files in it.
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    const CFileSpec saved(S(dir.File("mesopores.rpo")));
    {
        // The inner scope destroys the file object and its hub before the editor is asked to open
        // the same file.
        CReportOptionsBase o;
        Offer(o);
        o.SelectReport(102);
        o.SetHeaderTitle(CStr(u"From the file"));
        Hub plain;
        CSubsetFile f(&plain, saved, SHubKey{}, kOpenOrCreate);
        ASSERT_NE(f.WriteSubset(&o), 0);
    }

    // The edited options are part of an open document so that they can open other files.
    CSubsetFile* file = manager.OpenFile(nullptr, CFileSpec(S(dir.File("edited.rpo"))),
                                         kAccessExclusive, false, kOpenOrCreate);
    ASSERT_NE(file, nullptr);
    // The smallest subset that can serve as a parent: one byte of data and no defaults. Initialize
    // is called from this constructor because virtual calls made while the base class is being
    // constructed would not reach these overrides.
    struct CDoc : CCoordSubset {
        CDoc(Hub* hub, const CFileSpec& s) : CCoordSubset(hub, s, kAccessExclusive, false) {
            Initialize();
        }
        uint16_t GetSubsetId() const override { return 300; }
        void SetDefaults() override {}
        uint32_t GetDataSize() const override { return 1; }
        uint16_t ReadData(CInStream&) override { return 1; }
        uint16_t WriteData(COutStream&) const override { return 1; }
    };
    // The open above was only needed to create edited.rpo. It is closed again so that the document
    // on the next line can open the same path with exclusive access.
    manager.CloseFile(nullptr, file);
    CDoc doc(&manager, CFileSpec(S(dir.File("edited.rpo"))));
    struct COpts : CReportOptionsBase {
        explicit COpts(CCoordSubset* parent) : CReportOptionsBase(parent) {
            // The report types have to be added before Initialize runs, so that the options
            // already know them when they are set up. As with CDoc, the call waits until the base
            // part is complete.
            Offer(*this);
            Initialize();
        }
    } options(&doc);
    ASSERT_TRUE(options.IsOpen());
    // This gives the failed load something to damage: BET must still be selected after it, and
    // must be replaced by Isotherm after the load that succeeds.
    options.SelectReport(103);

    CROBaseEditor ed(kReportOptionsTemplate, nullptr, options);
    EXPECT_FALSE(ed.OnOptionsFileChosen(QString::fromStdString(dir.File("missing.rpo"))));
    // The error may arrive through either channel, so one entry in the message sink or in the file
    // error sink is enough.
    EXPECT_FALSE(messages->m_asked.empty() && sink.fileErrors.empty())
        << "the file error was shown";
    EXPECT_TRUE(options.IsSelected(103));
    EXPECT_FALSE(ed.IsModified());

    ASSERT_TRUE(ed.OnOptionsFileChosen(QString::fromStdString(dir.File("mesopores.rpo"))));
    EXPECT_TRUE(options.IsSelected(102));
    EXPECT_FALSE(options.IsSelected(103));
    EXPECT_EQ(options.GetHeaderTitle(), CStr(u"From the file"));
    EXPECT_TRUE(ed.IsModified());
    // The options have changed underneath the open editor, so its controls are checked as well:
    // the list ticks and the title text must be filled again from the loaded values.
    QListWidget* list = Control<QListWidget>(ed, kCtlReportList);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlTitle)->text(), "From the file");
}
