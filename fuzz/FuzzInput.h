// How the fuzz programs read their input: the first byte picks the switches, the rest is the text.
#pragma once

#include "Markdown/Base/ParseOptions.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

struct FuzzInput {
    /// The first byte; zero when the input is empty.
    uint8_t switches = 0;
    std::string_view text;

    FuzzInput(const uint8_t* data, std::size_t size) {
        if (size > 0) {
            switches = data[0];
            text = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
        }
    }

    /// The parse options named by the switches' low five bits: every combination, block directives
    /// and Doxygen commands included.
    markdown::ParseOptions parseOptions() const { return markdown::ParseOptions(switches & 0x1f); }
    /// The switches' top three bits, for the options of whatever runs on the parsed tree.
    unsigned highBits() const { return switches >> 5; }
};

/// Stops the run with `what` on stderr, so that libFuzzer keeps the input that broke a promise.
[[noreturn]] void fail(std::string_view what);

}  // namespace fuzz
