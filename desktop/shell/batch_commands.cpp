#include "desktop/shell/batch_commands.h"

#include <QDir>
#include <QFileInfo>

#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/records/file_spec.h"
#include "desktop/ui/ui_env.h"

namespace {
FileConverter& Converter() {
    static FileConverter converter;
    return converter;
}

QString Compact(const QString& path) {
    return CFileSpec(CStr::FromQString(path)).GetCompactPath(54).ToQString();
}
}  // namespace

QString JoinDirectory(const QString& parent, const QString& name) {
    // Joined as path components: "/data" and "New" give "/data/New/", never "/dataNew/".
    return QDir::cleanPath(parent + QLatin1Char('/') + name) + QLatin1Char('/');
}

bool CreateDirectoryCommand(const QString& parent, const QString& name, QString* made) {
    const QString path = JoinDirectory(parent, name);
    if (made) {
        *made = path;
    }
    const bool ok = !name.trimmed().isEmpty() && QDir().mkpath(path);
    CLogMessage().ShowWarning(CStr::FromQString(UiFormat(ok ? 3660 : 3692, {path})));
    return ok;
}

void SetFileConverter(FileConverter converter) {
    Converter() = std::move(converter);
}

const FileConverter& GetFileConverter() {
    return Converter();
}

std::vector<SConvertPair> PairConversions(const QStringList& sources, const QString& targetFolder,
                                          const std::function<bool(const QString&)>& targetBusy,
                                          const std::function<int(const QString&)>& ask) {
    std::vector<SConvertPair> pairs;
    for (const QString& source : sources) {
        const QString target =
            targetFolder + QLatin1Char('/') + QFileInfo(source).completeBaseName() + ".SMP";
        if (targetBusy && targetBusy(target)) {
            continue;
        }
        if (QFileInfo::exists(target)) {
            const int answer = ask ? ask(target) : 3;
            if (answer == 3) {
                break;  // the pairs made so far are still converted
            }
            if (answer != 1) {
                continue;
            }
        }
        pairs.push_back({source, target});
    }
    return pairs;
}

QString ConvertFiles(const std::vector<SConvertPair>& pairs, int setting,
                     const FileConverter& converter) {
    QString result;
    for (const SConvertPair& p : pairs) {
        QString error;
        const bool ok = converter && converter(p.source, p.target, setting, error);
        if (!ok) {
            // Every file that was not converted is named, with the reason when there is one.
            result += UiFormat(1794, {Compact(p.source)});
            if (!error.isEmpty()) {
                result += QStringLiteral(" ") + error;
            }
            result += QStringLiteral("\r\n");
            continue;
        }
        if (error.isEmpty()) {
            result += UiFormat(1790, {Compact(p.source), Compact(p.target)});
        } else {
            result += UiFormat(1793, {Compact(p.source), Compact(p.target)}) + error;
        }
        result += QStringLiteral("\r\n");
    }
    return result;
}
