// The keyring items of this program: generic passwords of one fixed service, named by account.
#pragma once

#include "platform/KeychainStore.h"

#include <QString>

#include <optional>

namespace assistant::KeychainHelper {

/// The service every item of this program is filed under.
inline constexpr char kServiceIdentifier[] = "dev.zarvo.assistant";

/// The stored text of the account `key`, or nothing when there is no item, it cannot be read, or
/// its secret is not UTF-8.
std::optional<QString> read(platform::KeychainStore& keychain, const QString& key);

/// Stores `value` as UTF-8 under the account `key`, replacing the item's secret in place. An empty
/// text is stored as an empty secret and reads back as empty text.
void save(platform::KeychainStore& keychain, const QString& key, const QString& value);

}  // namespace assistant::KeychainHelper
