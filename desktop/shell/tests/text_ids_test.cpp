// Every text number the program's code names is in the text tables shipped beside the program:
// a number missing there shows as "[text N]" in a window or message.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <map>
#include <set>

#include "qvx_source_dir.h"

namespace {

const QString kSource = QStringLiteral(QVX_SOURCE_DIR);

// The calls that load a text by its number, with the number as their first argument.
const QString kLoaders = QStringLiteral(
    "UiText|UiFormat|CStrFromResource|TextFromId|LoadFormat|ShowWarningId|ShowErrorId|"
    "AskYesNoId|AskYesNoCancelId|ShowNoteId|PostNoteId|FormatMessageId|ConfirmCancel|"
    "ConfirmAndCancel|AskYesNo|PostNote|LogMessage|LogCalibration|LogEvent");

// The calls that take several text numbers, each a literal among their first arguments: a log
// entry and its note, a range result's two entries and its note.
const QString kMultiLoaders = QStringLiteral("LogAndNote|ReportRangeResult");

// Named text numbers ("kTextTitle = 3083", "kMsgExportTitle = 2436") that are no texts: the
// controls that show a text ("kTextControl", the numbered "kText1"), and the bases that entry
// numbers are added to ("kTextBase").
bool IsNamedTextNumber(const QString& name, unsigned value) {
    if (value < 1000) return false;  // message kinds and limits, not texts
    static const QRegularExpression numbered(QStringLiteral("^kText\\d+$"));
    return !name.contains(QLatin1String("Base")) && !name.contains(QLatin1String("Control")) &&
           !numbered.match(name).hasMatch();
}

// The text numbers a source file names: loader calls with a literal number, named text
// constants, record members labelled by a number ("Member(Switch(), 8681, ...)"), and calls of
// the file's own wrappers that hand their arguments to a loader
// ("CStr Msg(unsigned id) { return CStr::CStrFromResource(id); }" ... "Msg(2637)").
std::map<unsigned, QString> TextIdsIn(const QString& text, const QString& where) {
    std::map<unsigned, QString> ids;
    auto add = [&](const QString& number, const QString& how) {
        ids.emplace(number.toUInt(), where + QStringLiteral(": ") + how);
    };
    const QRegularExpression call(
        QStringLiteral("\\b(%1)\\s*\\(\\s*(\\d+)u?\\s*[,)]").arg(kLoaders));
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        add(m.captured(2), m.captured(1));
    }
    const QRegularExpression multi(
        QStringLiteral("\\b(%1)\\s*\\(((?:\\s*\\d+u?\\s*,)*\\s*\\d+u?)\\s*[,)]")
            .arg(kMultiLoaders));
    for (auto it = multi.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        for (const QString& n : m.captured(2).split(',', Qt::SkipEmptyParts))
            if (!n.trimmed().isEmpty()) add(n.trimmed().remove('u'), m.captured(1));
    }
    const QRegularExpression named(
        QStringLiteral("\\b(k(?:Text|Msg|Message)[A-Z0-9]\\w*)\\s*=\\s*(\\d+)u?\\b"));
    for (auto it = named.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (IsNamedTextNumber(m.captured(1), m.captured(2).toUInt()))
            add(m.captured(2), m.captured(1));
    }
    // Window descriptors of the analyzer's windows: {command, open, "placement key", caption,
    // icon, minimised caption}; a minimised caption of 0 means the normal one.
    const QRegularExpression descriptor(
        QStringLiteral("\\{\\s*\\d+\\s*,\\s*[01]\\s*,\\s*\"\\w+\"\\s*,\\s*(\\d+)\\s*,\\s*\\d+\\s*,"
                       "\\s*(\\d+)\\s*\\}"));
    for (auto it = descriptor.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        add(m.captured(1), QStringLiteral("window caption"));
        if (m.captured(2) != QLatin1String("0"))
            add(m.captured(2), QStringLiteral("minimised caption"));
    }
    const QRegularExpression member(QStringLiteral(
        "\\bMember\\(\\s*\\w+\\((?:[^()]|\\([^()]*\\))*\\)\\s*,\\s*(\\d{4,5})\\s*,"));
    for (auto it = member.globalMatch(text); it.hasNext();)
        add(it.next().captured(1), QStringLiteral("Member"));
    // Wrappers: every parameter an integer, each handed to a loader.
    const QRegularExpression wrapper(QStringLiteral(
        "\\b([A-Z]\\w*)\\(((?:(?:unsigned|int|unsigned int|uint32_t|uint16_t) \\w+(?:, )?)+)\\)"
        "\\s*(?:const\\s*)?\\{([^}]*)\\}"));
    for (auto it = wrapper.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QStringList params = m.captured(2).split(QStringLiteral(", "));
        std::vector<bool> loaded;
        bool any = false;
        for (const QString& param : params) {
            const QString name = param.section(' ', -1);
            const QRegularExpression usesArgument(
                QStringLiteral("\\b(%1)\\s*\\(\\s*(static_cast<\\w+>\\()?%2\\b")
                    .arg(kLoaders, name));
            loaded.push_back(usesArgument.match(m.captured(3)).hasMatch());
            any = any || loaded.back();
        }
        if (!any) continue;
        QStringList literal;
        for (qsizetype i = 0; i < params.size(); ++i) literal << QStringLiteral("(\\d+)u?");
        const QRegularExpression wrapped(
            QStringLiteral("\\b%1\\(\\s*%2\\s*\\)")
                .arg(m.captured(1), literal.join(QStringLiteral("\\s*,\\s*"))));
        for (auto c = wrapped.globalMatch(text); c.hasNext();) {
            const auto w = c.next();
            for (size_t i = 0; i < loaded.size(); ++i)
                if (loaded[i]) add(w.captured(static_cast<int>(i) + 1), m.captured(1));
        }
    }
    return ids;
}

// Every id of every shipped text table ("texts-<language>.tsv", "texts-<language>-<part>.tsv")
// in the sources, by language: each language the program ships must have every text.
std::map<QString, std::set<unsigned>> ShippedTextIdsByLanguage() {
    std::map<QString, std::set<unsigned>> languages;
    QDirIterator it(kSource + QStringLiteral("/desktop"), {QStringLiteral("texts-*.tsv")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        const QString language = QFileInfo(f.fileName()).completeBaseName().section('-', 1, 1);
        std::set<unsigned>& ids = languages[language];
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        for (const QByteArray& line : f.readAll().split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            bool ok = false;
            const unsigned id = tab > 0 ? line.left(tab).toUInt(&ok) : 0;
            if (ok) ids.insert(id);
        }
    }
    return languages;
}

TEST(TextIds, TheScanFindsEveryFormTheCodeUses) {
    const QString code = QStringLiteral(
        "constexpr int kTextTitle = 3083;\n"
        "enum : unsigned { kMsgExportTitle = 2436, kMsgLogOnly = 0 };\n"
        "static constexpr int kTextControl = 1007;\n"
        "static constexpr unsigned kTextBase = 8502;\n"
        "enum EControls : int { kText1 = 2500, kBuild = 2504 };\n"
        "CStr Msg(unsigned id) { return CStr::CStrFromResource(id); }\n"
        "TextGetter Paren(unsigned a, unsigned b) { return Join(TextFromId(a), TextFromId(b)); }\n"
        "QString Label(int n) { return QString::number(n); }\n"
        "void f() { UiText(1333); UiFormat(1402, {a, b}); Msg(2637); Label(4242);\n"
        "  LoadFormat(8296u) % x; ShowWarningId(1558); UiText(kTextTitle + m);\n"
        "  Member(Real14(), Paren(3509, 3460), At(&T::m)); Member(Switch(), 8681, At(&C::a));\n"
        "  m_rHost.ConfirmCancel(30011); ConfirmAndCancel(30010); PostNote(2276, {p});\n"
        "  LogAndNote(30185, 30186); ReportRangeResult(30187, 30209, 30188, value); }\n"
        "const Desc kD[] = {{33, 0, \"CalZeroWindow\", 30213, 3053, 0},\n"
        "  {7, 0, \"ServiceTestAnalysis\", 2170, 2007, 2639}};\n");
    std::set<unsigned> found;
    for (const auto& [id, where] : TextIdsIn(code, QStringLiteral("x.cpp"))) found.insert(id);
    EXPECT_EQ(found, (std::set<unsigned>{1333,  1402,  1558,  2170,  2276,  2436,  2637,
                                         2639,  3083,  3460,  3509,  8296,  8681,  30010,
                                         30011, 30185, 30186, 30187, 30188, 30209, 30213}));
}

TEST(TextIds, EveryTextTheCodeNamesIsShipped) {
    const std::map<QString, std::set<unsigned>> languages = ShippedTextIdsByLanguage();
    ASSERT_TRUE(languages.count(QStringLiteral("en"))) << "the English tables are shipped";
    std::map<unsigned, QString> named;
    for (const QString& folder :
         {QStringLiteral("/desktop"), QStringLiteral("/platform/desktop")}) {
        QDirIterator it(kSource + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString where = path.mid(kSource.size() + 1);
            // Tests name numbers that are missing on purpose; tools write no windows.
            if (where.contains(QLatin1String("/tests/")) ||
                where.contains(QLatin1String("/bench/")) ||
                where.contains(QLatin1String("/tools/")))
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << where.toStdString();
            named.merge(TextIdsIn(QString::fromUtf8(f.readAll()), where));
        }
    }
    ASSERT_GT(named.size(), 500u) << "the scan reads the sources";
    // Lists whose entries are a first number plus an index: the new-method wizard's materials,
    // their descriptions and its result choices.
    struct SRange {
        unsigned first, count;
        const char* what;
    };
    for (const SRange& r : {SRange{8270, 7, "wizard materials"}, SRange{8279, 7, "material notes"},
                            SRange{8287, 6, "wizard results"}}) {
        for (unsigned i = 0; i < r.count; ++i)
            named.emplace(r.first + i, QString::fromLatin1(r.what));
    }
    for (const auto& [language, shipped] : languages) {
        ASSERT_GT(shipped.size(), 1000u) << language.toStdString();
        for (const auto& [id, where] : named) {
            EXPECT_TRUE(shipped.count(id))
                << "text " << id << " (" << where.toStdString() << ") is in no texts-"
                << language.toStdString() << "*.tsv";
        }
    }
}

// The texts are one table for the whole program: a number that two tables give different texts
// shows whichever table happens to be merged last, in every window that uses it.
TEST(TextIds, EveryNumberHasOneText) {
    std::map<unsigned, std::pair<QByteArray, QString>> seen;
    QDirIterator it(kSource + QStringLiteral("/desktop"), {QStringLiteral("texts-en*.tsv")},
                    QDir::Files, QDirIterator::Subdirectories);
    size_t lines = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QString where = f.fileName().mid(kSource.size() + 1);
        for (const QByteArray& line : f.readAll().split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            bool ok = false;
            const unsigned id = tab > 0 ? line.left(tab).toUInt(&ok) : 0;
            if (!ok) continue;
            ++lines;
            const QByteArray text = line.mid(tab + 1);
            const auto [at, added] = seen.emplace(id, std::make_pair(text, where));
            EXPECT_TRUE(added || at->second.first == text)
                << "text " << id << " is \"" << at->second.first.toStdString() << "\" in "
                << at->second.second.toStdString() << " and \"" << text.toStdString() << "\" in "
                << where.toStdString();
        }
    }
    ASSERT_GT(lines, 1000u) << "the scan reads the tables";
}

}  // namespace
