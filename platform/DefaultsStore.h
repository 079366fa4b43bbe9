// The per-user key-value store that settings persist in.
#pragma once

#include "platform/Distrust.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace platform {

/// One stored value: text, a Boolean, a number, a list of texts or raw bytes.
using DefaultsValue = std::variant<QString, bool, double, QStringList, QByteArray>;

/// What happened to a store's durable copy that the user should hear of.
struct DefaultsStoreEvent {
    enum class Kind {
        /// The file could not be read; it was moved aside to `path` and the store started empty.
        unreadableKeptAside,
        /// The file could not be read nor moved aside (`reason` says why); the store started empty and
        /// writes nothing over it.
        unreadableLeftInPlace,
        /// The file, or a folder it lies in, could have been put there or changed by another user
        /// (`distrust` says which and why, `reason` the same in English): nothing is read from it or
        /// written there.
        untrusted,
        /// A change could not be made durable (`reason` says why, and `distrust` too when that is
        /// why); it is kept in memory only.
        notSaved,
        /// A change was made durable, and with it every change before it.
        saved,
    };

    Kind kind = Kind::saved;
    QString path;
    QString reason;
    std::optional<Distrust> distrust;
};

/// A key-value store of typed values. The typed getters give nothing when the key is missing or
/// holds a value of another kind. Used from the main thread only.
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    /// The value under `key`, or nothing when there is none (or it is of no kind above).
    virtual std::optional<DefaultsValue> value(const QString& key) const = 0;
    /// Stores `value` under `key`, replacing what was there, and makes it durable at once.
    virtual void setValue(const QString& key, const DefaultsValue& value) = 0;
    virtual void removeValue(const QString& key) = 0;
    /// Every key that holds something, including values of no known kind.
    virtual QStringList keys() const = 0;
    /// Tells `listener` of every event from now on (replacing the listener before), and at once of a
    /// file that could not be read when the store was loaded. A store with no durable copy has no
    /// events.
    virtual void setEventListener(std::function<void(const DefaultsStoreEvent&)> listener) { (void)listener; }

    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void setString(const QString& key, const QString& value) { setValue(key, value); }
    void setBoolean(const QString& key, bool value) { setValue(key, value); }
    void setNumber(const QString& key, double value) { setValue(key, value); }
    void setStringList(const QString& key, const QStringList& value) { setValue(key, value); }
    void setData(const QString& key, const QByteArray& value) { setValue(key, value); }

private:
    template <typename T>
    std::optional<T> typed(const QString& key) const {
        std::optional<DefaultsValue> stored = value(key);
        if (!stored) return std::nullopt;
        if (const T* typedValue = std::get_if<T>(&*stored)) return *typedValue;
        return std::nullopt;
    }
};

}  // namespace platform
