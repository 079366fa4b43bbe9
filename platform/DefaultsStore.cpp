/*
 * Typed getters of the store, each reading value() once and giving nothing when the key is missing
 * or holds another kind.
 */
#include "platform/DefaultsStore.h"

namespace platform {

// No kind is converted: a number stored under the key makes string() give nothing.
std::optional<QString> DefaultsStore::string(const QString& key) const { return typed<QString>(key); }
std::optional<bool> DefaultsStore::boolean(const QString& key) const { return typed<bool>(key); }
std::optional<double> DefaultsStore::number(const QString& key) const { return typed<double>(key); }
std::optional<QStringList> DefaultsStore::stringList(const QString& key) const { return typed<QStringList>(key); }
std::optional<QByteArray> DefaultsStore::data(const QString& key) const { return typed<QByteArray>(key); }

}  // namespace platform
