/*
 * Tests for container nodes: initializers that share children and start a new root, range
 * inheritance from the first and last child, child edits, plain-text joining and the checked
 * failures. Most tests start from the parsedSample fixture. The texts helper turns a node's
 * children into a list of plain texts so that child lists compare as vectors.
 */
#include "TreeFixtures.h"

#include <gtest/gtest.h>

namespace markdown {
namespace {

using namespace fixtures;

// Plain text of each direct child, in child order.
std::vector<std::string> texts(const Markup& node) {
    std::vector<std::string> result;
    for (const Markup& child : node.children()) {
        result.push_back(plainTextOf(child));
    }
    return result;
}

TEST(NodeInitializer, SharesChildrenAndDrawsANewRoot) {
    const Document empty;
    EXPECT_EQ(empty.childCount(), 0);
    // An empty document's raw subtree holds only the document itself, so the count is 1.
    EXPECT_EQ(empty.raw().markup->subtreeCount(), 1);
    EXPECT_FALSE(empty.range().has_value());
    EXPECT_EQ(empty.data().id().childId, 0);

    const Text text("a");
    const Paragraph paragraph{text};
    // The child shares the text's raw markup but is a different node in a new tree. The source
    // text stays parentless, and the new root's rootId is greater.
    EXPECT_FALSE(paragraph.child(0)->isIdentical(text));
    EXPECT_TRUE(paragraph.child(0)->hasSameStructure(text));
    EXPECT_EQ(paragraph.child(0)->raw().markup, text.raw().markup);
    EXPECT_FALSE(text.parent().has_value());
    EXPECT_GT(paragraph.data().id().rootId, text.data().id().rootId);
}

// A range is inherited only when the flag is true and the first and last children are both parsed.
// An unparsed middle child does not matter: {p0, unparsed, p1} still gives 1:1-3:2.
TEST(NodeInitializer, InheritsTheRangeOfItsFirstAndLastChild) {
    const Document parsed = parsedSample();
    const std::vector<BlockMarkup> paragraphs = parsed.blockChildren().toVector();
    EXPECT_EQ(Document(paragraphs, true).range(), lines(1, 1, 3, 2));
    EXPECT_FALSE(Document(paragraphs).range().has_value());
    EXPECT_FALSE(Document(paragraphs, false).range().has_value());

    const Paragraph unparsed(Text("x"));
    EXPECT_FALSE(Document({paragraphs[0], unparsed}, true).range().has_value());
    EXPECT_EQ(Document({paragraphs[0], unparsed, paragraphs[1]}, true).range(), lines(1, 1, 3, 2));
    EXPECT_EQ(Document({paragraphs[1]}, true).range(), lines(3, 1, 3, 2));
    // Children out of source order would give a reversed range: none is inherited.
    EXPECT_FALSE(Document({paragraphs[1], paragraphs[0]}, true).range().has_value());
    EXPECT_FALSE(Document(std::vector<BlockMarkup>{}, true).range().has_value());
}

TEST(ContainerEdit, InsertsDeletesAndKeepsTheNodesOwnRange) {
    const Document parsed = parsedSample();
    Paragraph paragraph = *parsed.child(0)->as<Paragraph>();

    // The empty range {1, 1} inserts before index 1, so ["a ", "b", " c"] becomes ["a ", "new",
    // "b", " c"] while the parsed original keeps three children.
    paragraph.replaceChildrenInRange({1, 1}, {Text("new")});
    EXPECT_EQ(texts(paragraph), (std::vector<std::string>{"a ", "new", "b", " c"}));
    EXPECT_EQ(paragraph.range(), lines(1, 1, 1, 8));
    EXPECT_EQ(paragraph.parent()->range(), lines(1, 1, 1, 8));  // the ancestor takes the edited node's range
    EXPECT_EQ(paragraph.indexInParent(), 0);
    EXPECT_FALSE(paragraph.root().isIdentical(parsed));
    EXPECT_EQ(texts(*parsed.child(0)), (std::vector<std::string>{"a ", "b", " c"}));

    // {0, 2} removes "a " and "new", which leaves "b" and " c".
    paragraph.replaceChildrenInRange({0, 2}, std::vector<InlineMarkup>{});
    EXPECT_EQ(texts(paragraph), (std::vector<std::string>{"b", " c"}));

    paragraph.setInlineChildren(std::vector<InlineMarkup>{});
    EXPECT_EQ(paragraph.childCount(), 0);
    // Clearing the children keeps the paragraph's own range and leaves empty plain text.
    EXPECT_EQ(paragraph.range(), lines(1, 1, 1, 8));
    EXPECT_EQ(paragraph.plainText(), "");
}

// An inserted node keeps its raw subtree but takes an identity in the target's tree. The source
// emphasis stays under the parsed paragraph.
TEST(ContainerEdit, InsertedNodesKeepTheirSubtreeButTakeTheNewIdentity) {
    const Document parsed = parsedSample();
    const Markup emphasis = *parsed.child({0, 1});
    Paragraph target(Text("t"));
    target.setInlineChildren({*emphasis.as<Emphasis>()});
    EXPECT_EQ(target.child(0)->raw().markup, emphasis.raw().markup);
    EXPECT_NE(target.child(0)->data().id().rootId, emphasis.data().id().rootId);
    EXPECT_TRUE(emphasis.parent()->isIdentical(*parsed.child(0)));
}

TEST(ContainerPlainText, JoinsInlineChildrenWithoutSeparators) {
    const Paragraph paragraph(Text("Hello,"), SoftBreak(), Emphasis(Text("world")));
    EXPECT_EQ(paragraph.plainText(), "Hello, world");
    // Children that are not inlines give nothing.
    const Markup odd = paragraph.withUncheckedChildren({Text("a"), Paragraph(Text("zzz")), Text("b")});
    EXPECT_EQ(plainTextOf(odd), "ab");
}

// blockChildren dies on a text child with "Can't wrap a text". Replace ranges past the one child,
// {0, 2}, or starting below zero, {-1, 0}, also abort.
TEST(ContainerDeathTest, TypedViewsAndRangesAreChecked) {
    const Paragraph paragraph(Text("a"));
    const Markup wrong = Document(paragraph).withUncheckedChildren({Text("inline")});
    const Document document = *wrong.as<Document>();
    EXPECT_DEATH(
        {
            for (const BlockMarkup& block : document.blockChildren()) {
                (void)block;
            }
        },
        "Can't wrap a text");
    Paragraph edited = paragraph;
    EXPECT_DEATH(edited.replaceChildrenInRange({0, 2}, {Text("x")}), "");
    EXPECT_DEATH(edited.replaceChildrenInRange({-1, 0}, {Text("x")}), "");
}

}  // namespace
}  // namespace markdown
