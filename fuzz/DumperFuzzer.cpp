// Parses the text under the options of the first byte and prints the tree's outline, with the
// dump options of the first byte's high bits.
#include "Markdown/Markdown.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const markdown::Document document =
        markdown::Document::parsing(input.text, markdown::SourceURL("fuzz.md"), input.parseOptions());
    markdown::debugDescription(document, markdown::MarkupDumpOptions(input.highBits() & 3));
    return 0;
}
