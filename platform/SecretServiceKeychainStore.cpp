#include "platform/SecretServiceKeychainStore.h"

#include "platform/ConsoleLog.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace platform {

namespace {

// Runs a QtKeychain job to its end. The job may finish inside start(); the local event loop is only
// entered when it has not.
void runToCompletion(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);  // never a plain-text file
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

std::optional<QByteArray> SecretServiceKeychainStore::readPassword(const QString& service,
                                                                   const QString& account) {
    auto kept = sessionOnly_.constFind({service, account});
    if (kept != sessionOnly_.constEnd()) return *kept;

    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    runToCompletion(job);
    if (job.error() != QKeychain::NoError) return std::nullopt;
    return job.binaryData();
}

void SecretServiceKeychainStore::savePassword(const QString& service, const QString& account,
                                              const QByteArray& secret) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setBinaryData(secret);
    runToCompletion(job);
    if (job.error() == QKeychain::NoError) {
        sessionOnly_.remove({service, account});
        return;
    }
    sessionOnly_.insert({service, account}, secret);
    if (!toldSessionOnly_) {
        toldSessionOnly_ = true;
        logLine(QStringLiteral("[zarvo] No Secret Service available: the API key is kept in memory for "
                               "this session only."));
    }
}

void SecretServiceKeychainStore::deletePassword(const QString& service, const QString& account) {
    sessionOnly_.remove({service, account});
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    runToCompletion(job);
}

}  // namespace platform
