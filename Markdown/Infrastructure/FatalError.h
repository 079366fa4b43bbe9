// Stopping the program when an invariant of the document model is broken.
#pragma once

#include <string_view>

namespace markdown {

/// Writes `message` and a line feed to standard error, then aborts. Used for broken invariants
/// that no well-formed caller can reach; it never returns and is never caught.
[[noreturn]] void fatalError(std::string_view message);

/// Stops the program through fatalError when `condition` is false.
inline void precondition(bool condition, std::string_view message) {
    if (!condition) [[unlikely]] {
        fatalError(message);
    }
}

}  // namespace markdown
