// Long inputs made of one piece written many times, for the tests of how time grows with size.
#pragma once

#include <string>

namespace markdown::fixtures {

inline std::string repeated(const std::string& piece, int times) {
    std::string result;
    result.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        result += piece;
    }
    return result;
}

}  // namespace markdown::fixtures
