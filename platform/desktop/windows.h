#pragma once
// Window classes standing in for the MFC dialog, form view and MDI frames. They only build the
// controls of a template and route the window-level notifications to their owners; the rules
// live in the form framework above.
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QStatusBar;

enum { IDOK = 1, IDCANCEL = 2, IDABORT = 3 };

// A dialog built from a template table.
class CDialogWindow : public QDialog {
public:
    CDialogWindow(int templateId, QWidget* parent);
    int TemplateId() const { return m_templateId; }
    bool HasTemplate() const { return m_hasTemplate; }

    std::function<void()> onOkCommand;      // OK button, Return on the default button
    std::function<void()> onCancelCommand;  // Cancel button, Escape, the close box
    std::function<void()> onDestroying;

    void EndDialog(int result);  // ends a modal run (or hides a modeless dialog)

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int m_templateId;
    bool m_hasTemplate = false;
};

// A child window built from a template (the window half of a form view).
class CFormWindow : public QWidget {
public:
    CFormWindow(int templateId, QWidget* parent);
    bool HasTemplate() const { return m_hasTemplate; }
    std::function<void()> onFocusIn;
    std::function<void(int, int)> onResized;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool m_hasTemplate = false;
};

// The size a template's controls take when laid out, or an invalid size for an unknown template.
QSize MeasureTemplate(int templateId);

// A plain child window with hooks for size, paint and focus (plain views and drawing views).
class CPlainWindow : public QWidget {
public:
    explicit CPlainWindow(QWidget* parent);
    std::function<void(int, int)> onResized;
    std::function<void(QPainter&)> onPaint;
    std::function<void()> onFocusIn;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

// The MDI child frame. Closing asks onCanClose first; destruction is reported once.
class CMdiChildFrame : public QWidget {
public:
    explicit CMdiChildFrame(QWidget* parent = nullptr);
    ~CMdiChildFrame() override;

    std::function<bool()> onCanClose;
    std::function<void()> onClosing;
    std::function<void()> onDestroying;
    std::function<void(int, int, int)> onResized;  // type 0 normal, 1 minimised, 2 maximised
    std::function<void(int, int)> onMoved;
    std::function<void(bool)> onActivated;

    QStatusBar* StatusBar();
    QWidget* Outer();  // the MDI sub-window when hosted, else this
    // The size the frame's contents ask for: the frame has no layout of its own, so without it
    // the MDI sub-window would size itself to its title bar.
    void SetPreferredSize(const QSize& size);
    QSize sizeHint() const override;
    // Sizes the hosting sub-window (or the frame itself) to show the preferred size, within the
    // area it lies in, and moves it back into that area where it reached out.
    void FitOuterToPreferredSize();
    void BringToTop();
    void PostClose();   // posts a close request through the event loop
    void DestroyNow();  // destroys without asking (reports destroying once)

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool event(QEvent* e) override;

private:
    QStatusBar* m_status = nullptr;
    QSize m_preferred;
    bool m_destroyReported = false;
};

// The MDI main window.
class CMdiMainWindow : public QMainWindow {
public:
    CMdiMainWindow();
    QMdiArea* Area() const { return m_area; }
    QMdiSubWindow* AddChild(CMdiChildFrame* frame);
    static CMdiMainWindow* Instance();  // the one main window, or null

private:
    QMdiArea* m_area;
};
