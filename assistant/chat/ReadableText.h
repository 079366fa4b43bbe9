// Whether bytes a server sent can be shown as text.
#pragma once

#include <QByteArrayView>

namespace assistant {

/// True when `bytes` are UTF-8 text: every byte sequence well-formed and no control character but
/// tab, line feed and carriage return. A sequence cut off by the very end counts as text, so that
/// the start of a longer body, kept up to a cap, reads as the body does.
bool isReadableText(QByteArrayView bytes);

}  // namespace assistant
