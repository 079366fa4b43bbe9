// One running program per settings file: two would add two tray icons and write over each other's
// settings. The first start takes a lock beside the system's temporary files and listens on a local
// socket; a later start finds the lock taken, asks the running program to open its settings window
// and then ends without touching anything of the user's.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace app {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    /// The lock and the socket are named after the settings file the program keeps.
    explicit SingleInstance(const QString& settingsFilePath, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,           ///< this process is the running program; it now listens for later starts
        askedRunning,    ///< another one runs and was asked to open its settings window
        runningSilent,   ///< another one holds the lock but did not answer
    };

    Claim claim();

signals:
    /// A later start asked for the settings window.
    void settingsRequested();

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

/// For main(), before anything else: claims the instance; when another program runs, prints one line
/// saying what became of the start and gives main's exit code.
std::optional<int> exitCodeIfAlreadyRunning(SingleInstance& instance);

}  // namespace app
