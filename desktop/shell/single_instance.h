// One running program per home folder: the first start holds an exclusive lock on a file in the
// user's runtime folder and listens on a local socket beside it; a later start on the same home
// finds the lock taken and hands the files named on its command line to the first (none: it only
// asks the first to come forward). Programs on different homes do not see each other.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;

// An owned descriptor holding the lock; closing it releases the lock.
class CLockFile {
public:
    CLockFile() = default;
    ~CLockFile();
    CLockFile(const CLockFile&) = delete;
    CLockFile& operator=(const CLockFile&) = delete;
    // True when this process now holds the lock.
    bool TryLock(const QString& path);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

class CSingleInstance {
public:
    // `name` becomes part of the lock and socket names
    // ("QuorvaneCorporation<name>ApplicationRuning"); a non-empty `key` (the home folder) adds a
    // short digest of itself, so that each key has a lock of its own.
    explicit CSingleInstance(const QString& name, const QString& runtimeFolder = QString(),
                             const QString& key = QString());
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when this is the first instance (the lock is held from now on).
    bool Acquire();
    // The first instance: starts listening; `onFiles` gets each batch of handed-over files, an
    // empty one when a later start named none.
    bool Listen(const std::function<void(const QStringList&)>& onFiles);
    // A later instance: hands the files (absolute paths) to the first; true when delivered.
    bool HandOver(const QStringList& files, int timeoutMs = 3000);
    void Release();

    QString LockPath() const;
    // Beside the lock, unless that path is too long for a socket: then a short path of the same
    // runtime folder and key in the user's private folder under "/tmp".
    QString SocketPath() const;
    // XDG_RUNTIME_DIR, or a private folder under the temporary folder.
    static QString DefaultRuntimeFolder();
    // The key that names a home folder: its absolute path with every link of the part that exists
    // resolved, so that one folder reached by two names is one key. Reads only.
    static QString HomeKey(const QString& home);

private:
    QString m_folder;
    QString m_base;
    CLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
