#include "desktop/ui/ui_env.h"

#include <boost/format.hpp>

#include "desktop/core/log.h"
#include "desktop/core/str.h"

QString UiText(int id) {
    CStr s = CStr::CStrFromResource(static_cast<unsigned>(id));
    if (s.IsEmpty()) return QStringLiteral("#%1").arg(id);
    return s.ToQString();
}

QString UiFormatText(const QString& format, std::initializer_list<QString> args) {
    try {
        boost::format f(format.toStdString());
        f.exceptions(boost::io::no_error_bits);
        for (const QString& a : args) f % a.toStdString();
        return QString::fromStdString(f.str());
    } catch (...) {
        return format;
    }
}

QString UiFormat(int id, std::initializer_list<QString> args) {
    return UiFormatText(UiText(id), args);
}

namespace {
// By default the framework's messages go through the application log, which writes them to the
// log file and shows them through the installed message sink.
class CLogSink : public IUiMessageSink {
public:
    void ShowWarning(int, const QString& text, QWidget* owner) override {
        CLogMessage().ShowWarning(CStr::FromQString(text), owner);
    }
    EUiAnswer AskYesNo(int, const QString& text, QWidget* owner) override {
        CLogMessage m;
        m.AskYesNo(CStr::FromQString(text), owner);
        return m.IsYes() ? EUiAnswer::Yes : EUiAnswer::No;
    }
    EUiAnswer AskYesNoCancel(int, const QString& text, QWidget* owner) override {
        CLogMessage m;
        m.AskYesNoCancel(CStr::FromQString(text), owner);
        return m.IsYes() ? EUiAnswer::Yes : m.IsNo() ? EUiAnswer::No : EUiAnswer::Cancel;
    }
};
CLogSink g_logSink;
IUiMessageSink* g_sink = nullptr;
}  // namespace

IUiMessageSink& UiMessages() {
    return g_sink ? *g_sink : g_logSink;
}
void SetUiMessageSink(IUiMessageSink* sink) {
    g_sink = sink;
}

SUiSettings& UiSettings() {
    static SUiSettings s;
    return s;
}

static std::function<void(int)> g_poster;
void SetUiCommandPoster(std::function<void(int)> poster) {
    g_poster = std::move(poster);
}
void UiPostCommand(int commandId) {
    if (g_poster) g_poster(commandId);
}
