/*
 * Tests MarkupCursor, which walks a raw markup tree and reports each node once when entering it
 * and once when exiting it. Each test calls next() in a loop and, between steps, reads entering(),
 * depth(), indexInParent() or raw(). Some tests steer the walk with skipChildren(), repeat(),
 * returnTo() or substituteChildren(), recording the events as strings to compare with the expected
 * order. With an int template argument, each node carries a note() value that the test can change.
 * Other tests check that value() yields handles identical to those from navigating the document,
 * and that a 100,000-level chain is walked to the end.
 */
#include "Markdown/Base/MarkupCursor.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace markdown {
namespace {

using namespace fixtures;

/// "+Kind" for an enter and "-Kind" for an exit, with the node's depth and index in its parent.
std::string eventName(MarkupCursor<>& cursor) {
    // Entering a node that is the third child of a depth-1 node gives, for a Text, "+Text 2/2".
    return std::string(cursor.entering() ? "+" : "-") + std::string(nodeTypeName(cursor.raw().kind())) + " " +
           std::to_string(cursor.depth()) + "/" + std::to_string(cursor.indexInParent());
}

// next() is called until it returns false, so the cursor is exhausted when this returns.
std::vector<std::string> trace(MarkupCursor<>& cursor) {
    std::vector<std::string> events;
    while (cursor.next()) {
        events.push_back(eventName(cursor));
    }
    return events;
}

// Nodes are visited in pre-order, and a node is exited only after all of its children have been
// entered and exited.
TEST(MarkupCursor, EntersEachNodeThenItsChildrenThenExitsIt) {
    const Document document = parsedSample();
    MarkupCursor<> cursor(document.raw().markup);
    EXPECT_EQ(trace(cursor), (std::vector<std::string>{"+Document 0/0", "+Paragraph 1/0", "+Text 2/0", "-Text 2/0",
                                                       "+Emphasis 2/1", "+Text 3/0", "-Text 3/0", "-Emphasis 2/1",
                                                       "+Text 2/2", "-Text 2/2", "-Paragraph 1/0", "+Paragraph 1/1",
                                                       "+Text 2/0", "-Text 2/0", "-Paragraph 1/1", "-Document 0/0"}));
    // Once the walk has ended, next() keeps returning false.
    EXPECT_FALSE(cursor.next());
}

// Skipping the first paragraph on entry hides both its texts and its own exit; the walk goes on
// with the next paragraph.
TEST(MarkupCursor, SkippedNodeIsNeitherDescendedIntoNorExited) {
    const Document document = parsedSample();
    MarkupCursor<> cursor(document.raw().markup);
    std::vector<std::string> events;
    while (cursor.next()) {
        events.push_back(eventName(cursor));
        if (cursor.entering() && cursor.raw().kind() == MarkupKind::paragraph && cursor.indexInParent() == 0) {
            cursor.skipChildren();
        }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"+Document 0/0", "+Paragraph 1/0", "+Paragraph 1/1", "+Text 2/0",
                                                "-Text 2/0", "-Paragraph 1/1", "-Document 0/0"}));
}

TEST(MarkupCursor, NodeValuesHaveTheIdentityOfTheTreesOwnChildren) {
    // A node wider than the children a node holds in itself keeps them in chunks.
    std::vector<RawMarkupRef> texts;
    // The 100 emphasis nodes, each holding one text, make a paragraph far wider than a node holds
    // directly.
    for (int i = 0; i < 100; ++i) {
        texts.push_back(rawNode(MarkupKind::emphasis, {rawText(std::to_string(i))}));
    }
    const RawMarkupRef wide = rawNode(MarkupKind::paragraph, std::move(texts));
    // The new root holds the wide paragraph and then the sample document's first block, reusing
    // that raw node.
    const Document document(
        MarkupData::makeRoot(rawNode(MarkupKind::document, {wide, parsedSample().raw().markup->child(0)})));
    std::vector<Markup> expected;
    // The expected pre-order comes from an explicit stack: children are pushed reversed, so the
    // first child is popped first.
    std::vector<Markup> pending{document};
    while (!pending.empty()) {
        Markup node = std::move(pending.back());
        pending.pop_back();
        expected.push_back(node);
        for (const Markup& child : node.children().reversed()) {
            pending.push_back(child);
        }
    }
    MarkupCursor<> cursor(document);
    std::size_t entered = 0;
    while (cursor.next()) {
        // Every other value is asked for, so that some are made from an ancestor's.
        if (cursor.entering() && entered++ % 2 == 0) {
            // entered was already incremented, so entered - 1 is the pre-order index of the node
            // just entered; the assert guards the access to expected.
            ASSERT_LT(entered - 1, expected.size());
            EXPECT_TRUE(cursor.value().isIdentical(expected[entered - 1])) << entered - 1;
            EXPECT_EQ(cursor.value().indexInParent(), expected[entered - 1].indexInParent());
            EXPECT_TRUE(cursor.value().root().isIdentical(document));
        }
    }
    // Every node of the tree was entered exactly once.
    EXPECT_EQ(entered, expected.size());
}

// repeat() on an exit enters the same emphasis again with its note still set. returnTo(1) leaves
// the first paragraph without reporting the exit of the text or of the paragraph; the next event
// enters the second paragraph.
TEST(MarkupCursor, RepeatsAnExitedNodeAndReturnsToANodeOnItsPath) {
    const Document document = parsedSample();
    MarkupCursor<int> cursor(document.raw().markup);
    std::vector<std::string> events;
    bool repeated = false;
    bool returned = false;
    while (cursor.next()) {
        const MarkupKind kind = cursor.raw().kind();
        events.push_back(std::string(cursor.entering() ? "+" : "-") + std::string(nodeTypeName(kind)) + " " +
                         std::to_string(cursor.note()));
        if (cursor.entering() && kind == MarkupKind::emphasis) {
            ++cursor.note();  // kept from the enter to the exit, and across a repeat
        } else if (!cursor.entering() && kind == MarkupKind::emphasis && !repeated) {
            repeated = true;
            // Only the first exit is repeated; without the flag the emphasis would be repeated on
            // every exit and the walk would never end.
            cursor.repeat();
        } else if (cursor.entering() && kind == MarkupKind::text && cursor.depth() == 2 &&
                   cursor.indexInParent() == 2 && !returned) {
            // From the last text of the first paragraph back to the paragraph, done without an exit.
            returned = true;
            cursor.returnTo(1);
        }
    }
    // The note reads 1 at the first exit and 1 again on re-entry, then 2 after the second
    // increment. A fresh node starts at 0, as the second paragraph shows.
    EXPECT_EQ(events, (std::vector<std::string>{"+Document 0", "+Paragraph 0", "+Text 0", "-Text 0", "+Emphasis 0",
                                                "+Text 0", "-Text 0", "-Emphasis 1", "+Emphasis 1", "+Text 0",
                                                "-Text 0", "-Emphasis 2", "+Text 0", "+Paragraph 0", "+Text 0",
                                                "-Text 0", "-Paragraph 0", "-Document 0"}));
}

// Substituting on entering the root makes the walk visit the two given nodes instead of the
// document's paragraphs, indexed 0 and 1 by their place in the list.
TEST(MarkupCursor, WalksSubstitutedChildrenInPlaceOfTheNodesOwn) {
    const Document document = parsedSample();
    const RawMarkupRef replacement = rawNode(MarkupKind::thematicBreak);
    // The list holds pointers to replacement, a local that lives until the walk below has ended.
    const std::vector<const RawMarkupRef*> substitutes{&replacement, &replacement};
    MarkupCursor<> cursor(document.raw().markup);
    std::vector<std::string> events;
    while (cursor.next()) {
        events.push_back(eventName(cursor));
        if (cursor.entering() && cursor.depth() == 0) {
            cursor.substituteChildren(substitutes);
        }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"+Document 0/0", "+ThematicBreak 1/0", "-ThematicBreak 1/0",
                                                "+ThematicBreak 1/1", "-ThematicBreak 1/1", "-Document 0/0"}));
}

TEST(MarkupCursor, WalksAHundredThousandLevels) {
    constexpr int depth = 100000;
    RawMarkupRef raw = rawNode(MarkupKind::paragraph, {rawText("deep")});
    for (int i = 0; i < depth; ++i) {
        raw = rawNode(MarkupKind::blockQuote, {std::move(raw)});
    }
    const Document document(MarkupData::makeRoot(rawNode(MarkupKind::document, {std::move(raw)})));
    MarkupCursor<> cursor(document);
    int64_t enters = 0;
    int64_t exits = 0;
    std::size_t deepest = 0;
    std::string text;
    while (cursor.next()) {
        (cursor.entering() ? enters : exits) += 1;
        deepest = std::max(deepest, cursor.depth());
        if (cursor.entering() && cursor.raw().kind() == MarkupKind::text) {
            text = cursor.value().as<Text>()->string();
        }
    }
    // The tree has depth quotes plus the document, paragraph and text, so 100,003 enters and as
    // many exits.
    EXPECT_EQ(enters, depth + 3);
    EXPECT_EQ(exits, depth + 3);
    // The text is the deepest node: document 0, quotes 1 to 100,000, paragraph 100,001, text
    // 100,002.
    EXPECT_EQ(deepest, static_cast<std::size_t>(depth + 2));
    EXPECT_EQ(text, "deep");
}

}  // namespace
}  // namespace markdown
