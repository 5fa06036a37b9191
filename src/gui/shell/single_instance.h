// One program per user. A second start hands the files it was given to the running program
// over a local socket beside the lock file, in the user's runtime folder, and ends; the running
// program raises its window and opens them.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace vistarel::gui {

QString instanceSocketPath(const QString& runtimeDir);

// Sends absolute file paths (none: only raise the window) to the running program and waits
// for its answer. False when no program answers within the time.
bool handToRunningInstance(const QString& socketPath, const QStringList& files,
                           int timeoutMs = 3000);

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    // Call only while holding the instance lock: a socket left behind by a program that ended
    // without cleaning up is removed first. Only this user may connect.
    bool listen(const QString& socketPath);

signals:
    void filesReceived(const QStringList& files);

private:
    void take(QLocalSocket* socket);
    QLocalServer* server_;
};

}  // namespace vistarel::gui
