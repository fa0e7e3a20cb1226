#include "desktop/shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/subset_options.h"
#include "desktop/instrument/dialogs/file_list_report.h"
#include "desktop/records/attr_cache.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/batch_commands.h"
#include "desktop/shell/client_picture.h"
#include "desktop/shell/file_selector.h"
#include "desktop/shell/new_sample_type_choice.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/selector_settings.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/shell/user_menu.h"
#include "desktop/shell/version_info.h"
#include "desktop/spc/spc_manager.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/field.h"
#include "desktop/ui/ui_env.h"

namespace {
// Why a file or a web address could not be shown: no program is set up for it.
constexpr int kTextNoViewer = 39001;
constexpr int kTextNoBrowser = 39002;
// Why a file chosen to open cannot be: it is empty, or its records cannot be read.
constexpr int kTextFileEmpty = 39004;
constexpr int kTextFileDamaged = 39005;

QString PatternExt(const CStr& pattern) {
    const QString p = pattern.ToQString();
    const int dot = p.lastIndexOf('.');
    return dot < 0 ? QString() : p.mid(dot + 1).toUpper();
}

// The client area's pictures: the background stretched over the area (a dark fill without one)
// and the emblem faintly in the middle. The area is the one every window of the libraries opens
// in, so it stays a plain MDI area: the picture is drawn off-screen at each new size and becomes
// the area's background brush.
class CClientBackground : public QObject {
public:
    explicit CClientBackground(QMdiArea* area)
        : QObject(area), m_area(area), m_viewport(area->viewport()) {
        const QString folder = GetProgramFolder().ToQString();
        LoadPicture(folder + QStringLiteral("/Bkgnd.png"), m_background);
        LoadPicture(folder + QStringLiteral("/QvxCenterIcon.emf"), m_emblem);
        m_viewport->installEventFilter(this);
        Redraw();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the viewport's own resizing: while the area goes, the area is no longer asked.
        if (event->type() == QEvent::Resize && watched == m_viewport) {
            Redraw();
        }
        return false;
    }

private:
    void Redraw() {
        const QRect area = m_viewport->rect();
        if (area.isEmpty()) {
            return;
        }
        QImage buffer(area.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&buffer);
        PaintClientBackground(p, area, m_background, m_emblem,
                              m_area->palette().color(QPalette::Shadow));
        p.end();
        m_area->setBackground(QBrush(buffer));
    }

    QMdiArea* m_area;
    QWidget* m_viewport;
    QImage m_background;
    QImage m_emblem;
};
}  // namespace

std::vector<CWindowMenuOrder::SItem> CWindowMenuOrder::Update(const std::vector<void*>& visible,
                                                              int& checked) {
    std::vector<void*> copy = m_order;
    void* active = visible.empty() ? nullptr : visible.front();
    for (void* w : visible) {
        auto it = std::find(copy.begin(), copy.end(), w);
        if (it != copy.end()) {
            copy.erase(it);
        } else {
            m_order.push_back(w);
        }
    }
    for (void* gone : copy) {
        m_order.erase(std::remove(m_order.begin(), m_order.end(), gone), m_order.end());
    }
    std::vector<SItem> items;
    checked = -1;
    if (active == nullptr) {
        return items;
    }
    int index =
        static_cast<int>(std::find(m_order.begin(), m_order.end(), active) - m_order.begin());
    if (index >= 9) {
        // One step per opening: the head goes to the end, so the active window moves up.
        std::rotate(m_order.begin(), m_order.begin() + 1, m_order.end());
        index = 9;
    }
    for (size_t i = 0; i < m_order.size() && i < 9; ++i) {
        items.push_back({static_cast<int>(kCmdWindowFirst + i), m_order[i]});
    }
    if (m_order.size() > 9) {
        items.push_back({kCmdMoreWindows, nullptr});
    }
    checked = index;
    return items;
}

namespace {
// The frame whose pending attributes the attribute caches ask for.
CMainFrameBase* g_attributeFrame = nullptr;

CStr FrameAttribute(const CStr& fullPath, uint16_t number) {
    return g_attributeFrame ? g_attributeFrame->GetNewFileAttribute(fullPath, number) : CStr();
}

CStr AbsolutePath(const CStr& path) {
    return CStr::FromQString(QFileInfo(path.ToQString()).absoluteFilePath());
}

bool FrameDocumentFile(const CStr& path) {
    return g_attributeFrame != nullptr && g_attributeFrame->IsDocumentFile(path);
}

CStr StateName(int32_t state) {
    return CStr::FromQString(GetStatusTitle(state));
}
}  // namespace

CMainFrameBase::CMainFrameBase(uint16_t iconId, std::function<void()> newMethodWizard)
    : m_iconId(iconId), m_newMethodWizard(std::move(newMethodWizard)) {
    // The libraries' frames (wizards, calibrations, editors) open in the one main window's area:
    // it is this frame's client.
    m_client = Area();
    // A window that closes gives the work back to the window used before it, not to the first
    // one made (the analyzers' windows open with the program).
    m_client->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    new CClientBackground(m_client);
    setWindowTitle(QStringLiteral("6573"));
    resize(1000, 700);
    g_attributeFrame = this;
    CFAttrCache::SetFrameAttributeSource(&FrameAttribute);
    // The file list shows a state for the files of the kinds this window registers.
    CFileListReport::SetDocumentRules({&FrameDocumentFile, &StateName});
    SetContainerHost(this);
}

CMainFrameBase::~CMainFrameBase() {
    // A report frame of this window tells its owner when it goes: it goes while the owner is
    // still whole, not among the window's children after it.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (std::find(m_reportFrames.begin(), m_reportFrames.end(), child) != m_reportFrames.end())
            delete child;
    }
    if (ContainerHost() == this) {
        SetContainerHost(nullptr);
    }
    if (g_attributeFrame == this) {
        CFAttrCache::SetFrameAttributeSource(nullptr);
        CFileListReport::SetDocumentRules({});
        g_attributeFrame = nullptr;
    }
}

void CMainFrameBase::RememberNewFileAttributes(const CStr& path, const CFAttrGroup& attributes) {
    const CStr key = AbsolutePath(path);
    if (QFileInfo::exists(key.ToQString()) || m_newFileAttributes.count(key) != 0) {
        return;
    }
    m_newFileAttributes.emplace(key, attributes);
}

void CMainFrameBase::RememberSavedFolder(const QString& path) {
    CFileSubsystem* files = GetFileSubsystem();
    if (files == nullptr) {
        return;
    }
    const QString ext = QFileInfo(path).suffix().toUpper();
    const int32_t category = ext == QLatin1String("SVT") || ext == QLatin1String("SVT-941") ? 3
                             : ext == QLatin1String("SMP")                                  ? 1
                                                                                            : 0;
    if (category != 0 && files->HasDirectoryInfo(category)) {
        SetLocationDirectory(files->GetDirectoryInfo(category), QFileInfo(path).absolutePath());
    }
}

void CMainFrameBase::ForgetNewFileAttributes(const CStr& path) {
    m_newFileAttributes.erase(AbsolutePath(path));
}

CStr CMainFrameBase::GetNewFileAttribute(const CStr& path, uint16_t number) const {
    auto it = m_newFileAttributes.find(AbsolutePath(path));
    return it == m_newFileAttributes.end() ? CStr() : it->second.GetAttribute(number);
}

QAction* CMainFrameBase::AddCommand(QMenu* menu, int command, const QString& text) {
    QAction* a = menu->addAction(text);
    m_actions[command] = a;
    connect(a, &QAction::triggered, this, [this, command]() { OnCommand(command); });
    return a;
}

QAction* CMainFrameBase::Action(int command) const {
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrameBase::BuildMenus() {
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    AddCommand(m_fileMenu, kCmdNew, QStringLiteral("&New..."));
    AddCommand(m_fileMenu, kCmdNewMethod, QStringLiteral("New &Method..."));
    AddCommand(m_fileMenu, kCmdOpen, QStringLiteral("&Open..."));
    AddCommand(m_fileMenu, kCmdClose, QStringLiteral("&Close"));
    AddCommand(m_fileMenu, kCmdCloseAll, QStringLiteral("Close A&ll"));
    m_fileMenu->addSeparator();
    AddCommand(m_fileMenu, kCmdSave, QStringLiteral("&Save"));
    AddCommand(m_fileMenu, kCmdSaveAs, QStringLiteral("Save &As..."));
    AddCommand(m_fileMenu, kCmdSaveAll, QStringLiteral("Save A&ll"));
    m_fileMenu->addSeparator();
    AddCommand(m_fileMenu, kCmdOpenReports, QStringLiteral("Open &Reports..."));
    AddCommand(m_fileMenu, kCmdReports, QStringLiteral("Re&ports of Samples..."));
    AddCommand(m_fileMenu, kCmdHeatOfAdsorption, QStringLiteral("&Heat of Adsorption Report..."));
    AddCommand(m_fileMenu, kCmdExport, QStringLiteral("&Export..."));
    AddCommand(m_fileMenu, kCmdListFiles, QStringLiteral("&List Files..."));
    AddCommand(m_fileMenu, kCmdConvert, QStringLiteral("Con&vert Files..."));
    AddCommand(m_fileMenu, kCmdAuditTrail, QStringLiteral("A&udit Trail..."));
    AddCommand(m_fileMenu, kCmdCreateDirectory, QStringLiteral("Create &Directory..."));
    AddCommand(m_fileMenu, kCmdLibraryManager, QStringLiteral("Library &Manager..."));
    m_fileMenu->addSeparator();
    AddCommand(m_fileMenu, kCmdAppExit, QStringLiteral("E&xit"));
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    AddCommand(options, kCmdDefaults, QStringLiteral("&Defaults..."));
    AddCommand(options, kCmdEditDefault, QStringLiteral("&Edit Default Sample..."));
    AddCommand(options, kCmdServiceMode, QStringLiteral("&Service Mode"))->setCheckable(true);
    AddCommand(options, kCmdUnits, QStringLiteral("&Units..."));
    AddCommand(options, kCmdShowLog, QStringLiteral("Show &Log"));
    options->addSeparator();
    // The user's type and the program's switches: the file subsystem handles them and sets
    // their check marks when the menu opens.
    QMenu* users = options->addMenu(QStringLiteral("User &Type"));
    AddCommand(users, kCmdUserStandard, QStringLiteral("&Standard"));
    AddCommand(users, kCmdUserAdvanced, QStringLiteral("&Advanced"));
    AddCommand(users, kCmdUserRestricted, QStringLiteral("&Restricted"));
    users->addSeparator();
    AddCommand(users, kCmdAdvancedForms, QStringLiteral("Advanced &Forms"));
    AddCommand(options, kCmdShowSplash, QStringLiteral("Show S&plash Screen"));
    AddCommand(options, kCmdShowDegasConditions, QStringLiteral("Show De&gas Conditions"));
    AddCommand(options, kCmdWarnIfNoShield, QStringLiteral("&Warn If No Shield"));
    AddCommand(options, kCmdAlwaysOpenEditView, QStringLiteral("Always Open Ed&it View"));
    options->addSeparator();
    AddCommand(options, kCmdSPCOptions, QStringLiteral("SPC &Options..."));
    AddCommand(options, kCmdSPCRegressionChart, QStringLiteral("New &Regression Chart..."));
    AddCommand(options, kCmdSPCControlChart, QStringLiteral("New &Control Chart..."));
    m_windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    m_windowMenu->addAction(QStringLiteral("&Cascade"), m_client, &QMdiArea::cascadeSubWindows);
    m_windowMenu->addAction(QStringLiteral("&Tile"), m_client, &QMdiArea::tileSubWindows);
    m_windowMenu->addAction(QStringLiteral("Close &All"), this,
                            [this]() { OnCommand(kCmdCloseAll); });
    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    AddCommand(m_helpMenu, kCmdHelp, QStringLiteral("&Help Topics"));
    AddCommand(m_helpMenu, kCmdManual, QStringLiteral("&Manual"));
    AddCommand(m_helpMenu, kCmdVideos, QStringLiteral("&Videos"));
    AddCommand(m_helpMenu, kCmdProductPage, QStringLiteral("&Product Page"));
    AddCommand(m_helpMenu, kCmdMakerSite, QStringLiteral("Maker's &Web Site"));
    m_helpMenu->addSeparator();
    AddCommand(m_helpMenu, kCmdAppAbout, QStringLiteral("&About 6573..."));
    for (QMenu* menu : {m_fileMenu, options, m_windowMenu, m_helpMenu}) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu]() { OnMenuAboutToShow(menu); });
    }
}

int CMainFrameBase::InitFrame() {
    BuildMenus();
    LoadUserMenu(GetProgramFolder().ToQString());
    RegisterCommands();
    return 1;
}

void CMainFrameBase::LoadUserMenu(const QString& folder) {
    QFile file(folder + QStringLiteral("/menu.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const auto entries = ParseUserMenu(file.readAll(), folder,
                                       [](const QString& p) { return QFileInfo::exists(p); });
    QAction* last = m_helpMenu->actions().isEmpty() ? nullptr : m_helpMenu->actions().last();
    m_helpMenu->insertSeparator(last);
    std::map<int, QMenu*> subMenus;
    for (size_t i = 0; i < entries.size(); ++i) {
        const SUserMenuEntry& e = entries[i];
        if (e.kind == SUserMenuEntry::kSubMenu) {
            auto* sub = new QMenu(e.text, m_helpMenu);
            m_helpMenu->insertMenu(last, sub);
            subMenus[static_cast<int>(i)] = sub;
            continue;
        }
        auto* a = new QAction(e.text, m_helpMenu);
        const int command = e.command;
        connect(a, &QAction::triggered, this, [this, command]() { OnCommand(command); });
        if (e.subMenu >= 0) {
            subMenus[e.subMenu]->addAction(a);
        } else {
            m_helpMenu->insertAction(last, a);
        }
        m_actions[command] = a;
        m_userMenu.push_back(e.path);
    }
    m_helpMenu->insertSeparator(last);
    if (!m_userMenu.empty()) {
        m_menuEvents.Subscribe(
            kEvMenuCommand, this,
            [this](zEvent* e) {
                const size_t k = static_cast<size_t>(e->id - kUserMenuFirstCommand);
                if (k < m_userMenu.size()) {
                    Open(m_userMenu[k], false);
                }
                return 1;
            },
            kUserMenuFirstCommand, kUserMenuFirstCommand + static_cast<int>(m_userMenu.size()) - 1);
    }
}

void CMainFrameBase::Open(const QString& target, bool web) {
    if (!web && !QFileInfo::exists(target)) {
        // Nothing to hand to the desktop: a help file or manual this installation lacks is
        // named, instead of letting a viewer start on a file that is not there.
        CLogMessage().ShowWarning(CStr::FromQString(
            UiFormat(1402, {target, QString::fromLocal8Bit(std::strerror(ENOENT))})));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok =
        openTarget ? openTarget(target, web)
                   : QDesktopServices::openUrl(web ? QUrl(target) : QUrl::fromLocalFile(target));
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // The desktop hands a file or an address to the program the user set up for it; when
        // none is set up the message says so instead of a bare result number.
        CLogMessage().ShowWarning(CStr::FromQString(
            UiFormat(web ? 1953 : 1402, {target, UiText(web ? kTextNoBrowser : kTextNoViewer)})));
    }
}

void CMainFrameBase::ShowAbout() {
    const SVersionInfo& info = ProgramVersion();
    QMessageBox::about(
        this, UiFormat(2565, {info.productName}),
        QStringLiteral("%1\n%2\nVersion %3  (%4)")
            .arg(info.productName, info.companyName, info.productVersion, info.commit));
}

void CMainFrameBase::Subscribe(int command, std::function<int(zEvent*)> handler) {
    m_menuEvents.Subscribe(kEvMenuCommand, this, std::move(handler), command, command);
}

void CMainFrameBase::RegisterCommands() {
    Subscribe(kCmdSave, [this](zEvent*) {
        if (CContainer* c = GetActiveContainer()) {
            c->Save(true);
        }
        return 1;
    });
    Subscribe(kCmdSaveAll, [this](zEvent*) {
        SaveAll();
        return 1;
    });
    Subscribe(kCmdClose, [this](zEvent*) {
        if (CContainer* c = GetActiveContainer()) {
            c->Close(false);
        }
        return 1;
    });
    Subscribe(kCmdCloseAll, [this](zEvent*) {
        CloseAllContainers();
        return 1;
    });
    Subscribe(kCmdCloseReports, [this](zEvent*) {
        for (QWidget* report : std::vector<QWidget*>(m_reportFrames)) {
            QMetaObject::invokeMethod(report, &QWidget::close, Qt::QueuedConnection);
        }
        return 1;
    });
    Subscribe(kCmdShowLog, [](zEvent*) {
        CLogMessage::ShowLogWindow(true);
        return 0;
    });
    Subscribe(kCmdAppExit, [this](zEvent*) {
        close();
        return 1;
    });
    // The help file, the manual and the video page ship beside the program's executable; a
    // program folder of its own (the user's home) is searched when they are not there.
    QString folder = QCoreApplication::applicationDirPath();
    if (!QFileInfo::exists(folder + '/' + UiText(1020))) folder = GetProgramFolder().ToQString();
    Subscribe(kCmdHelp, [this, folder](zEvent*) {
        Open(folder + '/' + UiText(1020), false);
        return 1;
    });
    Subscribe(kCmdManual, [this, folder](zEvent*) {
        Open(folder + QStringLiteral("/manual/index.htm"), false);
        return 1;
    });
    Subscribe(kCmdVideos, [this, folder](zEvent*) {
        Open(folder + QStringLiteral("/video/videos.html"), false);
        return 1;
    });
    Subscribe(kCmdProductPage, [this](zEvent*) {
        if (!m_productPage.ToUtf8().empty()) {
            Open(m_productPage.ToQString(), true);
        }
        return 1;
    });
    Subscribe(kCmdMakerSite, [this](zEvent*) {
        Open(QStringLiteral("https://www.quorvane.example/"), true);
        return 1;
    });
    Subscribe(kCmdOpenReports, [this](zEvent*) {
        OnOpenReports();
        return 1;
    });
    Subscribe(kCmdLibraryManager, [this](zEvent*) {
        OnLibraryManager();
        return 1;
    });
    Subscribe(kCmdEditDefault, [this](zEvent*) {
        OnEditDefaultDocument();
        return 1;
    });
    Subscribe(kCmdConvert, [this](zEvent*) {
        OnConvert();
        return 1;
    });
    Subscribe(kCmdAppAbout, [this](zEvent*) {
        ShowAbout();
        return 1;
    });
    // Save As is subscribed here once: subscribing it on every menu opening would pile up one
    // handler per opening.
    Subscribe(kCmdSaveAs, [this](zEvent*) {
        OnSaveAsCommand();
        return 1;
    });
    m_saveAsSubscribed = true;
}

int CMainFrameBase::SaveAsSubscriptionCount() const {
    int n = 0;
    for (const auto& s : m_menuEvents.Subscriptions()) {
        if (s.code == kEvMenuCommand && s.low <= kCmdSaveAs && kCmdSaveAs <= s.high) {
            ++n;
        }
    }
    return n;
}

void CMainFrameBase::OnCommand(int command) {
    if (command >= kCmdWindowFirst && command <= kCmdMoreWindows) {
        OnWindowItem(command);
        return;
    }
    if (command == 0 || m_closing) {
        return;
    }
    m_menuEvents.FireEvent(nullptr, kEvMenuCommand, command);
}

void CMainFrameBase::PostFrameMessage(int message, int wParam) {
    QMetaObject::invokeMethod(
        this,
        [this, message, wParam]() {
            m_frameEvents.FireEvent(nullptr, kEvFrameNotify, message, wParam);
        },
        Qt::QueuedConnection);
}

void CMainFrameBase::OnMenuAboutToShow(QMenu* menu) {
    // The field being typed in gives up its text before a command of the menu runs (Save writes
    // what the window shows).
    if (QWidget* focus = QApplication::focusWidget()) {
        for (CContainer* c : m_boxes) {
            if (c->Wnd() && c->Wnd()->isAncestorOf(focus)) {
                // Only a field with an edit of its own (an unchanged one would mark the document
                // changed although nothing was typed), checked as leaving it checks it; a grid's
                // cell typed in ends its edit.
                if (Editor* view = c->GetActiveView()) {
                    view->TakeTypedText();
                }
                break;
            }
        }
    }
    UpdateMenuState();
    UpdateFileMenuState(false);
    if (menu == m_windowMenu) {
        UpdateWindowMenu();
    }
    m_menuEvents.FireEvent(menu, kEvMenuShow, 0);
}

void CMainFrameBase::UpdateMenuState() {
    // The restriction is the administrator's, read by the file subsystem from the system-wide
    // settings only: the user's own settings file, which the user can edit, cannot lift it.
    const bool busy = UiSettings().restrictUser;
    for (int command : {kCmdUnits, kCmdVideos, kCmdDefaults, kCmdServiceMode, kCmdConvert}) {
        if (QAction* a = Action(command)) {
            a->setEnabled(!busy);
        }
    }
    // No shell libraries on this system: the library manager has nothing to manage.
    if (QAction* a = Action(kCmdLibraryManager)) {
        a->setEnabled(false);
    }
}

void CMainFrameBase::SaveAll() {
    for (CContainer* c : std::vector<CContainer*>(m_boxes)) {
        // A container closed by an earlier one's save is gone from the list. A page that a
        // library lists beside its root (a sub-record's editor) is left open: its save would
        // only hand its changes to the root and close it.
        if (std::find(m_boxes.begin(), m_boxes.end(), c) == m_boxes.end() ||
            c->GetParent() != nullptr) {
            continue;
        }
        c->Save(false);
    }
}

void CMainFrameBase::UpdateFileMenuState(bool listOnly) {
    CContainer* active = GetActiveContainer();
    const IContainerRecord* top = active ? active->GetRecord() : nullptr;
    if (QAction* saveAs = Action(kCmdSaveAs); saveAs && !m_fileTypes.empty()) {
        const bool registered = top && top->GetSubsetId() > 0 &&
                                m_fileTypes.count(static_cast<uint16_t>(top->GetSubsetId())) != 0;
        saveAs->setEnabled(!listOnly && registered);
    }
    for (int command : {kCmdClose, kCmdSave}) {
        if (QAction* a = Action(command)) {
            a->setEnabled(active != nullptr);
        }
    }
    for (int command : {kCmdCloseAll, kCmdSaveAll}) {
        if (QAction* a = Action(command)) {
            a->setEnabled(!m_boxes.empty());
        }
    }
    if (IsOptionKeySet(kOptionAccountMode) && top) {
        // Without full rights (the account mode is never 1 here) a record is not saved elsewhere.
        if (QAction* a = Action(kCmdSaveAs)) {
            a->setEnabled(false);
        }
        if (QAction* a = Action(kCmdSave); a && top->GetSubsetId() != 300) {
            a->setEnabled(false);
        }
    }
}

void CMainFrameBase::UpdateWindowMenu() {
    if (m_windowMenu == nullptr) {
        return;
    }
    std::vector<void*> visible;
    // Z order, the active window first.
    const auto list = m_client->subWindowList(QMdiArea::StackingOrder);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->isVisible()) {
            visible.push_back(*it);
        }
    }
    for (QAction* a : m_windowItems) {
        m_windowMenu->removeAction(a);
        delete a;
    }
    m_windowItems.clear();
    m_windowItemTargets.clear();
    int checked = -1;
    const auto items = m_windowOrder.Update(visible, checked);
    if (items.empty()) {
        return;
    }
    m_windowItems.push_back(m_windowMenu->addSeparator());
    m_windowItemTargets.push_back(nullptr);
    int n = 0;
    for (const auto& item : items) {
        QString text;
        if (item.window != nullptr) {
            text = QStringLiteral("&%1 %2").arg(n + 1).arg(
                static_cast<QMdiSubWindow*>(item.window)->windowTitle());
        } else {
            text = QStringLiteral("&More Windows...");
        }
        QAction* a = m_windowMenu->addAction(text);
        a->setCheckable(true);
        a->setChecked(n == checked);
        const int command = item.command;
        connect(a, &QAction::triggered, this, [this, command]() { OnCommand(command); });
        m_windowItems.push_back(a);
        m_windowItemTargets.push_back(item.window);
        ++n;
    }
}

CWindowMenuDlg::CWindowMenuDlg(QMdiArea* client, const std::vector<QMdiSubWindow*>& windows,
                               QWidget* parent)
    : QDialog(parent), m_client(client), m_windows(windows) {
    setObjectName(QStringLiteral("CWindowMenuDlg"));
    setWindowTitle(QStringLiteral("Windows"));
    auto* layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumWidth(320);
    QMdiSubWindow* active = client ? client->activeSubWindow() : nullptr;
    for (QMdiSubWindow* w : m_windows) {
        m_list->addItem(w->windowTitle());
        if (w == active) m_list->setCurrentRow(m_list->count() - 1);
    }
    layout->addWidget(m_list);
    auto* buttons = new QVBoxLayout;
    m_activate = new QPushButton(QStringLiteral("&Activate"), this);
    m_close = new QPushButton(QStringLiteral("&Close Window(s)"), this);
    auto* done = new QPushButton(QStringLiteral("OK"), this);
    buttons->addWidget(m_activate);
    buttons->addWidget(m_close);
    buttons->addStretch();
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(m_activate, &QPushButton::clicked, this, [this] { OnActivate(); });
    connect(m_close, &QPushButton::clicked, this, [this] { OnCloseWindows(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnActivate(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void CWindowMenuDlg::UpdateButtons() {
    const int chosen = static_cast<int>(m_list->selectedItems().size());
    m_activate->setEnabled(chosen == 1);
    m_close->setEnabled(chosen > 0);
}

void CWindowMenuDlg::OnActivate() {
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_windows.size())) return;
    QMdiSubWindow* w = m_windows[static_cast<size_t>(row)];
    if (m_client && m_client->subWindowList().contains(w)) {
        m_client->setActiveSubWindow(w);
        w->showNormal();
    }
    accept();
}

void CWindowMenuDlg::OnCloseWindows() {
    // From the last to the first, so that the rows left keep their windows.
    for (int row = m_list->count() - 1; row >= 0; --row) {
        if (!m_list->item(row)->isSelected()) continue;
        QMdiSubWindow* w = m_windows[static_cast<size_t>(row)];
        // A window that keeps itself open (its changes kept by the user) stays listed.
        if (m_client && m_client->subWindowList().contains(w) && !w->close()) continue;
        delete m_list->takeItem(row);
        m_windows.erase(m_windows.begin() + row);
    }
    UpdateButtons();
}

void CMainFrameBase::OnWindowItem(int command) {
    const auto& order = m_windowOrder.Order();
    if (command == kCmdMoreWindows) {
        // Every window of the list, the ones beyond the nine items included.
        std::vector<QMdiSubWindow*> windows;
        for (void* w : order) {
            auto* sub = static_cast<QMdiSubWindow*>(w);
            if (m_client->subWindowList().contains(sub)) windows.push_back(sub);
        }
        CWindowMenuDlg dialog(m_client, windows, this);
        dialog.exec();
        return;
    }
    const size_t index = static_cast<size_t>(command - kCmdWindowFirst);
    if (index >= order.size()) {
        return;
    }
    auto* w = static_cast<QMdiSubWindow*>(order[index]);
    if (m_client->subWindowList().contains(w)) {
        m_client->setActiveSubWindow(w);
        w->showNormal();
    }
}

void CMainFrameBase::RegisterFileType(uint16_t family, uint16_t subsetId, const CStr& pattern,
                                      bool sampleNamed, bool secondFlag) {
    m_fileTypes[subsetId] = SFileType{sampleNamed, secondFlag, pattern};
    if (m_fileTypes.size() == 1) {
        Subscribe(kCmdNew, [this](zEvent*) {
            OnNew();
            return 1;
        });
        Subscribe(kCmdNewMethod, [this](zEvent*) {
            if (m_newMethodWizard) {
                m_newMethodWizard();
            }
            return 1;
        });
        Subscribe(kCmdOpen, [this](zEvent*) {
            OnOpen();
            return 1;
        });
        Subscribe(kCmdCreateDirectory, [this](zEvent*) {
            OnCreateDirectory();
            return 1;
        });
        Subscribe(kCmdAuditTrail, [this](zEvent*) {
            OnAuditTrail();
            return 1;
        });
        Subscribe(kCmdListFiles, [this](zEvent*) {
            OnListFiles();
            return 1;
        });
        if (IsOptionKeySet(kOptionAccountMode) && CAccountInfo::Instance().GetAccountMode() != 1) {
            if (QAction* a = Action(kCmdNewMethod)) {
                a->setEnabled(false);
            }
        }
    }
    if (family != 1050 && family != 1620) {
        m_creatable[family].emplace(pattern, subsetId);  // the first id of a pattern stays
    }
}

void CMainFrameBase::SetFileTypePattern(uint16_t subsetId, const CStr& pattern) {
    m_fileTypes[subsetId] = SFileType{false, false, pattern};
}

bool CMainFrameBase::IsDocumentFile(const CStr& path) const {
    const QString name = QFileInfo(path.ToQString()).fileName();
    for (const auto& [id, type] : m_fileTypes) {
        (void)id;
        // The patterns are the file dialogs' ("*.SMP"); names match them whatever their case.
        if (!type.pattern.IsEmpty() && QDir::match(type.pattern.ToQString(), name)) {
            return true;
        }
    }
    return false;
}

bool CMainFrameBase::IsSampleNamedFile(const CStr& path) const {
    const QString ext = QFileInfo(path.ToQString()).suffix().toUpper();
    for (const auto& [id, type] : m_fileTypes) {
        (void)id;
        if (type.sampleNamed && PatternExt(type.pattern) == ext) {
            return true;
        }
    }
    return false;
}

uint16_t CMainFrameBase::ChooseFileType(const CStr& pattern, bool captioned, bool& chosen) {
    chosen = false;
    const QString ext = PatternExt(pattern);
    std::vector<uint16_t> candidates;
    for (const auto& [family, kinds] : m_creatable) {
        for (const auto& [p, id] : kinds) {
            (void)id;
            if (PatternExt(p) == ext) {
                candidates.push_back(family);
                break;
            }
        }
    }
    uint16_t family = 0;
    if (m_creatable.size() == 1) {
        family = m_creatable.begin()->first;
    } else if (candidates.size() == 1) {
        family = candidates.front();
    } else if (!candidates.empty()) {
        std::sort(candidates.begin(), candidates.end());
        if (chooseFamily) {
            family = chooseFamily(candidates, captioned);
        } else {
            CNewSampleTypeChoice dialog(captioned, &candidates, this);
            family = dialog.exec() == QDialog::Accepted ? dialog.GetChosenFamily() : 0;
        }
    }
    if (family == 0) {
        return 0;
    }
    const auto& kinds = m_creatable[family];
    for (const auto& [p, id] : kinds) {
        if (PatternExt(p) == ext && id != 0) {
            if (CFileSubsystem* files = GetFileSubsystem()) {
                // The family's own default file and model options become the current ones.
                files->GetFileManager().OpenDefaultFile(family);
                const CStr name = files->GetFileManager().GetFamilyName(id);
                if (!name.IsEmpty() && HasSubsetOptions(name)) {
                    SelectSubsetOptions(name);
                }
            }
            chosen = true;
            return id;
        }
    }
    return 0;
}

uint16_t CMainFrameBase::ChooseNewFileType(bool& chosen) {
    return ChooseFileType(CStr(u"*.SMP"), false, chosen);
}

uint16_t CMainFrameBase::ChooseDefaultDocumentType(bool& chosen) {
    return ChooseFileType(CStr(u"*.SMP"), true, chosen);
}

void CMainFrameBase::OnEditDefaultDocument() {
    CFileSubsystem* files = GetFileSubsystem();
    if (files == nullptr) {
        return;
    }
    for (const auto& [id, type] : m_fileTypes) {
        (void)type;
        CCoordSubset* def = files->GetDefaultDocument(id);
        if (def == nullptr || !def->IsOpen()) {
            continue;
        }
        for (CContainer* c : m_boxes) {
            if (c->GetParent() == nullptr && StoreRecordOf(c) == def) {
                if (c->Wnd()) {
                    c->Wnd()->BringToTop();
                }
                return;
            }
        }
    }
    bool chosen = false;
    const uint16_t id = ChooseDefaultDocumentType(chosen);
    if (!chosen) {
        return;
    }
    if (CCoordSubset* def = files->GetDefaultDocument(id); def && def->IsOpen()) {
        // The file subsystem keeps the default document: the container edits it and leaves it.
        OpenDocumentContainer(std::make_unique<CRecordDocument>(def));
    }
}

CContainer* CMainFrameBase::OpenDocumentContainer(std::unique_ptr<CRecordDocument> document) {
    if (!document || !document->IsOpen()) {
        return nullptr;
    }
    const QString stem = QFileInfo(document->GetFilePath().ToQString()).completeBaseName();
    // The container owns its record, which holds the document (or borrows it from its keeper).
    auto* container = new CContainer(new CShellContainerRecord(std::move(document)), true);
    if (!container->CreateFrame()) {
        // A container whose frame failed deletes itself (and its record) once its window is gone.
        CLogMessage().ShowWarning(CStr::FromQString(UiFormat(1397, {stem})));
        return nullptr;
    }
    if (container->Wnd()) {
        container->Wnd()->BringToTop();
    }
    return container;
}

CContainer* CMainFrameBase::CreateNewDocument(uint16_t subsetId, const CStr& path, bool named) {
    std::unique_ptr<CCoordSubset> record(CreateSubsetDocument(subsetId, CFileSpec(path), 4, true));
    if (!record || !record->IsOpen()) {
        CLogMessage().ShowWarning(
            CStr::FromQString(UiFormat(1397, {QFileInfo(path.ToQString()).completeBaseName()})));
        return nullptr;
    }
    auto doc = std::make_unique<CRecordDocument>(std::move(record));
    const CFAttrGroup attributes = doc->GetFileAttributes();
    RememberNewFileAttributes(path, attributes);
    CContainer* container = OpenDocumentContainer(std::move(doc));
    if (container == nullptr) {
        ForgetNewFileAttributes(path);
        return nullptr;
    }
    if (named) {
        container->SetTitle(QString());
    } else {
        container->SetNewRecord(true);
    }
    return container;
}

void CMainFrameBase::OnNew() {
    bool chosen = false;
    const uint16_t id = ChooseNewFileType(chosen);
    if (!chosen) {
        return;
    }
    const SFileType& type = m_fileTypes[id];
    // A name that no file in the folder has yet.
    const QString folder = m_documentFolder.ToQString();
    const QString ext = PatternExt(type.pattern);
    QString path;
    // A sample is named as its ID template names new samples; other kinds, and a sample whose
    // proposed name is taken, get the first free "UNTITLEDn".
    if (type.sampleNamed && proposeNewSampleFile) {
        path = proposeNewSampleFile(folder);
        if (!path.isEmpty() &&
            (QFileInfo::exists(path) || FindOpenContainer(CStr::FromQString(path)))) {
            path.clear();
        }
    }
    for (int n = 1; path.isEmpty() && n < 100000; ++n) {
        const QString candidate = QStringLiteral("%1/UNTITLED%2.%3").arg(folder).arg(n).arg(ext);
        if (!QFileInfo::exists(candidate) && !FindOpenContainer(CStr::FromQString(candidate))) {
            path = candidate;
        }
    }
    if (CContainer* created = CreateNewDocument(id, CStr::FromQString(path))) {
        // A new sample starts from the default sample's set-up and takes the next sample ID.
        PrepareOpenedDocument(created, true);
        // What the program set up is not the analyst's: closing it unchanged asks nothing.
        created->MarkUntouched();
    }
}

QStringList CMainFrameBase::RunFileSelector(const QString& title, const QStringList& filters,
                                            bool save, const QString& proposed) {
    QString folder = m_documentFolder.ToQString();
    if (!proposed.isEmpty() && !QFileInfo(proposed).path().isEmpty() &&
        QFileInfo(proposed).isAbsolute()) {
        folder = QFileInfo(proposed).path();
    }
    if (selectFiles) {
        return selectFiles(title, folder, filters, save);
    }
    // Saving runs the save presets (methods 15, other files 16), which may replace a file
    // unless the user lacks the rights; the other choices take existing files.
    const bool method =
        QFileInfo(proposed).suffix().compare(QStringLiteral("MTH"), Qt::CaseInsensitive) == 0;
    SFileSelectorSettings settings(save ? (method ? 15 : 16) : 1);
    settings.title = title;
    settings.filters = filters;
    settings.save = save;
    settings.multipleSelection = !save;
    settings.mustExist = !save;
    return CFileSelector(settings, folder, QFileInfo(proposed).fileName()).Select(this);
}

void CMainFrameBase::OnConvert() {
    const QStringList sources = RunFileSelector(
        QStringLiteral("Convert Files"),
        {QStringLiteral("Older sample files (*.MGD *.HIsh)"), QStringLiteral("All files (*)")},
        false);
    if (sources.isEmpty()) {
        return;
    }
    const auto pairs = PairConversions(
        sources, m_documentFolder.ToQString(),
        [this](const QString& target) {
            CContainer* c = FindOpenContainer(CStr::FromQString(target));
            // Open in a container that will not close (the user kept its changes): skipped.
            return c != nullptr && !c->Close(true);
        },
        [](const QString& target) {
            CLogMessage ask;
            ask.AskYesNoCancel(CStr::FromQString(UiFormat(1502, {target})));
            return ask.IsYes() ? 1 : ask.IsNo() ? 2 : 3;
        });
    if (pairs.empty()) {
        return;
    }
    const QString result = ConvertFiles(pairs, 0, GetFileConverter());
    lastConvertResult = result;
    CLogMessage().PostNote(CStr::FromQString(result));
}

void CMainFrameBase::OnOpen() {
    // The open selector: the registered document types, all documents together and all files,
    // with the two extra list columns. A name that does not exist yet makes a new document, so
    // the chosen files need not exist.
    SFileSelectorSettings settings(3);
    settings.showExtraColumn1640 = true;
    settings.showExtraColumn1641 = true;
    settings.mustExist = false;
    settings.filters = DocumentTypeFilters(true, true);
    // It starts in the sample files' location and leaves the user's folder there.
    CFileSubsystem* files = GetFileSubsystem();
    CFileSelectorInfo* samples =
        files && files->HasDirectoryInfo(1) ? &files->GetDirectoryInfo(1) : nullptr;
    // Where the user last opened sample files, the sample model proposes a new sample's name.
    QString proposed;
    if (samples && proposeNewSampleFile &&
        QDir::match(QStringLiteral("*.SMP"), samples->m_spec.GetFileName().ToQString())) {
        proposed = proposeNewSampleFile(samples->GetBrowseLocation().ToQString());
    }
    OpenFiles(RunKindSelector(settings, proposed, nullptr, samples), proposed);
}

void CMainFrameBase::OpenWhenReleased(const CStr& path, bool asNewRecord) {
    // Opening the file for writing while its maker still holds it would be refused: the window
    // opens once no record of the program holds the file any more.
    const CStr full = AbsolutePath(path);
    auto* timer = new QTimer(this);
    timer->setInterval(kReleasePollMs);
    auto waited = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, full, asNewRecord, waited]() {
        CFileManager* manager = GetProgramFileManager();
        const bool held = manager && manager->FindBySpec(CFileSpec(full)) != nullptr;
        if (held && ++*waited * kReleasePollMs < kReleaseWaitMs) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        // Still held after the wait: the open below says it could not open the file.
        if (!OpenFiles({full.ToQString()})) {
            return;
        }
        if (CContainer* container = FindOpenContainer(full); container && asNewRecord) {
            m_provisionalFiles[container] = QFileInfo(full.ToQString()).absoluteFilePath();
            container->SetNewRecord(true);
            // Like a new sample, it waits for its first save under a name of the user's: its
            // Save As button is offered, and closing it asks.
            container->SetModified(true);
        }
    });
    timer->start();
}

bool CMainFrameBase::OpenFiles(const QStringList& files, const QString& proposedNew) {
    bool all = true;
    const bool newFile =
        files.size() == 1 && !proposedNew.isEmpty() &&
        QFileInfo(files.front()).absoluteFilePath() == QFileInfo(proposedNew).absoluteFilePath();
    for (const QString& file : files) {
        const CStr path = CStr::FromQString(QFileInfo(file).absoluteFilePath());
        if (openReferencedFile && openReferencedFile(*this, path.ToQString())) continue;
        if (CContainer* open = FindOpenContainer(path)) {
            if (open->Wnd()) {
                open->Wnd()->BringToTop();
            }
            continue;
        }
        if (CCoordSubset* def = DefaultDocumentOf(path)) {
            // The file subsystem keeps its default document open: the container edits that one.
            if (def->IsOpen()) {
                OpenDocumentContainer(std::make_unique<CRecordDocument>(def));
            }
            continue;
        }
        if (QFileInfo::exists(file)) {
            // A file that holds no record at all (empty, or its header cut off or damaged) is
            // named with its cause before the store tries to read it.
            const QString shown = CFileSpec(path).GetCompactPath(54).ToQString();
            const bool empty = QFileInfo(file).isFile() && QFileInfo(file).size() == 0;
            if (empty || (QFileInfo(file).isFile() &&
                          SSubsetFileAttributes(CFileSpec(path)).m_loaded == 0)) {
                CLogMessage().ShowWarning(CStr::FromQString(
                    UiFormat(empty ? kTextFileEmpty : kTextFileDamaged, {shown})));
                all = false;
                continue;
            }
            // Opening only reads: nothing is written to the file until the user saves it.
            std::unique_ptr<CCoordSubset> record(OpenSubsetDocument(CFileSpec(path), 4, true));
            if (!record || !record->IsOpen()) {
                CLogMessage().ShowWarning(CStr::FromQString(UiFormat(kTextFileDamaged, {shown})));
                all = false;
                continue;
            }
            auto document = std::make_unique<CRecordDocument>(std::move(record));
            // A file of another type than the sample that was never used is marked used; like
            // every change on opening, it waits for the user's save.
            const bool marked =
                QFileInfo(file).suffix().compare(QStringLiteral("SMP"), Qt::CaseInsensitive) != 0 &&
                document->MarkStateUsed();
            CContainer* container = OpenDocumentContainer(std::move(document));
            if (container == nullptr) {
                all = false;
                continue;
            }
            if (marked) {
                container->SetModified(true);
            }
            PrepareOpenedDocument(container, false);
            if (checkOpenedModel) {
                checkOpenedModel(*container);
            }
        } else {
            bool chosen = false;
            const uint16_t id = ChooseFileType(path, false, chosen);
            if (!chosen) {
                all = false;
                continue;
            }
            // The user named the file and agreed to its making: the document is made for that
            // name and its window is called after it; its first save writes it there.
            CContainer* created = CreateNewDocument(id, path, true);
            if (created != nullptr) {
                PrepareOpenedDocument(created, newFile);
                created->SetModified(true);
            }
            all = created != nullptr && all;
        }
    }
    return all;
}

void CMainFrameBase::OnSampleSaved(const CFileSpec& /*saved*/, const CFileSpec& target) {
    // The default document's own save below is announced too.
    if (m_reloading) return;
    CFileSubsystem* files = GetFileSubsystem();
    if (files == nullptr) return;
    std::vector<CCoordSubset*> reloaded;
    for (const auto& [family, kinds] : m_creatable) {
        (void)kinds;
        CCoordSubset* def = files->GetDefaultDocument(family);
        // Families without a default document of their own share the general one: it is
        // written once.
        if (def == nullptr || !def->IsOpen() || !def->GetFileSpec().IsEqual(target) ||
            std::find(reloaded.begin(), reloaded.end(), def) != reloaded.end())
            continue;
        reloaded.push_back(def);
        m_reloading = true;
        if (auto* sample = dynamic_cast<CGasAdsSample*>(def);
            sample && sample->StoresSampleIdControl()) {
            if (CCoordSubset* control = sample->GetPart(kSubsetSampleIdControl))
                control->LoadFromFile(sample->GetRootFile());
        }
        def->Create(CFileSpec());
        m_reloading = false;
    }
}

CCoordSubset* CMainFrameBase::DefaultDocumentOf(const CStr& path) const {
    CFileManager* manager = GetProgramFileManager();
    CFileSubsystem* files = GetFileSubsystem();
    if (manager == nullptr || files == nullptr || !manager->IsDefaultFile(CFileSpec(path))) {
        return nullptr;
    }
    for (const auto& [id, type] : m_fileTypes) {
        (void)type;
        CCoordSubset* def = files->GetDefaultDocument(id);
        if (def && def->GetFileSpec().IsEqual(CFileSpec(path))) {
            return def;
        }
    }
    return nullptr;
}

void CMainFrameBase::PrepareOpenedDocument(CContainer* container, bool fresh) {
    CShellDocument* document = ShellDocumentOf(container);
    if (document == nullptr || !prepareOpenedSample) {
        return;
    }
    // What the sample does on opening changes it in memory only: its forms show what it now
    // holds. A new sample waits for its first save; an existing one only had its "$" filled in
    // with a sample ID, which is no change of the user's: closing it asks nothing, and its file
    // keeps the "$" until the user saves a change.
    if (prepareOpenedSample(*document, fresh)) {
        container->RefreshAll();
        if (fresh) {
            container->SetModified(true);
        }
    }
}

void CMainFrameBase::CloseAtOnce(CContainer* container) {
    container->SetModified(false);
    container->Close(true);
}

CContainer* CMainFrameBase::FindOpenContainer(const CStr& path) const {
    const QString wanted = QFileInfo(path.ToQString()).absoluteFilePath();
    for (CContainer* c : m_boxes) {
        const IContainerRecord* record = c->GetParent() == nullptr ? c->GetRecord() : nullptr;
        if (record && !record->GetFilePath().isEmpty() &&
            QFileInfo(record->GetFilePath()).absoluteFilePath() == wanted) {
            return c;
        }
    }
    return nullptr;
}

void CMainFrameBase::RegisterWindow(CContainer* container) {
    if (container && std::find(m_boxes.begin(), m_boxes.end(), container) == m_boxes.end()) {
        m_boxes.push_back(container);
    }
}

void CMainFrameBase::UnregisterWindow(CContainer* container) {
    auto it = std::find(m_boxes.begin(), m_boxes.end(), container);
    if (it != m_boxes.end()) {
        m_boxes.erase(it);
    }
    // A file made for the window's new record that the user never saved under its name goes
    // with the window: only what the user saves is left.
    if (auto made = m_provisionalFiles.find(container); made != m_provisionalFiles.end()) {
        const QString path = made->second;
        m_provisionalFiles.erase(made);
        if (!FindOpenContainer(CStr::FromQString(path))) {
            QFile::remove(path);
        }
    }
}

CContainer* CMainFrameBase::GetActiveContainer() const {
    // The current window, also while the program is not the active application.
    QMdiSubWindow* active = m_client->currentSubWindow();
    if (active == nullptr) {
        return nullptr;
    }
    // A page of a container (a child with a window of its own) counts as its top-level container.
    std::function<bool(CContainer*)> shows = [&](CContainer* c) {
        if (c->Wnd() && c->Wnd()->Outer() == active) {
            return true;
        }
        for (int i = 0; i < c->ChildCount(); ++i) {
            if (CContainer* child = c->GetChild(i); child && shows(child)) {
                return true;
            }
        }
        return false;
    };
    for (CContainer* c : m_boxes) {
        if (shows(c)) {
            return c->GetRootContainer();
        }
    }
    return nullptr;
}

void CMainFrameBase::AddReportFrame(QWidget* frame) {
    m_reportFrames.push_back(frame);
}

void CMainFrameBase::RemoveReportFrame(QWidget* frame) {
    auto it = std::find(m_reportFrames.begin(), m_reportFrames.end(), frame);
    if (it != m_reportFrames.end()) {
        m_reportFrames.erase(it);
    }
}

void CMainFrameBase::ShowReportFrame(QWidget* frame) {
    QMdiSubWindow* window = m_client->addSubWindow(frame);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The frame ends itself (its Close button, a hidden frame's output done): its window goes
    // with it rather than staying empty.
    connect(frame, &QObject::destroyed, window, &QObject::deleteLater);
    // A report window opens at the size a child window gets by default, three quarters of the
    // work area each way, not at the size of its first drawn page: placed beside an analyzer's
    // windows it would otherwise be squeezed into what room is left.
    const QSize area = m_client->viewport()->size();
    window->resize(area.width() * 3 / 4, area.height() * 3 / 4);
    window->show();
    // Where the least covered place would run it past the work area's edge, it comes back in.
    const QPoint at = window->pos();
    window->move(std::clamp(at.x(), 0, std::max(0, area.width() - window->width())),
                 std::clamp(at.y(), 0, std::max(0, area.height() - window->height())));
}

QSize CMainFrameBase::GetBarSize() const {
    return QSize(m_client->width(), 23);
}

bool CMainFrameBase::CloseAllContainers() {
    bool all = true;
    // The record containers first, the newest first; one that keeps its window open (its save
    // failed or the user chose Cancel) stays in front.
    const std::vector<CContainer*> boxes = m_boxes;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (std::find(m_boxes.begin(), m_boxes.end(), *it) == m_boxes.end()) {
            continue;
        }
        if (!(*it)->Close(true)) {
            if ((*it)->Wnd()) {
                (*it)->Wnd()->BringToTop();
            }
            all = false;
        }
    }
    return all;
}

void CMainFrameBase::DestroyAllContainers() {
    const std::vector<CContainer*> boxes = m_boxes;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (std::find(m_boxes.begin(), m_boxes.end(), *it) != m_boxes.end()) CloseAtOnce(*it);
    }
    // A closed container deletes itself from a posted call: the calls run now, while the file
    // subsystem its documents belong to is still there.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

void CMainFrameBase::RequestClose(int message) {
    m_forcedClose = true;
    m_forcedMessage = message;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool CMainFrameBase::RunCloseSequence() {
    if (m_forcedClose && m_forcedMessage != 0) {
        CLogMessage().ShowWarning(CStr::FromQString(UiText(m_forcedMessage)));
    }
    if (canClose && !canClose() && !m_forcedClose) {
        return false;
    }
    m_placement.Detach(true);
    if (!CloseAllContainers() && !m_forcedClose) {
        return false;
    }
    m_closing = true;
    if (onClosing) {
        onClosing();
    }
    m_menuEvents.Unsubscribe(this, kEvMenuCommand);
    return true;
}

void CMainFrameBase::closeEvent(QCloseEvent* event) {
    m_frameEvents.FireEvent(nullptr, kEvFrameNotify, 16);
    if (!m_closing && !RunCloseSequence()) {
        event->ignore();
        return;
    }
    CMdiMainWindow::closeEvent(event);
    // The main window closed ends the program, as its Exit says: a window of its own that is
    // still open (an instrument's log) would otherwise keep the program running with no menu
    // left to end it. Such windows close with it, so that the last window closed ends the
    // program's loop as for any other exit.
    if (!event->isAccepted()) return;
    // Closing one window may delete others (its own dialogs): each is looked at through a guard.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
    for (const QPointer<QWidget>& w : windows) {
        if (w && w != this && w->isWindow() && w->isVisible()) w->close();
    }
}

void CMainFrameBase::RestorePlacement(const CStr& settingsFile) {
    m_settingsFile = settingsFile;
    m_placement.Init(settingsFile, CStr(u"private"), CStr(u"MainWinPos"), 0);
    m_placement.Attach(this, true);
}
