/*
 * Gives the desktop tests one shared QApplication, helpers that run the event loop and move the
 * focus, and a message sink that records and answers messages. A CScopedSink redirects the log and
 * installs the sink for its lifetime, then puts the program path back. While it is installed, a
 * message reaches CTestSink::ShowMessage, which notes its text with the matching framework id and
 * passes a queued answer to the scripted base class. The PrintTo overloads make Qt values readable
 * in failed expectations.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "desktop/core/app_paths.h"

// LeakSanitizer looks this function up by name, hence the C linkage. Leaks with libfontconfig in
// their stack are not reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

QApplication& TestApp() {
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char arg0[] = "desktop_ui_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    // Tests share the process with others: a window an earlier test closed with a deferred delete
    // goes now, not inside this test's first event loop (where it could take this test's
    // dialogs with it as their owner).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return *app;
}

void Pump() {
    // Handling one event can post others, so several short rounds are run.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void FocusOn(QWidget* w) {
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    // A widget gets the real keyboard focus only in an active window. The wait is limited to 200
    // ms and its result ignored.
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    w->setFocus(Qt::OtherFocusReason);
    Pump();
}

namespace {
// The framework's own message ids; a shown text is matched against each id's text with its
// placeholders (%s, %d, %1% ...) standing for anything.
const int kFrameworkIds[] = {1403, 1700, 1701, 1702, 1703, 1704, 1705, 1706, 1707, 1708, 1709,
                             1710, 1711, 1712, 1713, 1714, 1715, 1716, 1717, 1718, 1719, 1720,
                             1721, 1722, 1734, 1771, 2075, 2076, 2391, 2568, 2646, 2647, 2922,
                             3662, 3663, 3664, 3665, 3666, 3667, 3668, 3669};

// Turns each format into a pattern for the whole text: "Open %s now" becomes "Open", anything,
// "now", with the literal parts escaped. The first id that fits wins, so the order of the table
// matters; -1 means no match.
int MatchId(const QString& text) {
    static const QRegularExpression placeholder(
        QStringLiteral("%(\\d+%|[-+ #0-9.]*[a-zA-Z]+|\\|[^|]*\\|)"));
    for (int id : kFrameworkIds) {
        const QString format = UiText(id);
        QString pattern;
        qsizetype at = 0;
        auto it = placeholder.globalMatch(format);
        while (it.hasNext()) {
            auto m = it.next();
            pattern += QRegularExpression::escape(format.mid(at, m.capturedStart() - at)) + ".*";
            at = m.capturedEnd();
        }
        pattern += QRegularExpression::escape(format.mid(at));
        QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
        if (re.match(text.trimmed()).hasMatch()) return id;
    }
    return -1;
}

int32_t ToCode(EUiAnswer a) {
    switch (a) {
        case EUiAnswer::Yes:
        case EUiAnswer::Ok:
            return kAnsYes;
        case EUiAnswer::No:
            return kAnsNo;
        case EUiAnswer::Cancel:
            return kAnsCancel;
        case EUiAnswer::None:
            break;
    }
    return kAnsNone;
}
}  // namespace

int32_t CTestSink::ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) {
    const QString q = text.ToQString();
    asked.push_back({MatchId(q), q});
    const bool question = kind == kMsgYesNo || kind == kMsgYesNoCancel || kind == kMsgOkCancel;
    // A queued answer is used up by a question only; plain notices leave the queue alone.
    if (question && !answers.empty()) {
        Script({ToCode(answers.front())});
        answers.pop_front();
    }
    return CScriptedMessageSink::ShowMessage(text, kind, parent, noteLayout);
}

CScopedSink::CScopedSink() {
    StringTable::EnsureLoaded();  // from the program folder, before the log moves it
    oldProgram = GetProgramFilePath();
    // The logger is stopped before the program path changes, and the sink is in place before the
    // log opens again.
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(dir.filePath(QStringLiteral("6573"))));
    SetMessageSink(holder);
    EXPECT_TRUE(CLogMessage::OpenLog());
}

CScopedSink::~CScopedSink() {
    // The log is closed first, while its folder and the sink still exist.
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(oldProgram);
}

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i) *out << ", ";
        PrintTo(texts[i], out);
    }
    *out << '}';
}

// Alpha is left out, and an invalid colour prints like black.
void PrintTo(const QColor& colour, std::ostream* out) {
    *out << "rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << ')';
}
