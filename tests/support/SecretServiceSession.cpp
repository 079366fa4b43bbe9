#include "tests/support/SecretServiceSession.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>

// Last: GLib's headers define names that Qt's keywords would clash with.
#undef signals
#include <gio/gio.h>

namespace testsupport {

namespace {

// Runs inside dbus-run-session: starts gnome-keyring with the login keyring unlocked by the password
// read from its standard input, waits until it owns the Secret Service's name (so that no call
// starts a second, locked daemon through bus activation), prints the bus address, and keeps both
// until its own standard input closes.
constexpr char kScript[] = R"(
printf %s zarvo-test-login | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
owned=no
for attempt in $(seq 300); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    owned=yes
    break
  fi
  kill -0 $keyring 2>/dev/null || break
  sleep 0.1
done
if [ $owned = yes ]; then echo "address=$DBUS_SESSION_BUS_ADDRESS"; else echo "failed"; fi
cat >/dev/null
kill $keyring 2>/dev/null
wait $keyring 2>/dev/null
)";

constexpr int kStartMSecs = 60000;

}  // namespace

SecretServiceSession::SecretServiceSession() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home_.path());
    environment.insert("XDG_DATA_HOME", home_.filePath(".local/share"));
    environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    session_.setProcessEnvironment(environment);
    session_.setProcessChannelMode(QProcess::SeparateChannels);
    session_.start("dbus-run-session", {"--", "sh", "-c", kScript});
    if (!session_.waitForStarted(10000)) {
        failure_ = "dbus-run-session did not start: " + session_.errorString();
        return;
    }
    const QDeadlineTimer deadline(kStartMSecs);
    while (!session_.canReadLine() && session_.state() == QProcess::Running && !deadline.hasExpired()) {
        session_.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    const QString line = QString::fromUtf8(session_.readLine()).trimmed();
    const QString prefix = "address=";
    if (line.startsWith(prefix)) {
        address_ = line.mid(prefix.size());
    } else {
        failure_ = "gnome-keyring did not come up on the private bus: " + line +
                   QString::fromUtf8(session_.readAllStandardError());
    }
}

SecretServiceSession::~SecretServiceSession() {
    if (session_.state() == QProcess::NotRunning) return;
    if (usedInThisProcess_) {
        // GLib's D-Bus clients (libsecret, under the keychain) end their whole process when the
        // session bus goes away: this one goes on.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
    }
    session_.closeWriteChannel();
    if (!session_.waitForFinished(10000)) {
        session_.kill();
        session_.waitForFinished(5000);
    }
}

QProcessEnvironment SecretServiceSession::environment() const {
    QProcessEnvironment environment = session_.processEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    return environment;
}

void SecretServiceSession::useInThisProcess() {
    usedInThisProcess_ = true;
    const QProcessEnvironment wanted = environment();
    for (const char* name :
         {"DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(name, wanted.value(name).toUtf8());
    }
}

}  // namespace testsupport
