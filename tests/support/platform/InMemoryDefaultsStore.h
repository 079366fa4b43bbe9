// A defaults store that keeps its values in memory only; for tests.
#pragma once

#include "platform/DefaultsStore.h"

#include <QMap>

namespace platform {

class InMemoryDefaultsStore final : public DefaultsStore {
public:
    std::optional<DefaultsValue> value(const QString& key) const override;
    void setValue(const QString& key, const DefaultsValue& value) override;
    void removeValue(const QString& key) override;
    QStringList keys() const override;
    void setEventListener(std::function<void(const DefaultsStoreEvent&)> listener) override;

    /// Tells every listener set from now on of `event` at once, as a file store tells of a problem
    /// it found when it loaded.
    void setLoadProblem(DefaultsStoreEvent event) { loadProblem_ = std::move(event); }
    /// Tells the listener of `event`, as a file store tells of a write.
    void tell(const DefaultsStoreEvent& event) const;

    /// How many times a value was set or removed.
    int writeCount() const { return writeCount_; }

private:
    QMap<QString, DefaultsValue> values_;
    int writeCount_ = 0;
    std::optional<DefaultsStoreEvent> loadProblem_;
    std::function<void(const DefaultsStoreEvent&)> listener_;
};

}  // namespace platform
