/*
 * Tests navigation over Markup handles: child access by index and by iteration, identity, parent
 * and root, detaching, typed views and releasing deep parent chains. The text() and node() helpers
 * build raw nodes. sampleDocument wraps them in a new root, so each call gives a tree with its own
 * rootId. A node's identity is the pair of its root's rootId and its childId, a pre-order number
 * within that root. Typed views and negative indexes are checked with death tests where they must
 * stop the program.
 */
#include "Markdown/Markdown.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace markdown {
namespace {

RawMarkupRef text(std::string string) { return RawMarkup::create(RawMarkupData::Text{std::move(string)}); }

// The node is built without a payload, so this helper only suits kinds that need none; the range
// is optional.
RawMarkupRef node(MarkupKind kind, std::vector<RawMarkupRef> children = {},
                  std::optional<SourceRange> range = std::nullopt) {
    return RawMarkup::create(RawMarkupData::withoutPayload(kind), std::move(range), std::move(children));
}

/// Document (0) > Paragraph (1) > [Text "a" (2), Emphasis (3) > Text "b" (4), Text "c" (5)]
Markup sampleDocument() {
    return Markup(MarkupData::makeRoot(
        node(MarkupKind::document,
             {node(MarkupKind::paragraph, {text("a"), node(MarkupKind::emphasis, {text("b")}), text("c")},
                   SourceRange({1, 1}, {1, 6}))})));
}

// The ids are collected in iteration order, so the same children reversed give the reverse list.
std::vector<int64_t> childIds(const MarkupChildren& children) {
    std::vector<int64_t> ids;
    for (const Markup& child : children) {
        ids.push_back(child.data().id().childId);
    }
    return ids;
}

// childIds count in pre-order over the whole tree: the paragraph's third child is 5 because the
// emphasis (3) and its text (4) come before it.
TEST(MarkupNavigation, ChildIdentitiesFollowPreOrder) {
    const Markup document = sampleDocument();
    const Markup paragraph = *document.child(0);
    const Markup third = *paragraph.child(2);
    EXPECT_EQ(third.data().id().childId, 5);
    EXPECT_EQ(third.indexInParent(), 2);
    EXPECT_EQ(third.data().id().rootId, document.data().id().rootId);
    EXPECT_EQ(childIds(paragraph.children()), (std::vector<int64_t>{2, 3, 5}));
    EXPECT_EQ(childIds(paragraph.children().reversed()), (std::vector<int64_t>{5, 3, 2}));
    EXPECT_EQ(paragraph.child(1)->child(0)->data().id().childId, 4);
}

// An index past the end gives an empty optional rather than stopping, and a leaf gives no children
// either way.
TEST(MarkupNavigation, IndexesPastTheEndGiveNothing) {
    const Markup paragraph = *sampleDocument().child(0);
    EXPECT_FALSE(paragraph.child(3).has_value());
    const Markup leaf = *paragraph.child(0);
    EXPECT_TRUE(leaf.isEmpty());
    EXPECT_FALSE(leaf.child(0).has_value());
    EXPECT_TRUE(childIds(leaf.children()).empty());
    EXPECT_TRUE(childIds(leaf.children().reversed()).empty());
}

// Unlike an index past the end, a negative index stops the program.
TEST(MarkupNavigationDeathTest, NegativeChildIndexStops) {
    const Markup document = sampleDocument();
    EXPECT_DEATH(document.child(-1), "");
}

// Two calls build equal trees under different roots, the later with the larger rootId; the nodes
// are not identical, but their structure is the same.
TEST(MarkupNavigation, Identity) {
    const Markup document = sampleDocument();
    const Markup again = sampleDocument();
    EXPECT_TRUE(document.child(0)->isIdentical(*document.child(0)));
    EXPECT_FALSE(document.child(0)->isIdentical(*again.child(0)));
    EXPECT_TRUE(document.hasSameStructure(again));
    EXPECT_GT(again.data().id().rootId, document.data().id().rootId);
}

TEST(MarkupNavigation, ParentAndRoot) {
    const Markup document = sampleDocument();
    const Markup deep = *document.child(0)->child(1)->child(0);
    EXPECT_TRUE(deep.root().isIdentical(document));
    EXPECT_TRUE(deep.parent()->isIdentical(*document.child(0)->child(1)));
    EXPECT_TRUE(document.root().isIdentical(document));
    EXPECT_FALSE(document.parent().has_value());
}

// Detaching the root gives the root itself. Detaching a child makes a new root whose childId and
// index are 0, with the same range.
TEST(MarkupNavigation, Detaching) {
    const Markup document = sampleDocument();
    EXPECT_TRUE(document.detachedFromParent().isIdentical(document));
    const Markup paragraph = *document.child(0);
    const Markup detached = paragraph.detachedFromParent();
    EXPECT_FALSE(detached.isIdentical(paragraph));
    EXPECT_FALSE(detached.parent().has_value());
    EXPECT_EQ(detached.data().id().childId, 0);
    EXPECT_EQ(detached.indexInParent(), 0);
    EXPECT_EQ(detached.range(), paragraph.range());
    EXPECT_TRUE(detached.hasSameStructure(paragraph));
    EXPECT_EQ(detached.raw().markup, paragraph.raw().markup);  // shared, not copied
}

// is<> accepts both the node type of the kind and each interface it belongs to; as<> gives an
// empty optional for a type that does not match.
TEST(MarkupNavigation, TypesFollowTheKind) {
    const Markup document = sampleDocument();
    EXPECT_TRUE(document.is<Document>());
    EXPECT_TRUE(document.is<BlockMarkup>());
    EXPECT_FALSE(document.is<InlineMarkup>());
    const Markup emphasis = *document.child(0)->child(1);
    EXPECT_TRUE(emphasis.is<Emphasis>());
    EXPECT_TRUE(emphasis.is<RecurringInlineMarkup>());
    EXPECT_TRUE(emphasis.as<PlainTextConvertibleMarkup>().has_value());
    EXPECT_FALSE(emphasis.as<Strong>().has_value());
    const Emphasis typed = *emphasis.as<Emphasis>();
    const InlineMarkup asInline = typed;  // a node type converts to its interfaces
    EXPECT_TRUE(asInline.isIdentical(emphasis));
}

TEST(MarkupNavigationDeathTest, WrappingTheWrongKindStops) {
    const Markup document = sampleDocument();
    // Wrapping data of one kind as another node type stops with a message naming both.
    EXPECT_DEATH(Heading(document.dataRef()), "Can't wrap a document in a Heading");
}

TEST(MarkupNavigation, DeepParentChainsAreReleasedWithoutRecursion) {
    constexpr int kDepth = 100000;
    RawMarkupRef raw = text("leaf");
    for (int i = 0; i < kDepth; ++i) {
        raw = node(MarkupKind::blockQuote, {std::move(raw)});
    }
    // Each step below replaces the only handle with one for the child, so the ancestors stay alive
    // only through the current node's parent link.
    auto current = std::make_unique<Markup>(MarkupData::makeRoot(std::move(raw)));
    const uint64_t rootId = current->data().id().rootId;
    for (int i = 0; i < kDepth; ++i) {
        current = std::make_unique<Markup>(*current->child(0));
    }
    EXPECT_EQ(current->kind(), MarkupKind::text);
    // Each quote has one child, so the text is pre-order number 100,000.
    EXPECT_EQ(current->data().id().childId, kDepth);
    EXPECT_EQ(current->root().data().id().rootId, rootId);
    current.reset();  // drops the last handle on 100,000 ancestors
}

}  // namespace
}  // namespace markdown
