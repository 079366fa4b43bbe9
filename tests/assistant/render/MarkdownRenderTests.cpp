#include "assistant/render/MarkdownRender.h"

#include "assistant/render/MarkdownBlockRenderer.h"

#include "Markdown/Base/Document.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace assistant {
namespace {

std::string repeated(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
}

TEST(MarkdownRender, EqualBlocksInARowShareOneElement) {
    const struct {
        std::string source;
        std::size_t elements;  // distinct element objects
    } cases[] = {
        {repeated("- item\n", 300), 1},     {repeated("- [ ] x\n", 300), 1}, {repeated("---\n", 300), 1},
        {repeated("p\n\n", 300), 1},        {repeated("> q\n>\n", 300), 3},  // the first and the last part of the quote
                                                                             // differ
        {repeated("- a\n- b\n", 150), 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 20));
        const auto render = MarkdownRender::of(c.source);
        ASSERT_EQ(render->blocks.size(), 300u);
        std::set<const MarkdownElement*> elements;
        for (const MarkdownRender::Block& block : render->blocks) elements.insert(block.element.get());
        EXPECT_EQ(elements.size(), c.elements);
    }
}

}  // namespace
}  // namespace assistant
