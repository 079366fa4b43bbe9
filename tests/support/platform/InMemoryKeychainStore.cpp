#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QTimer>

namespace platform {

template <typename Answer>
void InMemoryKeychainStore::answerLater(QObject* context, Answer answer) {
    ++callsInFlight_;
    QTimer::singleShot(delay_, context, [this, answer] {
        --callsInFlight_;
        answer();
    });
}

void InMemoryKeychainStore::readPassword(const QString& service, const QString& account, QObject* context,
                                         ReadCompletion completion) {
    const std::optional<QString> failure = failure_;
    answerLater(context, [this, service, account, failure, completion] {
        if (failure) return completion({std::nullopt, failure});
        completion({item(service, account), std::nullopt});
    });
}

void InMemoryKeychainStore::savePassword(const QString& service, const QString& account, const QByteArray& secret,
                                         QObject* context, WriteCompletion completion) {
    ++saveCount_;
    const std::optional<QString> failure = failure_;
    answerLater(context, [this, service, account, secret, failure, completion] {
        if (!failure) items_.insert({service, account}, secret);
        completion(failure);
    });
}

void InMemoryKeychainStore::deletePassword(const QString& service, const QString& account, QObject* context,
                                           WriteCompletion completion) {
    const std::optional<QString> failure = failure_;
    answerLater(context, [this, service, account, failure, completion] {
        if (!failure) items_.remove({service, account});
        completion(failure);
    });
}

std::optional<QByteArray> InMemoryKeychainStore::item(const QString& service, const QString& account) const {
    auto found = items_.constFind({service, account});
    if (found == items_.constEnd()) return std::nullopt;
    return *found;
}

}  // namespace platform
