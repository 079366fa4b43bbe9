/*
 * Keeps the defaults in a QMap and counts each set and each remove as a write, whether or not a
 * value changed.
 */
#include "tests/support/platform/InMemoryDefaultsStore.h"

namespace platform {

std::optional<DefaultsValue> InMemoryDefaultsStore::value(const QString& key) const {
    auto found = values_.constFind(key);
    if (found == values_.constEnd()) return std::nullopt;
    return *found;
}

void InMemoryDefaultsStore::setValue(const QString& key, const DefaultsValue& value) {
    values_.insert(key, value);
    ++writeCount_;
}

void InMemoryDefaultsStore::removeValue(const QString& key) {
    values_.remove(key);
    ++writeCount_;
}

QStringList InMemoryDefaultsStore::keys() const { return values_.keys(); }

void InMemoryDefaultsStore::setEventListener(std::function<void(const DefaultsStoreEvent&)> listener) {
    listener_ = std::move(listener);
    // A load problem set earlier is told to each newly set listener at once, every time a listener
    // is set.
    if (loadProblem_) tell(*loadProblem_);
}

void InMemoryDefaultsStore::tell(const DefaultsStoreEvent& event) const {
    // With no listener set, the event is dropped.
    if (listener_) listener_(event);
}

}  // namespace platform
