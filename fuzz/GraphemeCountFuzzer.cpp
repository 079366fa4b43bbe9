// Counts the grapheme clusters of the input two ways: where the count without a break iterator
// takes the text (every code point a cluster of its own), it must equal what ICU's iterator walks.
#include "Markdown/Infrastructure/Unicode.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::size_t> counted = markdown::unicode::graphemeClusterCountWithoutJoins(text);
    if (!counted) {
        return 0;
    }
    std::size_t walked = 0;
    markdown::unicode::GraphemeClusterIterator clusters(text);
    while (clusters.next()) {
        ++walked;
    }
    if (walked != *counted) {
        fuzz::fail("the count without joins is " + std::to_string(*counted) + ", the iterator walks " +
                   std::to_string(walked) + " clusters");
    }
    return 0;
}
