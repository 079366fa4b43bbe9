#include "assistant/chat/ReadableText.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>

namespace assistant {

bool isReadableText(QByteArrayView bytes) {
    // A stateful decoder keeps a sequence cut off by the end for more bytes instead of failing it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r';
    });
}

}  // namespace assistant
