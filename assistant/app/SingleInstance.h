// One running program per settings file: two would add two tray icons and write over each other's
// settings. The first start takes a lock beside the settings file (so every start on that file meets
// it, whatever its environment) and listens on a local socket in a directory only this user can
// reach, whose path it writes in the lock file; a later start finds the lock taken, asks the running
// program there to open its settings window and then ends without touching anything of the user's.
// A socket is only trusted in a private directory of this user's and when it is this user's own.
// The lock is only kept beside a settings file in a folder of the user's own that nobody else may
// change (see platform::openUserOwnedFolder), and made in the folder that was looked at; beside any
// other it goes in that private directory, next to the socket. A later start makes no directory for
// a socket it never listens on.
#pragma once

#include "platform/FileDescriptor.h"
#include "platform/SystemAccountDatabase.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    /// A longer line on the socket is no request: the connection is dropped.
    static constexpr qint64 kMaxMessageBytes = 64;
    /// A connection that has not sent its request by then is dropped.
    static constexpr int kIdleTimeoutMSecs = 2000;

    /// The socket goes in privateRuntimeDirectory().
    explicit SingleInstance(const QString& settingsFilePath, QObject* parent = nullptr);
    /// The socket goes in `runtimeDirectory`, which must be private to this user (empty: there is
    /// none, and later starts find the lock but cannot reach this one).
    SingleInstance(const QString& settingsFilePath, const QString& runtimeDirectory, QObject* parent = nullptr);
    /// The same with the directory `runtimeDirectory` gives, asked for only when it is needed: once
    /// this start has taken the lock, or at once when the lock cannot go beside the settings file.
    SingleInstance(const QString& settingsFilePath, std::function<QString()> runtimeDirectory,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    /// `xdgRuntimeDirectory` when it is a directory of this user's that nobody else may enter;
    /// otherwise "zarvo-<uid>" in `fallbackParent`, made so (created with mode 0700, or an existing
    /// one of this user's closed to others). Empty when neither can be had (the fallback is taken by
    /// someone else, say).
    static QString privateRuntimeDirectory(const QString& xdgRuntimeDirectory,
                                           const QString& fallbackParent = QStringLiteral("/tmp"));
    /// The same for this process's $XDG_RUNTIME_DIR.
    static QString privateRuntimeDirectory();

    /// The path with every symbolic link and "." or ".." resolved, also when the file (or the
    /// folders at its end) do not exist yet: two spellings of one settings file give one path.
    static QString canonicalPath(const QString& path);

    enum class Claim {
        first,          ///< this process is the running program; it now listens for later starts
        askedRunning,   ///< another one runs and was asked to open its settings window
        runningSilent,  ///< another one holds the lock but did not answer
    };

    Claim claim();

    /// Where the lock is: beside the settings file, named after it; beside the socket when the
    /// settings file's folder is not the user's own (empty when there is no private directory then).
    const QString& lockFilePath() const { return lockFilePath_; }
    /// Where this one listens (empty without a private directory, or before the lock is taken when
    /// the directory is asked for only then).
    const QString& socketPath() const { return socketPath_; }

signals:
    /// A later start asked for the settings window.
    void settingsRequested();

private:
    /// Takes the lock, setting `taken`, when no running process holds it. An error text when the
    /// lock file cannot be used at all.
    std::optional<QString> lock(bool& taken);
    void listen();
    void accept();
    Claim askRunning();
    /// The socket the running program wrote in the lock file, if this user may trust it.
    std::optional<QString> runningSocket() const;
    /// Asks for the runtime directory, once, and places the socket in it.
    void placeSocket();

    platform::SystemAccountDatabase accounts_;
    QString digest_;
    std::function<QString()> runtimeDirectory_;
    /// Why the settings file's folder is no place for the lock.
    std::optional<QString> untrustedBecause_;
    QString lockFilePath_;
    /// The folder the lock is in, once the lock was tried.
    platform::FileDescriptor lockFolder_;
    QString socketPath_;
    int lockDescriptor_ = -1;
    std::unique_ptr<QLocalServer> server_;
};

/// For main(), before anything else: claims the instance; when another program runs, prints one line
/// saying what became of the start and gives main's exit code.
std::optional<int> exitCodeIfAlreadyRunning(SingleInstance& instance);

}  // namespace app
