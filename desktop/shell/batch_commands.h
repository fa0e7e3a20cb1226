// Commands of the main frame that work on many files or on folders: converting files of older
// formats into sample files, and creating a folder.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The folder `name` inside `parent`: the name is a new path component, whether or not the parent
// ends in a separator.
QString JoinDirectory(const QString& parent, const QString& name);
// Creates the folder and reports it (warning 3660 created, 3692 not created); true when created.
bool CreateDirectoryCommand(const QString& parent, const QString& name, QString* made = nullptr);

struct SConvertPair {
    QString source;
    QString target;
};

// What a conversion asks of the sample kind: make the target from the source; false with an
// error text when it failed. The sample folder registers it.
using FileConverter =
    std::function<bool(const QString& source, const QString& target, int setting, QString& error)>;
void SetFileConverter(FileConverter converter);
const FileConverter& GetFileConverter();

// Pairs each source with its sample file in `targetFolder`. `targetBusy` answers whether an open
// window holds the target and refuses to let go; `ask` answers 1 yes, 2 no, 3 cancel for a target
// that exists.
std::vector<SConvertPair> PairConversions(const QStringList& sources, const QString& targetFolder,
                                          const std::function<bool(const QString&)>& targetBusy,
                                          const std::function<int(const QString&)>& ask);
// Converts every pair and answers the result text: one line per file converted and one per file
// that failed, with its reason.
QString ConvertFiles(const std::vector<SConvertPair>& pairs, int setting,
                     const FileConverter& converter);
