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

    /// How many times a value was set or removed.
    int writeCount() const { return writeCount_; }

private:
    QMap<QString, DefaultsValue> values_;
    int writeCount_ = 0;
};

}  // namespace platform
