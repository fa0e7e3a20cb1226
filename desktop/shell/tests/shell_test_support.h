// Shared fixtures of the shell's tests: the Qt application, a scratch folder and a message sink
// that records what the user would have been told.
#pragma once

#include <QApplication>
#include <QString>
#include <memory>
#include <string>

#include "desktop/core/log.h"
#include "desktop/core/str.h"

QApplication& TestApp();
void Pump();

class CScratch {
public:
    CScratch();
    ~CScratch();
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    const QString& Path() const { return m_path; }
    QString File(const QString& name) const { return m_path + '/' + name; }
    CStr FileSpec(const QString& name) const { return CStr::FromQString(File(name)); }

private:
    QString m_path;
};

// Opens the application log in a folder of its own and installs a scripted sink, for the life
// of the object.
class CSinkScope {
public:
    CSinkScope();
    ~CSinkScope();
    CScriptedMessageSink& Sink() { return *m_sink; }

private:
    CScratch m_dir;
    CStr m_oldProgram;
    std::shared_ptr<CScriptedMessageSink> m_sink;
    std::shared_ptr<CMessageSink> m_old;
};
