#include "assistant/settings/KeychainHelper.h"

#include <QStringDecoder>

namespace assistant::KeychainHelper {

std::optional<QString> read(platform::KeychainStore& keychain, const QString& key) {
    const std::optional<QByteArray> secret = keychain.readPassword(QString::fromLatin1(kServiceIdentifier), key);
    if (!secret) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(*secret);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

void save(platform::KeychainStore& keychain, const QString& key, const QString& value) {
    keychain.savePassword(QString::fromLatin1(kServiceIdentifier), key, value.toUtf8());
}

}  // namespace assistant::KeychainHelper
