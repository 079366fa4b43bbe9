// Input shapes on which the formatter once took time that grew faster than its output: each is
// formatted at a size that used to take seconds, and its output read back.
#include "Markdown/Formatter/MarkupFormatter.h"
#include "Markdown/Markdown.h"
#include "RepeatedText.h"
#include "TreeComparison.h"

#include <gtest/gtest.h>

#include <string>

namespace markdown {
namespace {

using fixtures::repeated;

/// Under a line limit, an attribute span or image that does not begin its parent and no longer
/// fits its line moves to a new line: each of these nested ones once printed its whole content
/// again at every level.
TEST(FormatterScaling, NestedSpansThatMoveToANewLinePrintOnce) {
    MarkupFormatter::Options options;
    options.preferredLineLimit = MarkupFormatter::Options::PreferredLineLimit(
        10, MarkupFormatter::Options::PreferredLineLimit::SplittingElement::softBreak);
    for (const char* opening : {"^[a ", "![a "}) {
        constexpr int depth = 2048;
        const Document document = Document::parsing(repeated(opening, depth) + "x" + repeated("](c)", depth));
        const std::string formatted = document.format(options);
        const Document back = Document::parsing(formatted);
        EXPECT_TRUE(fixtures::sameTree(*document.withoutSoftBreaks(), *back.withoutSoftBreaks())) << opening;
    }
}

/// Every line inside nested inlines once computed its line prefix over all of their ancestors.
TEST(FormatterScaling, LinesInsideDeeplyNestedInlinesTakeTheirPrefixAtOnce) {
    constexpr int depth = 32768;
    for (const std::string& quote : {std::string(), std::string("> ")}) {
        const Document document =
            Document::parsing(quote + repeated("*a\n" + quote, depth) + "x" + repeated("*", depth));
        const std::string formatted = document.format();
        EXPECT_TRUE(fixtures::sameTree(document, Document::parsing(formatted))) << quote;
    }
}

}  // namespace
}  // namespace markdown
