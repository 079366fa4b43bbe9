// Renders the text parsed a part at a time, in parts of a size the first byte picks (1 byte to 4 KB),
// and compares it with the text parsed whole: the same top-level block count and, block for block,
// the same element, the same space above it and the same source line.
#include "assistant/render/MarkdownRender.h"
#include "fuzz/FuzzInput.h"
#include "tests/assistant/render/RenderDifference.h"

#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    // Low five bits: 1 to 32 bytes; high bits: that times 1 to 128.
    const std::size_t partBytes = static_cast<std::size_t>((input.switches & 0x1f) + 1) << input.highBits();
    const auto inParts = assistant::MarkdownRender::of(input.text, partBytes);
    const auto whole = assistant::MarkdownRender::of(input.text, input.text.size());
    if (const std::optional<std::string> difference = assistant::fixtures::firstDifference(*inParts, *whole)) {
        fuzz::fail("parsed in parts of " + std::to_string(partBytes) + " bytes, the render shows " + *difference);
    }
    return 0;
}
