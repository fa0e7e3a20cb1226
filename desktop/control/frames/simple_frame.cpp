#include "desktop/control/frames/simple_frame.h"

#include "desktop/control/frames/frame_placement.h"

#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <vector>

#include "desktop/control/views/content_size.h"

#include "desktop/instrument/inst_system.h"
#include "platform/desktop/windows.h"

CInstrumentSimpleFrame::CInstrumentSimpleFrame(CInstrumentSimpleController& controller)
    : m_rController(controller) {
    const CInstrumentSimpleController::SViews& v = controller.Views();
    auto* w = new CMdiChildFrame();
    m_pWnd = w;
    if (CMdiMainWindow* main = CMdiMainWindow::Instance()) main->AddChild(w);
    w->onCanClose = [this] { return m_rController.CanClose(); };
    w->onDestroying = [this] {
        m_fWindowGone = true;
        KeepFramePlacement(m_rController, m_pWnd ? m_pWnd->Outer() : nullptr);
        m_rController.OnFrameClosed(true);
    };
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A view without its factory is left out and takes no height.
    if (v.main) m_pMain = v.main(w);
    if (v.middle) m_pMiddle = v.middle(w);
    if (v.bottom) m_pBottom = v.bottom(w);
    if (m_pMain) layout->addWidget(m_pMain, 1);
    if (m_pMiddle) {
        m_pMiddle->setFixedHeight(v.middleHeight);
        layout->addWidget(m_pMiddle);
    }
    if (m_pBottom) {
        m_pBottom->setFixedHeight(v.bottomHeight);
        layout->addWidget(m_pBottom);
    }
    m_iPreferredHeight = v.preferredHeight;
    m_iPreferredWidth = v.preferredWidth;
    w->setWindowTitle(QString::fromStdU16String(controller.GetCaption(false).Text()));
    if (m_iPreferredWidth > 0 && m_iPreferredHeight > 0)
        w->Outer()->resize(m_iPreferredWidth, m_iPreferredHeight);
    const bool placed = RestoreFramePlacement(controller, w->Outer());
    w->show();
    // Without a place of its own the window opens large enough for what its views draw at a
    // fixed size (a schematic, the status table's columns), not cut at their edges.
    if (!placed) {
        layout->activate();
        QSize lack(0, 0);
        for (QWidget* view : {m_pMain, m_pMiddle, m_pBottom}) {
            if (!view) continue;
            const QSize need = ContentSizeOf(view);
            lack = lack.expandedTo(QSize(need.width() - view->width(),
                                         view == m_pMain ? need.height() - view->height() : 0));
        }
        if (lack.width() > 0 || lack.height() > 0)
            w->Outer()->resize(w->Outer()->size() + lack.expandedTo(QSize(0, 0)));
    }
    // Inside the main window's area, not past its edge; a window without a place of its own opens
    // beside or below the others (the instrument and status windows open together), not over
    // their controls, and where the area has no such place at least clear of the windows of its
    // own analyzer.
    KeepFrameInsideArea(w->Outer());
    if (!placed) PlaceClearOfOtherFrames(w->Outer(), SiblingWindows(w->Outer()));
    Siblings().push_back({controller.Config(), w->Outer()});
}

std::vector<CInstrumentSimpleFrame::SSibling>& CInstrumentSimpleFrame::Siblings() {
    static std::vector<SSibling> windows;
    return windows;
}

std::vector<QWidget*> CInstrumentSimpleFrame::SiblingWindows(const QWidget* except) const {
    auto& all = Siblings();
    all.erase(std::remove_if(all.begin(), all.end(), [](const SSibling& s) { return !s.window; }),
              all.end());
    std::vector<QWidget*> own;
    for (const SSibling& s : all)
        if (s.config == m_rController.Config() && s.window != except) own.push_back(s.window);
    return own;
}

CInstrumentSimpleFrame::~CInstrumentSimpleFrame() {
    if (!m_fWindowGone && m_pWnd) {
        // The program ends with the window open: its place is kept with the open flag.
        KeepFramePlacement(m_rController, m_pWnd->Outer());
        m_pWnd->onDestroying = nullptr;
        m_pWnd->onCanClose = nullptr;
        m_pWnd->DestroyNow();
    }
}

void CInstrumentSimpleFrame::SetBottomHeight(int height) {
    if (!m_pBottom) return;
    m_pBottom->setFixedHeight(height);
    if (m_pWnd && m_pWnd->layout()) m_pWnd->layout()->activate();
}

void CInstrumentSimpleFrame::BringToTop() {
    if (m_pWnd) {
        m_pWnd->Outer()->show();
        m_pWnd->BringToTop();
    }
}

bool CInstrumentSimpleFrame::IsMinimized() const {
    return m_pWnd && m_pWnd->Outer()->isMinimized();
}

CInstrumentSimpleController::CInstrumentSimpleController(CInstConfigBase* config,
                                                         const CInstrumentControllerDescriptor& d,
                                                         SViews views, bool open)
    : CInstrumentControllerBase(config, d), m_Views(std::move(views)) {
    // With a configuration the settings file says whether the window was open at the last end.
    AttachWizard(nullptr, config ? SavedOpenFlag() : open);
}

std::unique_ptr<CInstrumentSystemFrame> CInstrumentSimpleController::CreateFrame() {
    return std::make_unique<CInstrumentSimpleFrame>(*this);
}

void RegisterSimpleWindowMaker(CInstrumentSimpleController::SViews logViews) {
    using SViews = CInstrumentSimpleController::SViews;
    CInstrumentSystemBase::SetWindowControllerMaker(
        [logViews = std::move(logViews)](
            CInstrumentSystemBase& system, const CInstrumentSystemBase::SWindowDescriptor& d,
            const std::shared_ptr<void>& views) -> std::shared_ptr<void> {
            SViews v = views ? *static_cast<const SViews*>(views.get()) : logViews;
            if (!v.main) return nullptr;
            const CInstrumentControllerDescriptor desc{
                static_cast<uint16_t>(d.offset),
                static_cast<uint16_t>(d.initiallyOpen ? 1 : 0),
                d.windowName,
                d.caption,
                d.icon,
                d.minimizedCaption};
            return std::make_shared<CInstrumentSimpleController>(system.GetConfig().get(), desc,
                                                                 std::move(v), d.initiallyOpen);
        });
}
