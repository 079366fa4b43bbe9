// Parses the text under the options of the first byte and prints it back as Markdown twice: as
// format() does, where the printer reads some printed paragraphs back alone, and with every read-back
// made by the parser. The two prints must be the same.
#include "Markdown/Formatter/MarkupFormatter.h"
#include "Markdown/Markdown.h"
#include "fuzz/FuzzInput.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const markdown::Document document = markdown::Document::parsing(input.text, std::nullopt, input.parseOptions());
    markdown::MarkupFormatter fast;
    fast.visit(document);
    markdown::MarkupFormatter throughParser;
    throughParser.readBackThroughParser();
    throughParser.visit(document);
    if (fast.result() != throughParser.result()) {
        fuzz::fail("the printer's own read-back differs from the parser's:\n--- input\n" + std::string(input.text) +
                   "\n--- own\n" + fast.result() + "\n--- parser\n" + throughParser.result() + "\n---");
    }
    return 0;
}
