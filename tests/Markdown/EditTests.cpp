/*
 * Tests edits on immutable trees. A setter or replacingSelf rebuilds only the path from the edited
 * node to a new root under a new root id, and it shares every untouched subtree with the old tree,
 * which stays unchanged along with its handles. After a setter, the edited node and its ancestors
 * have no range, while substitutingChild called with true keeps them. Later child ids shift by the
 * change in node count. The file also checks typed child paths, unchecked child replacement and
 * soft-break removal.
 */
#include "Markdown/Visitor/MarkupRewriter.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

namespace markdown {
namespace {

using namespace fixtures;

TEST(PathCopyingEdit, SetterDeepInATreeRebuildsOnlyThePath) {
    const Document document = parsedSample();
    const Markup oldEmphasis = *document.child({0, 1});
    Text text = *document.child({0, 1, 0})->as<Text>();
    const MarkupIdentifier oldId = text.data().id();

    text.setString("B");

    // The edited node keeps its place under a new tree id and has no range, nor do its ancestors.
    EXPECT_NE(text.data().id().rootId, oldId.rootId);
    // The edited Text keeps its childId, since its position in preorder is unchanged.
    EXPECT_EQ(text.data().id().childId, oldId.childId);
    EXPECT_EQ(text.indexInParent(), 0);
    EXPECT_FALSE(text.range().has_value());
    const Markup newDocument = text.root();
    EXPECT_TRUE(newDocument.is<Document>());
    // Walks parent links up to the root, checking that every ancestor lost its range.
    for (OptionalNode<Markup> ancestor = text.parent(); ancestor; ancestor = ancestor->parent()) {
        EXPECT_FALSE(ancestor->range().has_value()) << ancestor->description();
    }
    EXPECT_EQ(plainTextOf(*newDocument.child(0)), "a B c");

    // The old tree and its handles are unchanged.
    EXPECT_EQ(document.child({0, 1, 0})->as<Text>()->string(), "b");
    EXPECT_EQ(oldEmphasis.range(), lines(1, 3, 1, 6));
    EXPECT_EQ(document.range(), lines(1, 1, 3, 2));

    // Untouched subtrees are shared; the path is new.
    EXPECT_EQ(newDocument.child(1)->raw().markup, document.child(1)->raw().markup);
    EXPECT_EQ(newDocument.child({0, 0})->raw().markup, document.child({0, 0})->raw().markup);
    EXPECT_EQ(newDocument.child({0, 2})->raw().markup, document.child({0, 2})->raw().markup);
    EXPECT_NE(newDocument.child({0, 1})->raw().markup, document.child({0, 1})->raw().markup);
    EXPECT_NE(newDocument.child(0)->raw().markup, document.child(0)->raw().markup);
    EXPECT_FALSE(newDocument.child({0, 1})->isIdentical(oldEmphasis));
}

// The first text leaf (one node) is replaced by an emphasis holding two texts (three nodes),
// adding 2 to the document's and the first paragraph's subtree counts. The second paragraph's text
// comes later in preorder, so its childId grows by 2, while the replaced node keeps its own id.
TEST(PathCopyingEdit, ReplacingALeafByABiggerNodeShiftsLaterIds) {
    const Document document = parsedSample();
    Markup firstText = *document.child({0, 0});
    const int64_t lastChildId = document.child({1, 0})->data().id().childId;

    const RawMarkupRef bigger = rawNode(MarkupKind::emphasis, {rawText("x"), rawText("y")});
    const MarkupDataRef replaced = firstText.data().replacingSelf(bigger, false);
    const Markup newDocument = Markup(replaced).root();

    EXPECT_EQ(newDocument.raw().markup->subtreeCount(), document.raw().markup->subtreeCount() + 2);
    EXPECT_EQ(newDocument.child(0)->raw().markup->subtreeCount(), document.child(0)->raw().markup->subtreeCount() + 2);
    EXPECT_EQ(newDocument.child({1, 0})->data().id().childId, lastChildId + 2);
    EXPECT_EQ(Markup(replaced).data().id().childId, firstText.data().id().childId);
}

// A root has no parent to rebuild, so the result is a new root with childId 0 and no parent, and
// with true the new raw node keeps its parsed range 9:9.
TEST(PathCopyingEdit, ReplacingARootMakesANewRoot) {
    const Document document = parsedSample();
    const MarkupDataRef replaced =
        document.data().replacingSelf(rawNode(MarkupKind::document, {}, lines(9, 9, 9, 9)), true);
    EXPECT_NE(replaced->id().rootId, document.data().id().rootId);
    EXPECT_EQ(replaced->id().childId, 0);
    EXPECT_EQ(replaced->parent(), nullptr);
    EXPECT_EQ(replaced->rawMarkup().parsedRange(), lines(9, 9, 9, 9));
}

// An empty path gives the node itself. Each typed element picks the n-th child of that type, so
// Paragraph 0 then Text 0 reaches "a ". A type absent among the children, an index past the count
// (2 or 7), or a path through a leaf (0, 0, 0) gives nothing.
TEST(TypedChildPath, FindsOrRefuses) {
    const Document document = parsedSample();
    EXPECT_TRUE(document.child(TypedChildIndexPath{})->isIdentical(document));
    const auto found = document.child(
        TypedChildIndexPath{TypedChildIndexPath::Element::of<Paragraph>(0), TypedChildIndexPath::Element::of<Text>(0)});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->as<Text>()->string(), "a ");
    EXPECT_TRUE(found->parent()->parent()->isIdentical(document));
    EXPECT_FALSE(document.child(TypedChildIndexPath{TypedChildIndexPath::Element::of<Heading>(0)}).has_value());
    EXPECT_FALSE(document.child({2}).has_value());
    EXPECT_FALSE(document.child({7}).has_value());
    EXPECT_FALSE(document.child({0, 0, 0}).has_value());
}

// A negative index is not reported as "not found"; it stops the process.
TEST(TypedChildPathDeathTest, NegativeIndexStops) {
    const Document document = parsedSample();
    EXPECT_DEATH(document.child({0, -1}), "");
}

// The path is relative to the emphasis, so its child 0 becomes "new", and with true the rebuilt
// emphasis and its paragraph keep their parsed ranges. An empty path or an index past the end
// returns null rather than a node.
TEST(SubstitutingChildThroughPath, ReplacesADescendantKeepingRanges) {
    const Document document = parsedSample();
    const Markup emphasis = *document.child({0, 1});
    const std::vector<int64_t> path{0};
    const MarkupDataRef replaced = emphasis.data().substitutingChild(rawText("new"), path, true);
    ASSERT_NE(replaced, nullptr);
    const Markup newEmphasis(replaced);
    EXPECT_TRUE(newEmphasis.is<Emphasis>());
    EXPECT_EQ(newEmphasis.range(), lines(1, 3, 1, 6));
    EXPECT_EQ(newEmphasis.parent()->range(), lines(1, 1, 1, 8));
    EXPECT_EQ(plainTextOf(newEmphasis), "new");

    const std::vector<int64_t> empty;
    EXPECT_EQ(document.data().substitutingChild(rawText("x"), empty, true), nullptr);
    const std::vector<int64_t> pastEnd{2, 0};
    EXPECT_EQ(document.data().substitutingChild(rawText("x"), pastEnd, true), nullptr);
}

// withUncheckedChildren rebuilds even when given the node's own children, giving the same
// structure, a new identity and the old range. It also accepts a paragraph as a child of a
// paragraph.
TEST(WithUncheckedChildren, AlwaysRebuildsAndChecksNothing) {
    const Document document = parsedSample();
    const Markup paragraph = *document.child(0);
    std::vector<Markup> ownChildren(paragraph.children().begin(), paragraph.children().end());
    const Markup rebuilt = paragraph.withUncheckedChildren(ownChildren);
    EXPECT_TRUE(rebuilt.hasSameStructure(paragraph));
    EXPECT_FALSE(rebuilt.isIdentical(paragraph));
    EXPECT_EQ(rebuilt.range(), paragraph.range());

    const Markup odd = paragraph.withUncheckedChildren({Markup(document.child(1)->dataRef())});
    EXPECT_EQ(odd.childCount(), 1);
    EXPECT_TRUE(odd.child(0)->is<Paragraph>());
}

// Each SoftBreak becomes Text(" "), so the child count stays 3. A lone SoftBreak leaves no node. A
// paragraph without soft breaks still comes back as a new copy with the same structure.
TEST(WithoutSoftBreaks, ReplacesEachSoftBreakByASpace) {
    const Paragraph paragraph(Text("a"), SoftBreak(), Text("b"));
    const OptionalNode<Paragraph> result = paragraph.withoutSoftBreaks();
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->childCount(), 3);
    EXPECT_EQ(result->child(1)->as<Text>()->string(), " ");
    EXPECT_TRUE(result->hasSameStructure(Paragraph(Text("a"), Text(" "), Text("b"))));
    EXPECT_FALSE(SoftBreak().withoutSoftBreaks().has_value());

    const Paragraph plain(Text("x"));
    const OptionalNode<Paragraph> same = plain.withoutSoftBreaks();
    EXPECT_TRUE(same->hasSameStructure(plain));
    EXPECT_FALSE(same->isIdentical(plain));
}

}  // namespace
}  // namespace markdown
