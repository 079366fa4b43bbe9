// Mends the faults of a JSON text that make a strict parser drop a whole event although its text is
// readable: bytes that are not UTF-8, \u escapes of lone surrogates, and numbers beyond the range
// of a double. Undecodable bytes and lone surrogates become U+FFFD, such numbers null; everything
// else stays as it is, so a text that was malformed in any other way stays malformed.
#pragma once

#include <QByteArrayView>

#include <string>

namespace assistant {

std::string repairedJson(QByteArrayView text);

}  // namespace assistant
