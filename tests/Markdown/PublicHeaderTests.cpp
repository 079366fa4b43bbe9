// The umbrella header on its own is enough to use the library: parse, walk, print as Markdown,
// as HTML and as an outline. This file includes nothing of the library but Markdown/Markdown.h.
#include "Markdown/Markdown.h"

#include <gtest/gtest.h>

namespace markdown {
namespace {

class TextCounter final : public MarkupWalker<TextCounter> {
public:
    void visitText(const Text& node) override {
        ++count;
        descendInto(node);
    }
    int count = 0;
};

TEST(PublicHeader, ParsesWalksAndPrintsInEveryForm) {
    const Document document = Document::parsing("# Hi\n\nSome *text*");

    TextCounter counter;
    counter.visit(document);
    EXPECT_EQ(counter.count, 3);

    EXPECT_EQ(document.format(), "# Hi\n\nSome *text*");
    EXPECT_EQ(HTMLFormatter::format(document), "<h1>Hi</h1>\n<p>Some <em>text</em></p>\n");
    EXPECT_EQ(HTMLFormatter::format(document, HTMLFormatterOptions::parseAsides), HTMLFormatter::format(document));
    EXPECT_EQ(debugDescription(document.child(0).value(), MarkupDumpOptions{}),
              "├─ Heading level: 1\n"
              "│  └─ Text \"Hi\"");
}

}  // namespace
}  // namespace markdown
