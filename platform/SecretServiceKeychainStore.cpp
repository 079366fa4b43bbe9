/*
 * Keeps secrets in the desktop keyring through self-deleting QtKeychain jobs, with an in-memory
 * map for secrets the keyring would not take. A read looks in that map first. A save's outcome
 * updates the map: success drops the copy, failure keeps it. A delete clears the map entry at
 * once, before asking the keyring.
 */
#include "platform/SecretServiceKeychainStore.h"

#include "platform/ConsoleLog.h"

#include <QTimer>

#include <qt6keychain/keychain.h>

namespace platform {

struct SecretServiceKeychainStore::SessionOnly {
    QHash<QPair<QString, QString>, QByteArray> secrets;
    // Set after the first failed save, so the notice is logged once per store.
    bool told = false;
};

namespace {

// Starts a job that deletes itself once finished; `done` runs then, unless `context` is gone.
template <typename JobType, typename Done>
void startJob(JobType* job, QObject* context, Done done) {
    // The job deletes itself after emitting finished, so nothing here keeps or frees it.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // never a plain-text file
    // Tied to context: if context is destroyed first, done is never called. The job is captured
    // with its concrete type so that done can read its results.
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done](QKeychain::Job*) { done(*job); });
    job->start();
}

}  // namespace

SecretServiceKeychainStore::SecretServiceKeychainStore() : sessionOnly_(std::make_shared<SessionOnly>()) {}

SecretServiceKeychainStore::~SecretServiceKeychainStore() = default;

void SecretServiceKeychainStore::readPassword(const QString& service, const QString& account, QObject* context,
                                              ReadCompletion completion) {
    auto kept = sessionOnly_->secrets.constFind({service, account});
    if (kept != sessionOnly_->secrets.constEnd()) {
        const QByteArray secret = *kept;
        // Answered from the event loop, as a job would be, and dropped if context is gone by then.
        QTimer::singleShot(0, context, [completion, secret] { completion({secret, std::nullopt}); });
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    startJob(job, context, [completion](QKeychain::ReadPasswordJob& finished) {
        switch (finished.error()) {
            case QKeychain::NoError: return completion({finished.binaryData(), std::nullopt});
            // An absent secret: neither a value nor an error.
            case QKeychain::EntryNotFound: return completion({std::nullopt, std::nullopt});
            default: return completion({std::nullopt, finished.errorString()});
        }
    });
}

void SecretServiceKeychainStore::savePassword(const QString& service, const QString& account, const QByteArray& secret,
                                              QObject* context, WriteCompletion completion) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(secret);
    // The handler holds its own reference, so the map outlives this store while a write is still
    // running.
    std::shared_ptr<SessionOnly> sessionOnly = sessionOnly_;
    const QPair<QString, QString> item{service, account};
    // The session-only copy is taken whatever becomes of the caller: a later read must see it.
    QObject::connect(job, &QKeychain::Job::finished, [sessionOnly, item, secret](QKeychain::Job* finished) {
        if (finished->error() == QKeychain::NoError) {
            sessionOnly->secrets.remove(item);
        } else {
            sessionOnly->secrets.insert(item, secret);
            if (!sessionOnly->told) {
                sessionOnly->told = true;
                logLine(
                    QStringLiteral("[zarvo] No Secret Service available: the API key is kept in memory for "
                                   "this session only."));
            }
        }
    });
    // Connected after the handler above, so the map is already updated when completion runs.
    startJob(job, context, [completion](QKeychain::WritePasswordJob& finished) {
        if (finished.error() == QKeychain::NoError) return completion(std::nullopt);
        completion(finished.errorString());
    });
}

void SecretServiceKeychainStore::deletePassword(const QString& service, const QString& account, QObject* context,
                                                WriteCompletion completion) {
    sessionOnly_->secrets.remove({service, account});
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    startJob(job, context, [completion](QKeychain::DeletePasswordJob& finished) {
        // A secret that was never there counts as deleted.
        if (finished.error() == QKeychain::NoError || finished.error() == QKeychain::EntryNotFound) {
            return completion(std::nullopt);
        }
        completion(finished.errorString());
    });
}

}  // namespace platform
