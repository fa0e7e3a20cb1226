// The program's own application object and main window, started as main() starts them, for
// tests that drive it through its menus and dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/registry_clash.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "platform/desktop/dialog_template.h"
#include "shell_test_support.h"

class ProgramTest : public ::testing::Test {
protected:
    // Starts the program with its main window shown at the size.
    // `more` are further command-line arguments.
    void StartProgram(int width = 1280, int height = 900, const QStringList& more = {}) {
        TestApp();
        m_program = GetProgramFilePath();
        m_app = std::make_unique<C6573App>(
            ParseAppOptions(QStringList{QStringLiteral("6573"), QStringLiteral("--home"),
                                        home.Path(), QStringLiteral("--runtime"), home.Path()} +
                            more));
        ASSERT_TRUE(m_app->InitInstance()) << m_app->Trace().join('\n').toStdString();
        frame = m_app->MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(width, height);
        frame->show();
        Pump();
        m_oldSink = GetMessageSink();
        SetMessageSink(m_sink);
    }
    void TearDown() override {
        // Two forms registered on one id: one of them would open with the other's controls.
        EXPECT_TRUE(RefusedDialogTemplateIds().empty())
            << "a form id was registered twice with other contents, first "
            << RefusedDialogTemplateIds().front();
        EXPECT_TRUE(RegistryClashes().empty())
            << "a key was registered twice with other entries, first " << RegistryClashes().front();
        if (m_app) {
            SetMessageSink(m_oldSink);
            m_app->ExitInstance();
            m_app.reset();
            Pump();
        }
        SetProgramFilePath(m_program);
        ResetSystemConfigFolders();
    }
    // A new sample file in the home folder whose parts `edit` sets before it is written; empty
    // when the sample cannot be made or `edit` answers false.
    QString WriteNewSample(const QString& name, const std::function<bool(CGasAdsSample&)>& edit) {
        const QString path = home.File(name);
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        if (!edit(sample)) return {};
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return path;
    }
    // The options form of the report named `reportName`, opened with the Edit button of the saved
    // sample's report options page: `child` is its window, the only one beside the sample's.
    void OpenOptionsForm(const QString& path, const QString& reportName, CContainer*& sample,
                         CContainer*& child) {
        QAbstractButton* edit = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenReportForEditing(path, reportName, sample, edit));
        QTest::mouseClick(edit, Qt::LeftButton);
        Pump();
        ASSERT_EQ(sample->ChildCount(), 1);
        child = sample->GetChild(0);
        ASSERT_NE(child, nullptr);
    }
    // The modal options form of the report named `reportName`, opened with the Edit button of
    // the saved sample's report options page: `use` gets it while it is open and closes it.
    template <class TForm>
    void UseModalOptionsForm(const QString& path, const QString& reportName, CContainer*& sample,
                             const std::function<void(TForm&)>& use) {
        QAbstractButton* edit = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenReportForEditing(path, reportName, sample, edit));
        bool seen = false;
        OnNextModal(
            [&](QWidget* modal) {
                auto* form = dynamic_cast<TForm*>(modal);
                ASSERT_NE(form, nullptr);
                seen = true;
                use(*form);
            },
            [&] { QTest::mouseClick(edit, Qt::LeftButton); });
        ASSERT_TRUE(seen) << "Edit opens the options form of " << reportName.toStdString();
    }
    // A sample's part of the type, failing the test when it has none.
    template <class T>
    static T* PartOf(CGasAdsSample& sample, uint16_t subset) {
        auto* part = dynamic_cast<T*>(sample.GetPart(subset));
        EXPECT_NE(part, nullptr) << "part " << subset;
        return part;
    }
    // The sample's report type of the code, selected in its report options; null (failing the
    // test) when the options offer none.
    template <class T = CReportType>
    static T* SelectReportType(CGasAdsSample& sample, uint16_t code) {
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        if (!options) return nullptr;
        options->SelectReport(code);
        auto* type = dynamic_cast<T*>(options->FindReportType(code));
        EXPECT_NE(type, nullptr) << "report type " << code;
        return type;
    }
    // A sample whose conditions measure six points, p/p° 0.05 to 0.30; false (failing the test)
    // when the sample has no analysis conditions.
    static bool WithAPressureTable(CGasAdsSample& sample) {
        auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
        if (!cond) return false;
        cond->PressureTable.AppendSegment(0.05, 0.3, 0.05);
        return true;
    }
    // Nitrogen, with the liquid density factor given, as the sample's adsorptive; false (failing
    // the test) when the sample has no analysis conditions.
    static bool UseNitrogen(CGasAdsSample& sample, double densityFactor) {
        auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
        if (!cond) return false;
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().densityConversionFactor = densityFactor;
        return true;
    }
    // A nitrogen sample (0.162 nm², density factor 0.0015468) whose report has the summary, the
    // isotherm and the BET pages, holding a BET isotherm of monolayer 22.97 cm3/g STP and C = 100
    // at p/p° 0.05 to 0.30; `asFloats` keeps its quantities in single precision, as the analyzer
    // reports them.
    static bool MakeBetReportSample(CGasAdsSample& sample, bool asFloats) {
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
        if (!options || !cond) return false;
        options->SelectReport(kCodeSummary);
        options->SelectReport(kCodeIsotherm);
        options->SelectReport(kCodeBet);
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
        cond->AdsorptivePart(320).Data().densityConversionFactor = 0.0015468;
        std::vector<double> xs, qs;
        for (double x : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}) {
            const double q = 22.97 * 100 * x / ((1 - x) * (1 - x + 100 * x));
            xs.push_back(x);
            qs.push_back(asFloats ? static_cast<float>(q) : q);
        }
        return sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs);
    }
    // The widget of a form control in a window.
    template <class T>
    static T* Control(QWidget* window, unsigned id) {
        return window ? window->findChild<T*>(QStringLiteral("ctl%1").arg(id)) : nullptr;
    }
    // Whether the window holds a control of the id itself, not only in a dialog open over it
    // (a dialog is a child of the window it opens over).
    static bool HoldsControl(QWidget* window, unsigned id) {
        for (QWidget* c : window ? window->findChildren<QWidget*>(QStringLiteral("ctl%1").arg(id))
                                 : QList<QWidget*>{})
            if (c->window() == window) return true;
        return false;
    }
    // Chooses the entry of a drop-down list with the text: the list opens and the entry is
    // clicked.
    static void Choose(QComboBox* combo, const QString& text) {
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        combo->showPopup();
        Pump();
        QAbstractItemView* list = combo->view();
        const QRect item = list->visualRect(list->model()->index(target, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        Pump();
    }
    // The texts of the visible labels and buttons of a form that are not drawn whole with the
    // fonts in use: narrower than their text needs, or reaching past the form's right edge.
    // Each as "text: width/needed".
    static QStringList CutTexts(QWidget* form) {
        QStringList cut;
        if (!form) return cut;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(w);
            auto* button = qobject_cast<QAbstractButton*>(w);
            if ((!label && !button) || !w->isVisibleTo(form)) continue;
            if (label && label->wordWrap()) continue;
            const QString text = label ? label->text() : button->text();
            if (text.trimmed().isEmpty()) continue;
            const int needed = w->sizeHint().width();
            const int right = w->mapTo(form, QPoint(needed, 0)).x();
            if (w->width() < needed || right > form->width())
                cut << QStringLiteral("%1: %2/%3 ending at %4 of %5")
                           .arg(text)
                           .arg(w->width())
                           .arg(needed)
                           .arg(right)
                           .arg(form->width());
        }
        return cut;
    }
    // The texts the visible report tables inside a window draw, in drawing order.
    static QStringList DrawnTableTexts(QWidget* window) {
        QStringList texts;
        if (!window) return texts;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            auto* table = dynamic_cast<CReportTableWin*>(child);
            if (!table || !table->isVisible()) continue;
            table->grab();
            for (const QString& t : table->DrawnTexts()) texts << t.trimmed();
        }
        return texts;
    }
    // The item with the text (without its '&') of the top-level menu with the title, its state
    // brought up to date as the menu's opening does; null when the menu or the item is missing.
    QAction* MenuItem(const QString& title, const QString& text) const {
        for (QAction* top : frame->menuBar()->actions()) {
            if (!top->menu() || QString(top->text()).remove('&') != title) continue;
            emit top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions())
                if (QString(a->text()).remove('&') == text) return a;
        }
        return nullptr;
    }
    // Runs a menu command as its menu entry does.
    void Menu(int command) {
        QAction* action = frame->Action(command);
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
        Pump();
    }
    // File > New: the new sample's window, or null.
    CContainer* NewSample() {
        Menu(kCmdNew);
        CContainer* sample = nullptr;
        for (CContainer* c : frame->OpenContainers())
            if (c->GetRecord() && c->GetRecord()->IsSample()) sample = c;
        return sample;
    }
    // File > Open with the file chosen in its selector: the document's window, or null.
    CContainer* OpenWithFileOpen(const QString& path) {
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        Menu(kCmdOpen);
        for (CContainer* c : frame->OpenContainers())
            if (c->GetRecord() && c->GetRecord()->GetFilePath() == path) return c;
        return nullptr;
    }
    // The administrator's system-wide settings file, in a folder searched instead of the usual.
    // Both are named after the program file, as the program will be once started.
    CStr SystemSettings() {
        TestApp();
        const std::string name = GetProgramName().ToUtf8();
        const std::string folder = home.File("xdg").toStdString();
        std::filesystem::create_directories(folder + "/" + name);
        SetSystemConfigFolders({folder});
        return CStr::FromUtf8(folder + "/" + name + "/" + name + ".INI");
    }
    // The user's own settings file in the home.
    CStr UserSettings() {
        TestApp();
        return CStr::FromQString(home.File(GetProgramName().ToQString() + ".INI"));
    }
    // Runs `act` on the next modal dialog that opens while `open` runs.
    void OnNextDialog(const std::function<void(QWidget*)>& act, const std::function<void()>& open) {
        auto done = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, act, done] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !*done) {
                *done = true;
                timer->stop();
                act(modal);
                timer->deleteLater();
            }
        });
        timer->start(20);
        open();
        Pump();
        if (!*done) {
            timer->stop();
            delete timer;
        }
    }
    // Runs `act` on the first modal window other than `except` that opens while `open` runs.
    static void OnNextModal(QWidget* except, const std::function<void(QWidget*)>& act,
                            const std::function<void()>& open) {
        auto done = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, act, done, except] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != except && !*done) {
                *done = true;
                timer->stop();
                act(modal);
                // A failed check leaves the window open: close it, or the test waits for ever.
                if (modal->isVisible())
                    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                timer->deleteLater();
            }
        });
        timer->start(20);
        open();
        Pump();
        if (!*done) {
            timer->stop();
            delete timer;
        }
    }
    // Runs `act` on the next modal window that opens while `open` runs.
    static void OnNextModal(const std::function<void(QWidget*)>& act,
                            const std::function<void()>& open) {
        OnNextModal(nullptr, act, open);
    }
    // File > Reports of Samples on the file: the report window that opens, or null.
    CReportFrame* OpenSampleReport(const QString& path) {
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        const size_t before = frame->ReportFrames().size();
        frame->OnCommand(kCmdReports);
        Pump();
        EXPECT_EQ(frame->ReportFrames().size(), before + 1) << "the report window opens";
        if (frame->ReportFrames().size() != before + 1) return nullptr;
        auto* report = dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
        EXPECT_NE(report, nullptr);
        return report;
    }
    // The titles of a report window's pages.
    static QStringList PageTitles(CReportFrame& report) {
        QStringList titles;
        auto* tabs = report.View()->findChild<QTabBar*>();
        EXPECT_NE(tabs, nullptr);
        if (!tabs) return titles;
        for (int t = 0; t < tabs->count(); ++t) titles << tabs->tabText(t);
        return titles;
    }
    // The index of the first page whose title holds `part`, or -1.
    static int PageWith(const QStringList& pages, const QString& part) {
        for (int i = 0; i < pages.size(); ++i)
            if (pages[i].contains(part)) return i;
        return -1;
    }
    // The texts the tables of a report window's page draw, in drawing order, the page chosen
    // by its tab as the user chooses it; empty when no page has the title.
    QStringList PageTexts(CReportFrame& report, const QString& title) {
        report.resize(1100, 900);
        const QStringList pages = PageTitles(report);
        auto* tabs = report.View()->findChild<QTabBar*>();
        EXPECT_TRUE(pages.contains(title)) << pages.join(" | ").toStdString();
        if (!tabs || !pages.contains(title)) return {};
        tabs->setCurrentIndex(static_cast<int>(pages.indexOf(title)));
        Pump();
        return DrawnTableTexts(&report);
    }
    // Clicks the Save button of a sample's window; the window holds no unsaved change after.
    void ClickSave(CContainer* sample) {
        auto* save = Control<QAbstractButton>(sample->Wnd(), kSaveButtonId);
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        Pump();
        EXPECT_FALSE(sample->IsModified());
    }
    // As the user: the Save of a sample's page window, then the sample window's Save where the
    // page left changes in it, then File > Close; the sample's file holds what the page showed.
    void SavePageAndCloseSample(CContainer* page, CContainer* sample) {
        ASSERT_NE(page->SaveButton(), nullptr);
        QTest::mouseClick(page->SaveButton()->GetControl(), Qt::LeftButton);
        Pump();
        if (sample->IsModified() && sample->SaveButton()) {
            QTest::mouseClick(sample->SaveButton()->GetControl(), Qt::LeftButton);
            Pump();
        }
        EXPECT_FALSE(sample->IsModified());
        m_sink->Script({kAnsNo});
        Menu(kCmdClose);
    }
    // File > Save As of the window, the name given chosen in its selector; the file is there
    // after.
    void SaveWindowAs(CContainer* window, const QString& path) {
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        window->Wnd()->BringToTop();
        Pump();
        ASSERT_EQ(frame->GetActiveContainer(), window);
        Menu(kCmdSaveAs);
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    // File > Reports of Samples on the file: the titles of the report window's pages.
    QStringList ReportPages(const QString& path) {
        CReportFrame* report = OpenSampleReport(path);
        return report ? PageTitles(*report) : QStringList{};
    }
    // A watch for a window: whether it came, and its timer while it waits.
    struct SWatch {
        std::shared_ptr<bool> done;
        QPointer<QTimer> timer;
        // Stops waiting (a window that never came leaves no action behind for a later test).
        void Stop() const {
            if (timer) timer->deleteLater();
        }
    };
    // For its life, a modal dialog that stays open longer than `limitMs` of real time (one that
    // a step waited for and never saw come, or one no step expected) is closed and named in
    // `stray`: a step whose window never comes fails the test instead of holding it for ever.
    class CModalBound {
    public:
        explicit CModalBound(int limitMs = 15000) : m_timer(new QTimer) {
            QObject::connect(m_timer, &QTimer::timeout, [this, limitMs] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal != m_modal) {
                    m_modal = modal;
                    m_since.start();
                    return;
                }
                if (!modal || m_since.elapsed() < limitMs) return;
                stray << QStringLiteral("%1 \"%2\"")
                             .arg(QString::fromLatin1(modal->metaObject()->className()),
                                  modal->windowTitle());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                m_modal = nullptr;
            });
            m_timer->start(50);
        }
        ~CModalBound() {
            m_timer->stop();
            QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
            m_timer->deleteLater();
        }
        CModalBound(const CModalBound&) = delete;
        CModalBound& operator=(const CModalBound&) = delete;
        QStringList stray;

    private:
        QTimer* m_timer;
        QPointer<QWidget> m_modal;
        QElapsedTimer m_since;
    };
    // Whether `window` holds `other` below it, across window boundaries (a dialog's parent is
    // the window it opens over).
    static bool IsAncestorWindow(const QWidget* window, const QWidget* other) {
        for (const QWidget* p = other ? other->parentWidget() : nullptr; p; p = p->parentWidget())
            if (p == window) return true;
        return false;
    }
    // The visible window that `is` picks among the open ones, or null. A window that `is` picks
    // only because a dialog over it is its child is not the one: a window that holds another
    // window `is` picks (shown, or still being set up) is passed over, and so is the program's
    // main window while `is` picks any other window.
    static QWidget* PickedWindow(const std::function<bool(QWidget*)>& is) {
        std::vector<QWidget*> picked;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (is(w)) picked.push_back(w);
        for (QWidget* w : picked) {
            if (!w->isVisible()) continue;
            const bool main = dynamic_cast<CMainFrameBase*>(w) != nullptr;
            bool passed = false;
            for (QWidget* o : picked)
                passed = passed || (o != w && (main || IsAncestorWindow(w, o)));
            if (!passed) return w;
        }
        return nullptr;
    }
    // Acts on the next visible window that `is` picks (see PickedWindow), from the event loop of
    // whatever runs then (the form dialogs are not always the active modal widget offscreen).
    static SWatch WatchFor(const std::function<bool(QWidget*)>& is,
                           const std::function<void(QWidget*)>& act) {
        auto done = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, is, act, done] {
            if (*done) return;
            QWidget* w = PickedWindow(is);
            if (!w) return;
            *done = true;
            timer->stop();
            timer->deleteLater();
            act(w);
        });
        timer->start(20);
        return {done, timer};
    }
    // As the user: opens the sample, picks its full form and goes through its pages to the first
    // of kind V; hands back the sample's window and that page.
    template <class V>
    void OpenSamplePage(const QString& path, CContainer*& sample, V*& page) {
        page = nullptr;
        ASSERT_TRUE(frame->OpenFiles({path}));
        Pump();
        ASSERT_EQ(frame->OpenContainers().size(), 1u);
        sample = frame->OpenContainers().front();
        ASSERT_NO_FATAL_FAILURE(ShowFullFormPage(sample, page));
    }
    // As the user: picks the sample window's full form and goes through its pages to the first of
    // kind V; hands back that page.
    template <class V>
    static void ShowFullFormPage(CContainer* sample, V*& page) {
        page = nullptr;
        QWidget* window = sample->Wnd();
        auto* forms = Control<QComboBox>(window, kFormSelectorId);
        ASSERT_NE(forms, nullptr);
        Choose(forms, forms->itemText(1));
        auto* tabs = window->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count() && !page; ++i) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            Pump();
            page = dynamic_cast<V*>(sample->GetActiveView());
        }
        ASSERT_NE(page, nullptr) << "the full form has the page";
    }
    // As the user: clicks the button of a sample's page that opens a window of the sample (the
    // pressure table, Free space..., Po and temperature...); hands back that window.
    static void OpenChildByButton(CContainer* sample, QWidget* page, unsigned buttonId,
                                  CContainer*& child) {
        child = nullptr;
        auto* button = Control<QAbstractButton>(page, buttonId);
        ASSERT_NE(button, nullptr) << "control " << buttonId;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << "control " << buttonId;
        const int before = sample->ChildCount();
        QTest::mouseClick(button, Qt::LeftButton);
        Pump();
        ASSERT_EQ(sample->ChildCount(), before + 1) << "control " << buttonId << " opens a window";
        child = sample->GetChild(before);
        ASSERT_TRUE(child && child->Wnd());
    }
    // As the user: opens the sample, picks its full form, goes to its report options page and
    // selects the named report there; hands back the sample's window and the page's Edit button,
    // found enabled.
    void OpenReportForEditing(const QString& path, const QString& reportName, CContainer*& sample,
                              QAbstractButton*& edit) {
        CROBaseEditor* reports = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, reports));
        auto* list = Control<QListWidget>(reports->GetWnd(), kCtlReportList);
        ASSERT_NE(list, nullptr);
        const auto rows = list->findItems(reportName, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(rows.front()).center());
        Pump();
        edit = Control<QAbstractButton>(reports->GetWnd(), kCtlEditReport);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
    }
    // Runs `act` on the next window that `is` picks while `open` runs.
    static void OnNextWindow(const std::function<bool(QWidget*)>& is,
                             const std::function<void(QWidget*)>& act,
                             const std::function<void()>& open) {
        const SWatch watch = WatchFor(is, act);
        open();
        Pump();
        EXPECT_TRUE(*watch.done) << "the window never opened";
        watch.Stop();
    }
    // Types the text into the password dialog and presses OK, as the user does.
    static void TypePassword(QWidget* dialog, const QString& text) {
        auto* edit = dialog->findChild<QLineEdit*>();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(buttons, nullptr);
        QTest::keyClicks(edit, text);
        buttons->button(QDialogButtonBox::Ok)->click();
    }
    // Types the text, presses OK and then Cancel if the dialog is still open.
    static void TypePasswordThenCancel(QWidget* dialog, const QString& text) {
        TypePassword(dialog, text);
        if (dialog->isVisible()) {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }
    }
    bool Restricted() const { return m_app->FileSubsystem()->m_restricted != 0; }
    C6573App& App() const { return *m_app; }
    CScratch home;
    CMainFrameBase* frame = nullptr;
    std::shared_ptr<CScriptedMessageSink> m_sink = std::make_shared<CScriptedMessageSink>();

private:
    CStr m_program;
    std::shared_ptr<CMessageSink> m_oldSink;
    std::unique_ptr<C6573App> m_app;
};

// The number of the isotherm report's editor among the sample's interactive editors; -1 when the
// isotherm report is not in the list.
inline int IsothermEditorIndex(const CReportOptionsBase& options) {
    int index = 0;
    const CReportTypeList& list = options.GetReportList();
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* type = dynamic_cast<CReportType*>(list.GetTypeAt(i));
        if (!type) continue;
        if (type->GetReportTypeCode() == kCodeIsotherm) return index;
        index += type->GetInteractiveGraphCount();
    }
    return -1;
}
