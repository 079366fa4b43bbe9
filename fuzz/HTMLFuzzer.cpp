// Parses the text under the options of the first byte and writes it as HTML, under the formatter
// options of the first byte's high bits.
#include "Markdown/Markdown.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const markdown::Document document = markdown::Document::parsing(input.text, std::nullopt, input.parseOptions());
    markdown::HTMLFormatter::format(document, markdown::HTMLFormatterOptions(input.highBits() & 3));
    return 0;
}
