// The keyring items of this program: generic passwords of one fixed service, named by account.
// Both operations return at once; their completions run later on the main thread's event loop,
// unless `context` is destroyed first.
#pragma once

#include "platform/KeychainStore.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace assistant::KeychainHelper {

/// The service every item of this program is filed under.
inline constexpr char kServiceIdentifier[] = "dev.zarvo.assistant";

/// The stored text of the account, or nothing when there is no item or its secret is not UTF-8;
/// `error` tells why the keyring could not be read.
using ReadCompletion = std::function<void(std::optional<QString> text, std::optional<QString> error)>;

void read(platform::KeychainStore& keychain, const QString& key, QObject* context, ReadCompletion completion);

/// Stores `value` as UTF-8 under the account `key`, replacing the item's secret in place. An empty
/// text is stored as an empty secret and reads back as empty text.
void save(platform::KeychainStore& keychain, const QString& key, const QString& value, QObject* context,
          platform::KeychainStore::WriteCompletion completion);

}  // namespace assistant::KeychainHelper
