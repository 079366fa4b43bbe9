/*
 * Bounds how deep JSON nests by counting brackets byte by byte and skipping string contents. The
 * state carries across pieces.
 */
#include "assistant/network/JsonNesting.h"

namespace assistant::json {

bool nestsDeeperThan(QByteArrayView text, int maxNesting) { return NestingScan(maxNesting).read(text); }

bool NestingScan::read(QByteArrayView piece) {
    const qsizetype size = piece.size();
    for (qsizetype i = 0; i < size && !tooDeep_; ++i) {
        const char c = piece[i];
        if (inString_) {
            if (escaped_) {
                escaped_ = false;  // the escaped character, a quote perhaps
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString_ = true; break;
            case '[':
            // With a bound of 512, the 513th nested opener sets tooDeep_. The flag then sticks and
            // ends the loop for this piece and all later ones.
            case '{': tooDeep_ = ++depth_ > maxNesting_; break;
            case ']':
            case '}':
                // Closers at depth zero are ignored, so depth never goes negative.
                if (depth_ > 0) --depth_;
                break;
            default: break;
        }
    }
    return tooDeep_;
}

}  // namespace assistant::json
