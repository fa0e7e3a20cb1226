/*
 * Turns message ids into texts and user questions, and holds the settings and the command poster
 * that the framework shares. A message takes its filled-in text, or the table's text for the id if
 * that is empty, and a question's outcome comes back as an EUiAnswer.
 */
#include "desktop/ui/ui_env.h"

#include <boost/format.hpp>

#include "desktop/core/log.h"
#include "desktop/core/str.h"

QString UiText(int id) {
    return StringTable::Visible(static_cast<unsigned>(id)).ToQString();
}

QString UiFormatText(const QString& format, std::initializer_list<QString> args) {
    try {
        boost::format f(format.toStdString());
        // With the error bits off, a missing argument leaves its place blank and a surplus one is
        // dropped. A format that cannot be parsed throws in the constructor, before this line, and
        // comes back unfilled through the catch.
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
CStr MessageText(int id, const QString& text) {
    return text.isEmpty() ? StringTable::Visible(static_cast<unsigned>(id))
                          : CStr::FromQString(text);
}
EUiAnswer ToAnswer(const CLogMessage& m) {
    // Whatever is neither Yes nor No counts as Cancel, including a question that got no answer.
    return m.IsYes() ? EUiAnswer::Yes : m.IsNo() ? EUiAnswer::No : EUiAnswer::Cancel;
}
}  // namespace

void CUiMessages::ShowWarning(int id, const QString& text, QWidget* owner) {
    CLogMessage().ShowWarning(MessageText(id, text), owner);
}
EUiAnswer CUiMessages::AskYesNo(int id, const QString& text, QWidget* owner) {
    CLogMessage m;
    m.AskYesNo(MessageText(id, text), owner);
    // Only a Yes counts as Yes: a sink that could not ask answers the safe way.
    return m.IsYes() ? EUiAnswer::Yes : EUiAnswer::No;
}
EUiAnswer CUiMessages::AskYesNoCancel(int id, const QString& text, QWidget* owner) {
    CLogMessage m;
    m.AskYesNoCancel(MessageText(id, text), owner);
    return ToAnswer(m);
}

CUiMessages& UiMessages() {
    static CUiMessages messages;
    return messages;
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
    // Until a poster is installed, commands are dropped.
    if (g_poster) g_poster(commandId);
}
