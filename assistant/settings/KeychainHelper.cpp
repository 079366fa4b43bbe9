/*
 * Reads and writes this program's keyring items through platform::KeychainStore, always under
 * kServiceIdentifier with the key as the account. Secrets are stored as UTF-8 bytes, and reading
 * decodes them back.
 */
#include "assistant/settings/KeychainHelper.h"

#include <QStringDecoder>

namespace assistant::KeychainHelper {

void read(platform::KeychainStore& keychain, const QString& key, QObject* context, ReadCompletion completion) {
    keychain.readPassword(QString::fromLatin1(kServiceIdentifier), key, context,
                          [completion](const platform::KeychainStore::ReadResult& result) {
                              // No secret: the text is absent and the store's error, if any, is
                              // passed along.
                              if (!result.secret) return completion(std::nullopt, result.error);
                              // The whole secret is decoded in one go; a leading byte-order mark
                              // is kept as U+FEFF rather than dropped.
                              QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                                               QStringDecoder::Flag::ConvertInitialBom);
                              QString text = decoder.decode(*result.secret);
                              // Bytes that are not UTF-8 give no text and no error, just as an
                              // absent item does.
                              if (decoder.hasError()) return completion(std::nullopt, std::nullopt);
                              completion(std::move(text), std::nullopt);
                          });
}

void save(platform::KeychainStore& keychain, const QString& key, const QString& value, QObject* context,
          platform::KeychainStore::WriteCompletion completion) {
    keychain.savePassword(QString::fromLatin1(kServiceIdentifier), key, value.toUtf8(), context, std::move(completion));
}

}  // namespace assistant::KeychainHelper
