#include "desktop/shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

CLockFile::~CLockFile() {
    Release();
}

bool CLockFile::TryLock(const QString& path) {
    Release();
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CLockFile::Release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

QString CSingleInstance::DefaultRuntimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        return QString::fromLocal8Bit(runtime);
    }
    QString folder = QDir::tempPath() + QStringLiteral("/qvx-runtime-%1").arg(getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString CSingleInstance::HomeKey(const QString& home) {
    QString path = QDir::cleanPath(QFileInfo(home).absoluteFilePath());
    // The home may not exist yet: resolve the deepest part that does and keep the rest.
    QString rest;
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const int slash = path.lastIndexOf('/');
        if (slash <= 0) {
            break;
        }
        rest.prepend(path.mid(slash));
        path.truncate(slash);
    }
    const QString real = QFileInfo(path).canonicalFilePath();
    return (real.isEmpty() ? path : real) + rest;
}

CSingleInstance::CSingleInstance(const QString& name, const QString& runtimeFolder,
                                 const QString& key)
    : m_folder(runtimeFolder.isEmpty() ? DefaultRuntimeFolder() : runtimeFolder),
      m_base(QStringLiteral("QuorvaneCorporation%1ApplicationRuning").arg(name)) {
    if (!key.isEmpty()) {
        // A digest keeps the socket's name short whatever the key's length.
        m_base += '-' + QString::fromLatin1(
                            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256)
                                .toHex()
                                .left(16));
    }
}

CSingleInstance::~CSingleInstance() {
    Release();
}

QString CSingleInstance::LockPath() const {
    return m_folder + '/' + m_base + QStringLiteral(".lock");
}

namespace {

// A Unix socket's path holds at most 107 bytes (108 with the closing zero).
constexpr qsizetype kSocketPathLimit = 107;

// The user's own folder for sockets whose natural place has too long a path: in "/tmp", which is
// short on every system, made private to the user; empty when it cannot be had so (another user's
// folder of that name, or anything else there).
QString ShortSocketFolder() {
    QString folder = QStringLiteral("/tmp/qvx-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != getuid()) {
        return {};
    }
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        return {};
    }
    return folder;
}

}  // namespace

QString CSingleInstance::SocketPath() const {
    QString natural = m_folder + '/' + m_base + QStringLiteral(".sock");
    if (QFile::encodeName(natural).size() <= kSocketPathLimit) {
        return natural;
    }
    // Too long for a socket (a long runtime folder or home): a short path in the user's own
    // folder, named by a digest of the natural one, so that every start for the same runtime
    // folder and home finds the same socket and no other start finds it.
    const QString folder = ShortSocketFolder();
    if (folder.isEmpty()) {
        return natural;  // listening fails, and the program says so
    }
    return folder + QStringLiteral("/6573-") +
           QString::fromLatin1(
               QCryptographicHash::hash(natural.toUtf8(), QCryptographicHash::Sha256)
                   .toHex()
                   .left(24)) +
           QStringLiteral(".sock");
}

bool CSingleInstance::Acquire() {
    return m_lock.TryLock(LockPath());
}

bool CSingleInstance::Listen(const std::function<void(const QStringList&)>& onFiles) {
    if (!m_lock.IsHeld()) {
        return false;
    }
    // The lock proves that no other instance listens: a socket left by a killed one goes.
    QLocalServer::removeServer(SocketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) {
        m_server.reset();
        return false;
    }
    QLocalServer* server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, onFiles]() {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, [s, onFiles]() {
                const QByteArray all = s->readAll();
                s->deleteLater();
                QStringList files;
                for (const QByteArray& line : all.split('\n')) {
                    if (!line.isEmpty()) {
                        files << QString::fromUtf8(line);
                    }
                }
                if (onFiles) {
                    onFiles(files);
                }
            });
        }
    });
    return true;
}

bool CSingleInstance::HandOver(const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    QByteArray data;
    for (const QString& f : files) {
        if (f.contains('\n')) {
            continue;  // one path per line: a name with a line break cannot be handed on
        }
        data += f.toUtf8() + '\n';
    }
    socket.write(data);
    const bool ok = data.isEmpty() || socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return ok;
}

void CSingleInstance::Release() {
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    m_lock.Release();
}
