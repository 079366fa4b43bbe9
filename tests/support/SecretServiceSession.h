// A Secret Service of the test's own, as a desktop user has one: gnome-keyring on a private session
// bus (dbus-run-session), its login keyring created and unlocked with a password, its files in a
// temporary home. The bus and the daemon end with the object.
//
// A process that is to use it needs environment(): the bus address, and the homes of the keyring.
// A test process that uses it itself must take the address (useInThisProcess()) before its first
// call to the session bus: D-Bus clients keep the bus they first connected to.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SecretServiceSession {
public:
    /// Starts the bus and the daemon and waits until the daemon serves the Secret Service.
    SecretServiceSession();
    ~SecretServiceSession();

    /// Whether the service answers; else why not in failure().
    bool isRunning() const { return !address_.isEmpty(); }
    const QString& failure() const { return failure_; }
    const QString& busAddress() const { return address_; }

    /// The system environment with the bus and the keyring's homes of this session.
    QProcessEnvironment environment() const;
    /// Points this process's environment at the session's bus and homes; the process outlives the
    /// bus.
    void useInThisProcess();

private:
    QTemporaryDir home_;
    QTemporaryDir runtime_;
    QProcess session_;
    QString address_;
    QString failure_;
    bool usedInThisProcess_ = false;
};

}  // namespace testsupport
