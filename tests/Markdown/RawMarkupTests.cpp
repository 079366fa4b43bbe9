/*
 * Tests for the tree of immutable, shared nodes. Each node comes from RawMarkup::create, which
 * takes payload data, an optional source range and child refs, and children are held by reference
 * rather than copied. The tests cover subtree counts, structural comparison that ignores ranges
 * but not payloads, payload equality that keeps an absent value apart from an empty one, and the
 * in-place, owned or lent storage of PayloadText. They also cover substitutingChild, which builds
 * a new parent and leaves the old one unchanged, and trees 100000 levels deep.
 */
#include "Markdown/Base/RawMarkup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {
namespace {

// Builds a text leaf with an optional range.
RawMarkupRef text(std::string string, std::optional<SourceRange> range = std::nullopt) {
    return RawMarkup::create(RawMarkupData::Text{std::move(string)}, std::move(range));
}

// Builds a node of a kind that carries no payload, with the given children and optional range.
RawMarkupRef node(MarkupKind kind, std::vector<RawMarkupRef> children = {},
                  std::optional<SourceRange> range = std::nullopt) {
    return RawMarkup::create(RawMarkupData::withoutPayload(kind), std::move(range), std::move(children));
}

// subtreeCount counts the node itself and every descendant. A paragraph with two texts gives 3, a
// document over it gives 4, and the nested paragraph gives 1 + 1 + (1 + 1) + 1 = 5.
TEST(RawMarkup, SubtreeCounts) {
    const RawMarkupRef leaf = node(MarkupKind::thematicBreak);
    EXPECT_EQ(leaf->childCount(), 0);
    EXPECT_EQ(leaf->subtreeCount(), 1);

    const RawMarkupRef paragraph = node(MarkupKind::paragraph, {text("a"), text("b")});
    EXPECT_EQ(paragraph->childCount(), 2);
    EXPECT_EQ(paragraph->subtreeCount(), 3);
    const RawMarkupRef document = node(MarkupKind::document, {paragraph});
    EXPECT_EQ(document->subtreeCount(), 4);

    const RawMarkupRef nested =
        node(MarkupKind::paragraph, {text("a"), node(MarkupKind::emphasis, {text("b")}), text("c")});
    EXPECT_EQ(nested->subtreeCount(), 5);
    // Children are shared, not copied.
    EXPECT_EQ(document->child(0), paragraph);
}

// a carries ranges on both levels and b carries none, yet they compare equal. A changed text, an
// extra empty child, a different kind or a different heading level each break equality.
TEST(RawMarkup, StructureIgnoresRangesButNotPayloads) {
    const SourceRange someRange({1, 1}, {1, 4});
    const RawMarkupRef a = node(MarkupKind::paragraph, {text("abc", someRange)}, someRange);
    const RawMarkupRef b = node(MarkupKind::paragraph, {text("abc")});
    EXPECT_TRUE(a->hasSameStructure(*b));
    EXPECT_TRUE(a->hasSameStructure(*a));

    EXPECT_FALSE(a->hasSameStructure(*node(MarkupKind::paragraph, {text("abd")})));
    EXPECT_FALSE(a->hasSameStructure(*node(MarkupKind::paragraph, {text("abc"), text("")})));
    EXPECT_FALSE(a->hasSameStructure(*node(MarkupKind::emphasis, {text("abc")})));
    const auto heading = [](int64_t level) { return RawMarkup::create(RawMarkupData::Heading{level}); };
    EXPECT_TRUE(heading(2)->hasSameStructure(*heading(2)));
    EXPECT_FALSE(heading(2)->hasSameStructure(*heading(3)));
}

// Texts compare under canonical equivalence: the precomposed é equals e followed by a combining
// acute, but not a bare e.
TEST(RawMarkup, TextComparesByCanonicalEquivalence) {
    EXPECT_TRUE(text("caf\u00E9")->hasSameStructure(*text("cafe\u0301")));
    EXPECT_TRUE(node(MarkupKind::paragraph, {text("\u00E9")})
                    ->hasSameStructure(*node(MarkupKind::paragraph, {text("e\u0301")})));
    EXPECT_FALSE(text("\u00E9")->hasSameStructure(*text("e")));
}

// Data equality, each row giving two payloads and the expected result of ==.
TEST(RawMarkupData, AbsentPayloadsDifferFromEmptyOnes) {
    struct Case {
        RawMarkupData a, b;
        bool equal;
    };
    using D = RawMarkupData;
    // std::nullopt and "" differ for a code block language, link title and image field. Alignment
    // lists of different lengths differ, TableCell{1, 2} differs from TableCell{2, 1}, and equal
    // text under two kinds differs.
    const std::vector<Case> cases = {
        {D::CodeBlock{"x", std::nullopt}, D::CodeBlock{"x", ""}, false},
        {D::CodeBlock{"x", "swift"}, D::CodeBlock{"x", "swift"}, true},
        {D::Link{"https://a.test", std::nullopt}, D::Link{"https://a.test", std::nullopt}, true},
        {D::Link{"https://a.test", std::nullopt}, D::Link{"https://a.test", ""}, false},
        {D::Image{std::nullopt, std::nullopt}, D::Image{"", std::nullopt}, false},
        {D::SymbolLink{"x"}, D::SymbolLink{"x"}, true},
        {D::ListItem{std::nullopt}, D::ListItem{Checkbox::unchecked}, false},
        {D::Table{{TableColumnAlignment::left, std::nullopt}}, D::Table{{TableColumnAlignment::left}}, false},
        {D::TableCell{1, 2}, D::TableCell{2, 1}, false},
        {D::OrderedList{0}, D::OrderedList{0}, true},
        {D::BlockDirective{"Note", SourceLocation(1, 2), DirectiveArgumentText("a: 1")},
         D::BlockDirective{"Note", SourceLocation(1, 2), DirectiveArgumentText("a: 1")}, true},
        {D::BlockDirective{"Note", SourceLocation(1, 2), DirectiveArgumentText("a: 1")},
         D::BlockDirective{"Note", std::nullopt, DirectiveArgumentText("a: 1")}, false},
        {D::withoutPayload(MarkupKind::strong), D::withoutPayload(MarkupKind::strong), true},
        {D::withoutPayload(MarkupKind::strong), D::withoutPayload(MarkupKind::emphasis), false},
        {D::Text{"a"}, D::InlineCode{"a"}, false},
    };
    // The description of a is printed on failure to show which payload misbehaved.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i << ": " << cases[i].a.description();
    }
}

// Sizes up to kInPlaceBytes must keep their bytes inside the object's own storage, detected by the
// data pointer falling within its bounds. kInPlaceBytes + 1 and 1000 must be owned on the heap.
TEST(PayloadText, ShortTextsStayInPlaceAndLongerOnesAreOwnedOrLent) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, PayloadText::kInPlaceBytes,
                                   PayloadText::kInPlaceBytes + 1, std::size_t{1000}}) {
        SCOPED_TRACE(size);
        const std::string bytes(size, 'x');
        const PayloadText text(bytes);
        const auto* object = reinterpret_cast<const char*>(&text);
        const bool inPlace = text.view().data() >= object && text.view().data() < object + sizeof text;
        EXPECT_EQ(text, bytes);
        EXPECT_EQ(inPlace, size <= PayloadText::kInPlaceBytes);
        EXPECT_EQ(text.ownsMemory(), !inPlace);
    }

    const std::string backing = "bytes that someone else keeps alive";
    // A lent text points at the caller's bytes. Copying and copy-assigning it make an owned copy,
    // while moving it keeps the loan.
    PayloadText lent = PayloadText::lending(backing);
    EXPECT_FALSE(lent.ownsMemory());
    EXPECT_EQ(lent.view().data(), backing.data());

    const PayloadText copy = lent;
    EXPECT_TRUE(copy.ownsMemory());
    EXPECT_NE(copy.view().data(), backing.data());
    EXPECT_EQ(copy, lent);

    const PayloadText moved = std::move(lent);
    EXPECT_FALSE(moved.ownsMemory());
    EXPECT_EQ(moved.view().data(), backing.data());

    PayloadText assigned("short");
    assigned = moved;
    EXPECT_TRUE(assigned.ownsMemory());
    EXPECT_EQ(assigned, backing);
}

// Absent, empty and long present values must each survive a copy, an assignment over another value
// and a move, with the view unchanged.
TEST(PayloadText, AnAbsentTextStaysApartFromAnEmptyOneThroughCopies) {
    const OptionalPayloadText absent;
    const OptionalPayloadText empty("");
    const OptionalPayloadText present(std::optional<std::string>("a destination longer than fifteen bytes"));
    for (const OptionalPayloadText* original : {&absent, &empty, &present}) {
        const OptionalPayloadText copy(*original);
        OptionalPayloadText assigned("something else entirely");
        assigned = *original;
        OptionalPayloadText source(*original);
        const OptionalPayloadText moved(std::move(source));
        for (const OptionalPayloadText* result : {&copy, static_cast<const OptionalPayloadText*>(&assigned), &moved}) {
            EXPECT_EQ(result->view(), original->view());
        }
    }
    EXPECT_NE(absent, empty);
    EXPECT_EQ(absent.view(), std::nullopt);
    EXPECT_EQ(empty.view(), std::optional<std::string_view>(""));
}

// The third argument decides the result's range. With true the parent's range is kept; with false
// it is absent, unless the new child has a range, which is then used.
TEST(RawMarkup, SubstitutingChildBuildsANewNode) {
    const SourceRange parentRange({1, 1}, {2, 1});
    const SourceRange childRange({1, 1}, {1, 2});
    const RawMarkupRef old = text("old", childRange);
    const RawMarkupRef parent = node(MarkupKind::paragraph, {old, text("b")}, parentRange);

    const RawMarkupRef withoutRange = parent->substitutingChild(text("new"), 0, false);
    EXPECT_FALSE(withoutRange->parsedRange().has_value());
    const RawMarkupRef kept = parent->substitutingChild(text("new"), 0, true);
    EXPECT_EQ(kept->parsedRange(), parentRange);
    const RawMarkupRef childsRange = parent->substitutingChild(text("new", childRange), 0, false);
    EXPECT_EQ(childsRange->parsedRange(), childRange);

    // The receiver keeps its old child; the result counts the new child's subtree.
    EXPECT_EQ(parent->child(0), old);
    // Replacing the second child with emphasis(x, y) gives 1 + 1 + 3 = 5, while the original
    // parent still counts 3.
    const RawMarkupRef bigger = parent->substitutingChild(node(MarkupKind::emphasis, {text("x"), text("y")}), 1, true);
    EXPECT_EQ(bigger->subtreeCount(), 5);
    EXPECT_EQ(bigger->child(0), old);
    EXPECT_EQ(parent->subtreeCount(), 3);
    // Even the same child gives a new node.
    EXPECT_NE(parent->substitutingChild(old, 0, true), parent);
}

// An index equal to the child count, or a negative one, must end the process.
TEST(RawMarkupDeathTest, ChildIndexOutsideTheChildrenStops) {
    const RawMarkupRef parent = node(MarkupKind::paragraph, {text("a")});
    EXPECT_DEATH(parent->substitutingChild(text("b"), 1, true), "");
    EXPECT_DEATH(parent->substitutingChild(text("b"), -1, true), "");
}

// Descriptions name the kind and payload fields: strings are quoted with inner quotes escaped, and
// an absent language prints as nil.
TEST(RawMarkupData, Descriptions) {
    EXPECT_EQ(RawMarkupData::withoutPayload(MarkupKind::document).description(), "document");
    EXPECT_EQ(RawMarkupData(RawMarkupData::Heading{2}).description(), "heading(level: 2)");
    EXPECT_EQ(RawMarkupData(RawMarkupData::CodeBlock{"a\"b", std::nullopt}).description(),
              "codeBlock(\"a\\\"b\", language: nil)");
}

// Each wrapped chain holds kDepth block quotes over one leaf, so it counts kDepth + 1 nodes.
// Resetting both refs drops their last owners, so the whole chain is released inside the test.
TEST(RawMarkup, HundredThousandLevelsAreBuiltComparedAndReleasedWithoutRecursion) {
    constexpr int kDepth = 100000;
    RawMarkupRef deep = text("leaf");
    RawMarkupRef twin = text("leaf");
    for (int i = 0; i < kDepth; ++i) {
        deep = node(MarkupKind::blockQuote, {std::move(deep)});
        twin = node(MarkupKind::blockQuote, {std::move(twin)});
    }
    EXPECT_EQ(deep->subtreeCount(), kDepth + 1);
    EXPECT_TRUE(deep->hasSameStructure(*twin));
    deep = RawMarkupRef();
    twin = RawMarkupRef();
}

// The shared paragraph loses its own ref and one parent, yet must stay reachable, with its text
// intact, through the remaining parent.
TEST(RawMarkup, SharedSubtreesSurviveTheReleaseOfOneParent) {
    RawMarkupRef shared = node(MarkupKind::paragraph, {text("kept")});
    RawMarkupRef first = node(MarkupKind::document, {shared});
    RawMarkupRef second = node(MarkupKind::document, {shared});
    shared = RawMarkupRef();
    first = RawMarkupRef();
    ASSERT_EQ(second->child(0)->childCount(), 1);
    EXPECT_EQ(second->child(0)->child(0)->data(), RawMarkupData(RawMarkupData::Text{"kept"}));
}

}  // namespace
}  // namespace markdown
