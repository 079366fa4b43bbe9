// Where the reader is in an answer, in terms that outlast how it is drawn: the point `below` points
// under the start of source line `line` stands `at` points below the top of the visible area. The
// answer's plain text and its blocks both find it, so switching from one to the other keeps the
// text under the reader's eye where it is.
#pragma once

#include <QtGlobal>

#include <cstdint>

namespace ui {

struct ReadingPlace {
    /// Counted from 1, lines ending where the parser ends them.
    uint32_t line = 1;
    qreal below = 0;
    qreal at = 0;
};

}  // namespace ui
