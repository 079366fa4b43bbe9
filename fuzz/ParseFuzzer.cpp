// Parses the text under the options of the first byte and visits every node of the tree, reading
// its range and, for block directives, its arguments.
#include "Markdown/Markdown.h"
#include "fuzz/FuzzInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const markdown::Document document =
        markdown::Document::parsing(input.text, markdown::SourceURL("fuzz.md"), input.parseOptions());

    std::vector<markdown::Markup> pending{document};
    while (!pending.empty()) {
        const markdown::Markup node = std::move(pending.back());
        pending.pop_back();
        if (const std::optional<markdown::SourceRange> range = node.range()) {
            if (range->end() < range->start()) fuzz::fail("a node's range ends before it starts");
        }
        if (const auto directive = node.as<markdown::BlockDirective>()) {
            std::vector<markdown::DirectiveArgumentText::ParseError> errors;
            directive->argumentText().parseNameValueArguments(errors);
        }
        for (const markdown::Markup& child : node.children()) pending.push_back(child);
    }
    return 0;
}
