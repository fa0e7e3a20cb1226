// The application log's window side: the message log window (the newest lines of the log, made
// once on demand and then only shown and hidden), the modeless notes and the message boxes. It is
// the program's message sink; the application log calls it for every line and message.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "desktop/core/log.h"

class QListWidget;
class QWidget;
class QLabel;
class CLogWindowSink;

enum ELogWindowTemplates : unsigned {
    kErrorLogTemplate = 1070,
    kNoteTemplate = 1071,
    kNoteTemplatePlain = 1072,
    kCtlErrorLogList = 100,
    kCtlNoteText = 1007,
    kMsgLogWindowTitle = 2560,
};

// Where notes open: the parent's work area in screen coordinates (a main window's central
// widget), empty without a parent.
QRect NoteArea(const QWidget* parent);
// The top-left corner of a note of the size over the area, with the notes open at `open` (in the
// order they opened).
QPoint NotePosition(const QRect& area, const QSize& note, const std::vector<QRect>& open);

// One open note: a modeless window with the text.
class CMessagePost {
public:
    CMessagePost(CLogWindowSink& owner, const CStr& text, bool layout, QWidget* parent);
    ~CMessagePost();
    CMessagePost(const CMessagePost&) = delete;
    CMessagePost& operator=(const CMessagePost&) = delete;
    const CStr& Text() const { return m_text; }
    void SetText(const CStr& text);
    QWidget* Window() const { return m_wnd.data(); }

private:
    CLogWindowSink& m_owner;
    CStr m_text;
    QPointer<QWidget> m_wnd;
    QLabel* m_label = nullptr;
};

class CLogWindowSink : public CMessageSink {
public:
    static constexpr size_t kMaxPending = 100;
    static constexpr int kMaxListLines = 100;

    // How a message box is shown: answers 0 Yes/OK, 1 No, 2 Cancel. The default shows a Qt
    // message box; tests put in their own.
    using BoxRunner = std::function<int32_t(const CStr& text, int32_t kind, QWidget* parent)>;
    // Where the log window goes (an MDI area); the default shows it as a window of its own.
    using WindowPlacer = std::function<void(QWidget* window)>;
    // The main window; null while there is none.
    using MainWindow = std::function<QWidget*()>;

    CLogWindowSink();
    ~CLogWindowSink() override;

    void SetBoxRunner(BoxRunner runner) { m_runBox = std::move(runner); }
    void SetWindowPlacer(WindowPlacer placer) { m_place = std::move(placer); }
    void SetMainWindow(MainWindow main) { m_main = std::move(main); }

    void AddLine(const CStr& line) override;
    void ShowLogWindow(bool show) override;
    int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) override;
    bool UpdateNote(const CStr& text, const CStr& newText) override;

    QWidget* LogWindow() const { return m_window.data(); }
    QListWidget* LogList() const { return m_list.data(); }
    const std::deque<CStr>& PendingLines() const { return m_pending; }
    const std::vector<CMessagePost*>& Notes() const { return m_notes; }
    bool IsBoxShowing() const { return m_boxShowing; }

private:
    friend class CMessagePost;
    void ForgetNote(CMessagePost* note);
    bool CreateLogWindow();

    std::deque<CStr> m_pending;
    QPointer<QWidget> m_window;
    QPointer<QListWidget> m_list;
    std::vector<CMessagePost*> m_notes;
    bool m_boxShowing = false;
    BoxRunner m_runBox;
    WindowPlacer m_place;
    MainWindow m_main;
};
