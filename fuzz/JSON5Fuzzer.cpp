// Reads the input as a JSON5 document: it is a value or a ParseError, never anything else.
#include "Markdown/Infrastructure/Internal/JSON5.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        markdown::json5::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const markdown::json5::ParseError&) {
    }
    return 0;
}
