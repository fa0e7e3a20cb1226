#pragma once
// Views and frames hosting fields inside the MDI main window: the child frame with its views,
// status bar and size limits; the link a view keeps to its frame; form views built from a
// template, plain views with one row of laid-out fields, drawn views; the row of command
// buttons; the hidden tab markers that carry the focus from one view to the next.
#include <QColor>
#include <QPointer>
#include <QRect>
#include <vector>

#include "desktop/ui/base_view.h"
#include "desktop/ui/field.h"
#include "platform/desktop/windows.h"

class CDC;
class CMMViewFrame;
class QStatusBar;

class CMMFrameInterface {
public:
    virtual ~CMMFrameInterface();
    virtual int Query() { return 0; }
    virtual void SetFocus() {}
    virtual void RememberFirstField() {}
    virtual void RememberLastField() {}
    virtual void CreateTabMarkers() {}
    virtual QWidget* GetFrameWnd() const = 0;
    virtual bool CanActivate() = 0;
    virtual int GetMinWidth() { return 0; }
    virtual int GetMinHeight() { return 0; }
    virtual bool HandleMnemonicKey(QChar) { return false; }

    QRect m_minTrack, m_maxTrack;
    CMMViewFrame* m_frame = nullptr;
};

class CMMViewFrame : public CEventServer {
public:
    CMMViewFrame();
    ~CMMViewFrame() override;
    CMMViewFrame(const CMMViewFrame&) = delete;
    CMMViewFrame& operator=(const CMMViewFrame&) = delete;

    bool Create(const QRect& rect = {});
    CMdiChildFrame* Wnd() const { return m_wnd.data(); }
    void AttachView(CMMFrameInterface* view, int index = -1);
    CMMFrameInterface* FirstActiveView();
    CMMFrameInterface* LastActiveView();
    void SetMinTrackRect(const QRect& r);
    void SetMaxTrackRect(const QRect& r);
    bool HasMaximiseBox() const { return m_maximiseBox; }
    CMMFrameInterface* ActiveView() const { return m_active; }
    const std::vector<CMMFrameInterface*>& Views() const { return m_views; }
    QStatusBar* StatusBar();
    // Asks to close (as the close box does); answers whether the frame closed.
    bool CloseFrame();
    void DestroyFrame();

    virtual void DetachView(CMMFrameInterface* view);
    // Every view that links to this frame; they are unlinked when the frame goes.
    void Know(CMMFrameInterface* view);
    void Forget(CMMFrameInterface* view);
    virtual void Activate();
    virtual void SetStatusText(const QString& text);
    virtual void OnErrorStateChanged(bool) {}
    virtual bool FocusNextView();
    virtual bool FocusPreviousView();
    virtual void SetActiveView(CMMFrameInterface* view);
    virtual bool CreateViews() { return false; }
    virtual void OnClosing() {}
    virtual bool CanClose() { return true; }
    virtual void OnDestroying() {}
    virtual void OnSized(int, int, int) {}
    virtual void OnMoved(int, int) {}
    virtual void OnMDIActivated(bool) {}

protected:
    std::vector<CMMFrameInterface*> m_views;
    CMMFrameInterface* m_active = nullptr;
    QColor m_background;
    bool m_created = false;
    bool m_maximiseBox = true;
    bool m_maxTrackSet = false;
    QRect m_minTrack, m_maxTrack;
    QPointer<CMdiChildFrame> m_wnd;
    QStatusBar* m_status = nullptr;
    std::vector<CMMFrameInterface*> m_known;
};

// The hidden first and last tab stops of a view.
class CMMTabField : public CMMField {
public:
    CMMTabField(unsigned id, CMMFrameInterface* owner) : CMMField(id), m_owner(owner) {}
    bool Attach(CMMBaseView* view) override;
    bool IsUsable() override { return false; }
    void OnFocusGained(QWidget*) override;
    void OnFocusLost(QWidget*) override {}

private:
    CMMFrameInterface* m_owner;
};

class CMMFormView : public CMMBaseView, public CMMFrameInterface {
public:
    CMMFormView(CMMViewFrame* frame, unsigned templateId, const QRect& rect = {},
                bool keepDefaultScrolling = false);
    ~CMMFormView() override;

    QWidget* GetWnd() const override { return m_wnd.data(); }
    QWidget* GetFrameWnd() const override { return m_wnd.data(); }
    bool CanActivate() override { return HasFields(); }
    bool HasFields() override;
    void SetFocus() override { SetFocusToCurrentField(); }
    void RememberFirstField() override { m_current = PreferredFirstField(); }
    void RememberLastField() override { m_current = PreferredLastField(); }
    void CreateTabMarkers() override;
    bool HandleMnemonicKey(QChar c) override { return HandleMnemonic(c); }
    void SetStatusText(const QString& text) override;
    void OnFieldInvalid(CMMField*) override;
    void OnFieldValid(CMMField*) override;
    QSize GetTemplateSize() const;
    virtual void OnDestroying() {}
    virtual void OnSized(int, int, int) {}
    // Destroys the window (fields are un-subclassed first).
    void DestroyWindow();

protected:
    QPointer<CFormWindow> m_wnd;
    QColor m_background;
};

class CMMView : public CMMBaseView, public CMMFrameInterface {
public:
    enum ELayout { kRight = 1, kLeft = 2, kLeftSpread = 3 };
    CMMView(QWidget* parent, const QRect& rect = {}, unsigned templateId = 0);
    ~CMMView() override;
    QWidget* GetWnd() const override { return m_wnd.data(); }
    QWidget* GetFrameWnd() const override { return m_wnd.data(); }
    bool CanActivate() override { return HasFields(); }
    void SetFocus() override { SetFocusToCurrentField(); }
    void RememberFirstField() override { m_current = PreferredFirstField(); }
    void RememberLastField() override { m_current = PreferredLastField(); }
    void CreateTabMarkers() override;
    bool HandleMnemonicKey(QChar c) override { return HandleMnemonic(c); }
    void AddLayoutField(CMMField* field, int mode);
    // Lays out a field that is already one of the view's, ahead of every other laid-out field.
    void LayoutFieldFirst(CMMField* field, int mode);
    // The width the laid-out fields need side by side, with their gaps and margins.
    int LayoutWidth() const;
    virtual void LayoutFields();
    virtual void OnSized(int, int) { LayoutFields(); }
    CPlainWindow* Window() const { return m_wnd.data(); }

protected:
    struct SLayout {
        CMMField* field;
        int mode;
    };
    std::vector<SLayout> m_layout;
    QPointer<CPlainWindow> m_wnd;
    int m_minLayoutWidth = 0;
};

class CMMDrawView : public CMMBaseView, public CMMFrameInterface {
public:
    CMMDrawView(QWidget* parent, const QRect& rect, QColor background);
    ~CMMDrawView() override;
    QWidget* GetWnd() const override { return m_wnd.data(); }
    QWidget* GetFrameWnd() const override { return m_wnd.data(); }
    bool CanActivate() override { return false; }
    bool HasFields() override { return false; }
    bool HandleMnemonic(QChar) override { return false; }
    void MoveTo(const QRect& r);
    virtual void Draw(CDC& dc) = 0;

protected:
    QPointer<CPlainWindow> m_wnd;
    QColor m_background;
};

// A row of command buttons (control ids 600 onward).
class CStatusButtonView : public CMMView {
public:
    struct SRow {
        unsigned commandId;
        int captionId;
        unsigned offset;
    };
    CStatusButtonView(QWidget* parent, int width, unsigned baseCommand,
                      const std::vector<SRow>& rows, int mode);
    int GetMinWidth() override;
    int GetMinHeight() override;
    void LayoutFields() override;
};

void DrawProgressBar(CDC& dc, const QRect& rect, QColor colour, const QString& caption,
                     int percent);

// The dialog font every field uses when it creates its own control.
QFont GetDialogFont();
int GetScreenDpiY();
