/*
 * Lets a second start of the program pass its files to the one already running, over a local
 * socket. handToRunningInstance() is the sending end and blocks; InstanceServer is the receiving
 * end and works from signals. The server answers before it emits filesReceived(), so the sender
 * does not wait for the files to be opened.
 */
#include "gui/shell/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <memory>

namespace vistarel::gui {

namespace {

// The request: a first line naming the protocol, one absolute path per line, an empty line.
// The answer: "OK".
constexpr char kHello[] = "vistarel-open 1\n";
constexpr char kAnswer[] = "OK\n";
// A request longer than this is not from us.
constexpr qint64 kMaxRequestBytes = 1 << 20;
constexpr int kClientTimeoutMs = 5000;

}  // namespace

QString instanceSocketPath(const QString& runtimeDir) { return runtimeDir + "/vistarel.socket"; }

// False means that no matching answer came, be it for want of a server or a timeout. Each wait
// gets the full timeoutMs, so the whole call can take longer.
bool handToRunningInstance(const QString& socketPath, const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray request(kHello);
    for (const QString& f : files) {
        const QByteArray line = f.toUtf8();
        if (line.contains('\n')) continue;  // cannot stand in one line
        request += line + '\n';
    }
    // The empty line ends the request; with no files it is just the greeting and this newline,
    // which still counts as complete.
    request += '\n';
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
        answer += socket.readAll();
    }
    return answer == kAnswer;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // Limits the socket to the same user; it takes effect only if set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) take(s);
    });
}

bool InstanceServer::listen(const QString& socketPath) {
    // A socket file left by a crash would make listen() fail. A live server's file goes as well,
    // so try handToRunningInstance() first.
    QLocalServer::removeServer(socketPath);
    return server_->listen(socketPath);
}

void InstanceServer::take(QLocalSocket* socket) {
    // A request may arrive in pieces; the buffer is shared with the readyRead handler and lives as
    // long as its connection.
    auto buffer = std::make_shared<QByteArray>();
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
    timer->start(kClientTimeoutMs);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Compares only as much of the greeting as has arrived: "vist" may go on, "GET" is cut off
        // at once.
        if (buffer->size() > kMaxRequestBytes ||
            !QByteArray(kHello).startsWith(buffer->left(int(sizeof kHello) - 1))) {
            socket->abort();
            return;
        }
        if (!buffer->startsWith(kHello) || !buffer->endsWith("\n\n")) return;  // not complete
        QStringList files;
        const QByteArray body = buffer->mid(int(sizeof kHello) - 1);
        for (const QByteArray& line : body.split('\n')) {
            const QString path = QString::fromUtf8(line);
            // Relative paths are dropped, since the sender's working directory may differ from
            // this one.
            if (!path.isEmpty() && QDir::isAbsolutePath(path)) files << path;
        }
        buffer->clear();
        socket->write(kAnswer);
        socket->flush();
        socket->disconnectFromServer();
        emit filesReceived(files);
    });
}

}  // namespace vistarel::gui
