// A keychain that keeps its items in memory only; for tests. Like a real keyring it answers later,
// from the event loop, after a delay that a test may lengthen, and it can be made to fail.
#pragma once

#include "platform/KeychainStore.h"

#include <QHash>
#include <QPair>

#include <chrono>

namespace platform {

class InMemoryKeychainStore final : public KeychainStore {
public:
    void readPassword(const QString& service, const QString& account, QObject* context,
                      ReadCompletion completion) override;
    void savePassword(const QString& service, const QString& account, const QByteArray& secret, QObject* context,
                      WriteCompletion completion) override;
    void deletePassword(const QString& service, const QString& account, QObject* context,
                        WriteCompletion completion) override;

    /// Puts an item in place at once, as if saved in an earlier session.
    void insert(const QString& service, const QString& account, const QByteArray& secret) {
        items_.insert({service, account}, secret);
    }
    std::optional<QByteArray> item(const QString& service, const QString& account) const;

    /// Every later call answers after `delay` (0: on the next turn of the event loop).
    void setDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    /// Every later call fails with `reason` (nothing: calls succeed again).
    void setFailure(std::optional<QString> reason) { failure_ = std::move(reason); }

    int itemCount() const { return static_cast<int>(items_.size()); }
    /// How many saves were asked for; how many calls are still unanswered (a call whose context went
    /// away first stays so).
    int saveCount() const { return saveCount_; }
    int callsInFlight() const { return callsInFlight_; }

private:
    template <typename Answer>
    void answerLater(QObject* context, Answer answer);

    QHash<QPair<QString, QString>, QByteArray> items_;
    std::chrono::milliseconds delay_{0};
    std::optional<QString> failure_;
    int saveCount_ = 0;
    int callsInFlight_ = 0;
};

}  // namespace platform
