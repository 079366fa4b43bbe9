// How deep a JSON text nests, told before anything of it is built: a body of a few MiB can nest
// millions of levels, and a parser builds every one of them.
#pragma once

#include <QByteArrayView>

namespace assistant::json {

/// Arrays and objects within one another that a body of the services may hold; no event, list or
/// account record comes near it.
constexpr int kMaxNesting = 512;

/// True when `text` opens more than `maxNesting` arrays or objects within one another (brackets
/// and braces in strings do not count). Reads each byte once, in constant memory.
bool nestsDeeperThan(QByteArrayView text, int maxNesting = kMaxNesting);

}  // namespace assistant::json
