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

/// The same test over a text read a piece at a time, for a reader that has other things to look at
/// between pieces (whether it is still wanted): the pieces in order give the answer of the whole.
class NestingScan {
public:
    explicit NestingScan(int maxNesting = kMaxNesting) : maxNesting_(maxNesting) {}

    /// Reads the next piece; true once the text read so far nests deeper than the bound.
    bool read(QByteArrayView piece);

private:
    int maxNesting_;
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;  // the previous byte, in a string, was a backslash
    bool tooDeep_ = false;
};

}  // namespace assistant::json
