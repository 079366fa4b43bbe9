/*
 * Tests the directive and Doxygen-command block nodes. It covers how a BlockDirective splits
 * argument text into one segment per line, and how it and the Doxygen nodes adopt children built
 * elsewhere without claiming a source range of their own. It also checks that payload setters drop
 * ranges and the name location while child edits keep them. Trees come from the TreeFixtures
 * helpers or from raw nodes built by hand the way the pre-parser builds them. Edits return new
 * trees, and the tests check that the tree they came from is left as it was. Visitor tests check
 * that each node kind dispatches to its own visit method and that a walker descends through all of
 * them.
 */
#include "Markdown/Visitor/MarkupWalker.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace markdown {
namespace {

using namespace fixtures;
using Segment = DirectiveArgumentText::LineSegment;

// Collects each segment's untrimmed text in order, so a whole split can be compared with one
// string vector; argument text without segments gives an empty vector.
std::vector<std::string> segmentTexts(const DirectiveArgumentText& text) {
    std::vector<std::string> result;
    for (const Segment& segment : text.segments) {
        result.push_back(segment.untrimmedText);
    }
    return result;
}

// A directive built from a name alone has no segments, children or source positions and is its own
// root. Its subtree count of 1 counts only itself, and its childId is 0. An empty name is kept as
// given.
TEST(BlockDirective, WithoutArgumentsOrChildren) {
    const BlockDirective note("Note");
    EXPECT_EQ(note.name(), "Note");
    EXPECT_TRUE(note.argumentText().segments.empty());
    EXPECT_EQ(note.childCount(), 0);
    EXPECT_EQ(note.raw().markup->subtreeCount(), 1);
    EXPECT_FALSE(note.range().has_value());
    EXPECT_FALSE(note.nameLocation().has_value());
    EXPECT_FALSE(note.nameRange().has_value());
    EXPECT_FALSE(note.parent().has_value());
    EXPECT_EQ(note.data().id().childId, 0);
    EXPECT_EQ(BlockDirective("").name(), "");
}

// Absent text gives no segment, while an empty string gives one empty segment. A trailing break
// opens a further empty line, so "\n\n" gives three. CR, LF, CRLF (counted once), VT, FF, NEL, LS
// and PS each end a line. Surrounding white space and combining marks stay in the segment
// untouched.
TEST(BlockDirective, CutsTheArgumentTextIntoOneSegmentPerLine) {
    const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> cases{
        {std::nullopt, {}},
        {"", {""}},
        {"a: 1", {"a: 1"}},
        {"a: 1\nb: 2", {"a: 1", "b: 2"}},
        {"x\r\ny", {"x", "y"}},
        {"x\n", {"x", ""}},
        {"\n\n", {"", "", ""}},
        {"x\ry", {"x", "y"}},
        {"x\r\n\ny", {"x", "", "y"}},
        {"x\vy\fz", {"x", "y", "z"}},
        {"x\u0085y", {"x", "y"}},
        {"x\u2028y\u2029z", {"x", "y", "z"}},
        {" caf\u00E9 \t\n  e\u0301 ", {" caf\u00E9 \t", "  e\u0301 "}},
        {"x\u200By", {"x\u200By"}},  // a zero-width space is no line break
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or("<absent>"));
        const BlockDirective directive("Options", text);
        EXPECT_EQ(segmentTexts(directive.argumentText()), expected);
        // Segments cut from plain text start parsing at index 0, so trimmed and untrimmed text
        // agree, and they carry no range because no source produced them.
        for (const Segment& segment : directive.argumentText().segments) {
            EXPECT_EQ(segment.parseIndex, 0u);
            EXPECT_EQ(segment.trimmedText(), segment.untrimmedText);
            EXPECT_FALSE(segment.range.has_value());
        }
    }
}

// Children taken from a parsed document keep their own ranges (the first paragraph stays at
// 1:1-1:8) and share raw nodes with that document, while the new directive has no range. The
// subtree count of 8 is the directive itself plus every node of both paragraph subtrees.
TEST(BlockDirective, SharesItsChildrenWithoutTakingTheirRange) {
    const Document parsed = parsedSample();
    const std::vector<BlockMarkup> paragraphs = parsed.blockChildren().toVector();
    const BlockDirective directive("Row", "columns: 2", paragraphs);
    EXPECT_FALSE(directive.range().has_value());
    ASSERT_EQ(directive.childCount(), 2);
    EXPECT_EQ(directive.child(0)->range(), lines(1, 1, 1, 8));
    EXPECT_EQ(directive.child(1)->raw().markup, paragraphs[1].raw().markup);
    EXPECT_EQ(directive.raw().markup->subtreeCount(), 8);

    // Children may also be passed one by one or as a braced list, and a node built in place such
    // as Paragraph(Text("x")) mixes with parsed ones.
    const BlockDirective variadic("Row", std::nullopt, paragraphs[0], Paragraph(Text("x")));
    EXPECT_EQ(variadic.childCount(), 2);
    const BlockDirective braced("Row", std::nullopt, {paragraphs[0]});
    EXPECT_EQ(braced.childCount(), 1);
}

/// Document > BlockDirective "Über" (name at 3:2, range 3:1-5:2) > Paragraph, as the pre-parser
/// would build it.
Document parsedDirective() {
    RawMarkupRef paragraph = rawNode(MarkupKind::paragraph, {rawText("body", lines(4, 3, 4, 7))}, lines(4, 3, 4, 7));
    // The payload is the name, where the name starts, and one argument segment whose parse index
    // of 7 is a byte count. "@" is 1 byte, "Ü" is 2, "ber" is 3 and "(" is 1, so parsing starts at
    // "x: 1)".
    RawMarkupRef directive = RawMarkup::create(
        RawMarkupData::BlockDirective{"\u00DCber", SourceLocation(3, 2),
                                      DirectiveArgumentText({Segment("@\u00DCber(x: 1)", 7, lines(3, 8, 3, 12))})},
        lines(3, 1, 5, 2), {paragraph});
    return Document(MarkupData::makeRoot(rawNode(MarkupKind::document, {directive}, lines(3, 1, 5, 2))));
}

// The end column counts UTF-8 bytes: "Über" starting at column 2 is 5 bytes long, so the name ends
// at column 7, not 6.
TEST(BlockDirective, NameRangeCountsTheNamesUTF8Bytes) {
    const BlockDirective directive = *parsedDirective().child(0)->as<BlockDirective>();
    EXPECT_EQ(directive.nameLocation(), SourceLocation(3, 2));
    EXPECT_EQ(directive.nameRange(), lines(3, 2, 3, 7));
    EXPECT_EQ(directive.argumentText().segments[0].trimmedText(), "x: 1)");

    // A name location is enough for a name range even on a node without a range. The end keeps the
    // start's file URL, so "Tip" at column 5 ends at 5 + 3 = 8 in the same file.
    const SourceURL file("file:///tmp/a.md");
    RawMarkupRef located =
        RawMarkup::create(RawMarkupData::BlockDirective{"Tip", SourceLocation(1, 5, file), DirectiveArgumentText()});
    const std::optional<SourceRange> range = BlockDirective(MarkupData::makeRoot(located)).nameRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->end(), SourceLocation(1, 8, file));
}

// Setting a payload field rebuilds the node under a new root id even when the value does not
// change. The rebuilt node and its root lose their ranges, and the node loses its name location.
// The argument text stays equal, and the child raw node is shared with the parsed tree.
TEST(BlockDirective, PayloadSettersAlwaysRebuildAndDropTheNameLocation) {
    const Document document = parsedDirective();
    const BlockDirective parsed = *document.child(0)->as<BlockDirective>();

    BlockDirective renamed = parsed;
    renamed.setName(parsed.name());
    EXPECT_NE(renamed.data().id().rootId, parsed.data().id().rootId);
    EXPECT_EQ(renamed.name(), "\u00DCber");
    EXPECT_FALSE(renamed.range().has_value());
    EXPECT_FALSE(renamed.root().range().has_value());
    EXPECT_FALSE(renamed.nameLocation().has_value());
    EXPECT_FALSE(renamed.nameRange().has_value());
    EXPECT_EQ(renamed.argumentText(), parsed.argumentText());
    EXPECT_EQ(renamed.child(0)->raw().markup, parsed.child(0)->raw().markup);

    // Replacing the argument text keeps the name but drops the name location and range just as
    // renaming does. The new text becomes a single segment.
    BlockDirective reargued = parsed;
    reargued.setArgumentText(DirectiveArgumentText("y: 2"));
    EXPECT_EQ(reargued.name(), "\u00DCber");
    EXPECT_FALSE(reargued.nameLocation().has_value());
    EXPECT_FALSE(reargued.range().has_value());
    EXPECT_EQ(segmentTexts(reargued.argumentText()), std::vector<std::string>{"y: 2"});

    // The tree they came from is unchanged.
    EXPECT_EQ(document.child(0)->as<BlockDirective>()->nameLocation(), SourceLocation(3, 2));
}

// Editing children, unlike editing the payload, keeps the node's range, its root's range, the name
// location and the argument segments.
TEST(BlockDirective, ChildEditsKeepThePayloadAndTheRange) {
    BlockDirective directive = *parsedDirective().child(0)->as<BlockDirective>();
    directive.setBlockChildren({Paragraph(Text("new")), Paragraph(Text("more"))});
    EXPECT_EQ(directive.childCount(), 2);
    EXPECT_EQ(directive.nameLocation(), SourceLocation(3, 2));
    EXPECT_EQ(directive.range(), lines(3, 1, 5, 2));
    EXPECT_EQ(directive.root().range(), lines(3, 1, 5, 2));
    EXPECT_EQ(directive.argumentText().segments.size(), 1u);
}

// Row of the loop tests: a label for the trace, a factory that wraps the given children in one
// Doxygen command node, and the kind that node must report. The parameter factory always uses the
// name "x".
struct DoxygenCase {
    std::string name;
    std::function<BlockMarkup(std::vector<BlockMarkup>)> make;
    MarkupKind kind;
};

// Built once in a function-local static, so every test reads the same rows.
const std::vector<DoxygenCase>& doxygenCases() {
    static const std::vector<DoxygenCase> cases{
        {"discussion", [](std::vector<BlockMarkup> c) { return DoxygenDiscussion(c); }, MarkupKind::doxygenDiscussion},
        {"note", [](std::vector<BlockMarkup> c) { return DoxygenNote(c); }, MarkupKind::doxygenNote},
        {"abstract", [](std::vector<BlockMarkup> c) { return DoxygenAbstract(c); }, MarkupKind::doxygenAbstract},
        {"param", [](std::vector<BlockMarkup> c) { return DoxygenParameter("x", c); }, MarkupKind::doxygenParam},
        {"returns", [](std::vector<BlockMarkup> c) { return DoxygenReturns(c); }, MarkupKind::doxygenReturns},
    };
    return cases;
}

// Empty, each command is a lone root of its kind with childId 0. Given the two parsed paragraphs,
// it keeps their ranges, takes none itself and counts 8 nodes, as BlockDirective does.
TEST(DoxygenCommands, ShareTheirChildrenWithoutTakingTheirRange) {
    const Document parsed = parsedSample();
    const std::vector<BlockMarkup> paragraphs = parsed.blockChildren().toVector();
    for (const DoxygenCase& c : doxygenCases()) {
        SCOPED_TRACE(c.name);
        const BlockMarkup empty = c.make({});
        EXPECT_EQ(empty.kind(), c.kind);
        EXPECT_EQ(empty.childCount(), 0);
        EXPECT_EQ(empty.raw().markup->subtreeCount(), 1);
        EXPECT_FALSE(empty.range().has_value());
        EXPECT_FALSE(empty.parent().has_value());
        EXPECT_EQ(empty.data().id().childId, 0);

        const BlockMarkup full = c.make(paragraphs);
        EXPECT_FALSE(full.range().has_value());
        ASSERT_EQ(full.childCount(), 2);
        EXPECT_EQ(full.child(0)->range(), lines(1, 1, 1, 8));
        EXPECT_EQ(full.raw().markup->subtreeCount(), 8);
    }
    // The variadic and braced constructors accept zero, one or several children, and
    // DoxygenParameter takes its name before the children, accepting an empty one.
    EXPECT_EQ(DoxygenNote().childCount(), 0);
    EXPECT_EQ(DoxygenNote(paragraphs[0], Paragraph(Text("x"))).childCount(), 2);
    EXPECT_EQ((DoxygenReturns{paragraphs[1]}).childCount(), 1);
    EXPECT_EQ(DoxygenParameter("y", paragraphs[0], paragraphs[1]).childCount(), 2);
    EXPECT_EQ(DoxygenParameter("").name(), "");
}

// Renaming a parameter rebuilds it even with the same name, clearing its own and its root's ranges
// while still sharing the child raw node. The original handle and its document keep the old name
// and range.
TEST(DoxygenParameter, NameSetterAlwaysRebuilds) {
    RawMarkupRef raw = RawMarkup::create(RawMarkupData::DoxygenParam{"count"}, lines(2, 1, 3, 5),
                                         {rawNode(MarkupKind::paragraph, {rawText("n")}, lines(2, 8, 3, 5))});
    const Document document(MarkupData::makeRoot(rawNode(MarkupKind::document, {raw}, lines(1, 1, 3, 5))));
    const DoxygenParameter parsed = *document.child(0)->as<DoxygenParameter>();

    DoxygenParameter renamed = parsed;
    renamed.setName("count");
    EXPECT_NE(renamed.data().id().rootId, parsed.data().id().rootId);
    EXPECT_FALSE(renamed.range().has_value());
    EXPECT_FALSE(renamed.root().range().has_value());
    EXPECT_EQ(renamed.child(0)->raw().markup, parsed.child(0)->raw().markup);
    renamed.setName("");
    EXPECT_EQ(renamed.name(), "");
    EXPECT_EQ(parsed.name(), "count");
    EXPECT_EQ(document.child(0)->range(), lines(2, 1, 3, 5));
}

// Replacing the empty range {1, 1} inserts the new paragraph after the existing one, giving two
// children with the new one last. The note keeps its parsed range.
TEST(DoxygenCommands, ChildEditsKeepTheirRange) {
    RawMarkupRef raw = rawNode(MarkupKind::doxygenNote, {rawNode(MarkupKind::paragraph)}, lines(1, 1, 2, 1));
    const Document document(MarkupData::makeRoot(rawNode(MarkupKind::document, {raw}, lines(1, 1, 2, 1))));
    DoxygenNote note = *document.child(0)->as<DoxygenNote>();
    note.replaceChildrenInRange({1, 1}, {Paragraph(Text("x"))});
    EXPECT_EQ(note.childCount(), 2);
    EXPECT_EQ(note.range(), lines(1, 1, 2, 1));
    EXPECT_EQ(note.blockChildren().toVector().back().child(0)->as<Text>()->string(), "x");
}

/// Collects the texts below directive nodes that only the default walk reaches.
class DirectiveWalker final : public MarkupWalker<DirectiveWalker> {
public:
    // Texts in the order the walk reaches them.
    std::vector<std::string> seen;
    // Only text is overridden, so every other node kind, directives included, goes to the default
    // walk, which descends into children.
    void visitText(const Text& text) override { seen.emplace_back(text.string()); }
};

// Returns one label per directive kind, with the name where the node has one, so a dispatch to the
// wrong visit method shows up as a wrong string; "default" means no kind-specific method was
// reached.
class DirectiveNamer final : public MarkupVisitor<std::string> {
public:
    std::string defaultVisit(const Markup&) override { return "default"; }
    std::string visitBlockDirective(const BlockDirective& node) override { return "BlockDirective " + node.name(); }
    std::string visitDoxygenDiscussion(const DoxygenDiscussion&) override { return "DoxygenDiscussion"; }
    std::string visitDoxygenNote(const DoxygenNote&) override { return "DoxygenNote"; }
    std::string visitDoxygenAbstract(const DoxygenAbstract&) override { return "DoxygenAbstract"; }
    std::string visitDoxygenParameter(const DoxygenParameter& node) override {
        return "DoxygenParameter " + node.name();
    }
    std::string visitDoxygenReturns(const DoxygenReturns&) override { return "DoxygenReturns"; }
};

// The document nests a note inside a directive and a parameter inside the note. The walker
// collecting "a" to "d" in order shows that the default walk goes depth first, in child order,
// through every directive kind.
TEST(DirectiveVisitorDispatch, EachTypeReachesItsOwnOperationAndWalkersDescend) {
    const std::vector<std::pair<BlockMarkup, std::string>> cases{
        {BlockDirective("Tip"), "BlockDirective Tip"},
        {DoxygenDiscussion(), "DoxygenDiscussion"},
        {DoxygenNote(), "DoxygenNote"},
        {DoxygenAbstract(), "DoxygenAbstract"},
        {DoxygenParameter("p"), "DoxygenParameter p"},
        {DoxygenReturns(), "DoxygenReturns"},
    };
    DirectiveNamer namer;
    for (const auto& [node, operation] : cases) {
        EXPECT_EQ(namer.visit(node), operation);
    }

    const Document document(
        BlockDirective("Outer", std::nullopt, Paragraph(Text("a")),
                       DoxygenNote(Paragraph(Text("b")), DoxygenParameter("p", Paragraph(Text("c"))))),
        DoxygenReturns(Paragraph(Text("d"))));
    DirectiveWalker walker;
    walker.visit(document);
    EXPECT_EQ(walker.seen, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Built from one string, the argument text is one segment with no range and is not split at line
// breaks, unlike the BlockDirective constructor, so "a\nb" stays whole. An empty string and an
// empty segment list are both empty, and the default equals an empty segment list.
TEST(DirectiveArgumentText, BuiltFromOneText) {
    const DirectiveArgumentText single("a: 1");
    ASSERT_EQ(single.segments.size(), 1u);
    EXPECT_EQ(single.segments[0].trimmedText(), "a: 1");
    EXPECT_FALSE(single.segments[0].range.has_value());
    EXPECT_FALSE(single.isEmpty());

    EXPECT_EQ(segmentTexts(DirectiveArgumentText("a\nb")), std::vector<std::string>{"a\nb"});
    EXPECT_TRUE(DirectiveArgumentText("").isEmpty());
    EXPECT_TRUE(DirectiveArgumentText().isEmpty());
    EXPECT_EQ(DirectiveArgumentText(), DirectiveArgumentText(std::vector<Segment>{}));
}

// Emptiness is judged on each whole line, before the parse index: every segment must hold only
// spaces and tabs or nothing. A no-break space or a line feed counts as content.
TEST(DirectiveArgumentText, IsEmptyLooksAtTheUntrimmedText) {
    const std::vector<std::pair<std::vector<Segment>, bool>> cases{
        {{Segment("\t  ", 0)}, true},
        {{Segment("", 0), Segment(" ", 1)}, true},
        {{Segment("@Name( ", 6)}, false},  // the trimmed text is one space, the line is not empty
        {{Segment(" ", 0), Segment("x", 0)}, false},
        {{Segment("\u00A0", 0)}, false},  // only spaces and tabs count
        {{Segment("\n", 0)}, false},
    };
    for (const auto& [segments, expected] : cases) {
        EXPECT_EQ(DirectiveArgumentText(segments).isEmpty(), expected) << segments.front().untrimmedText;
    }
}

// Segments compare by text, parse index and range, including the range's file. Text compares as
// canonically equivalent, so precomposed "é" equals "e" plus a combining acute. Argument texts
// with different segment counts differ. lineStartIndex is 0 here for a segment without a range,
// even though its parse index is 3.
TEST(DirectiveArgumentText, SegmentEquality) {
    const Segment plain("@A(x)", 3);
    EXPECT_EQ(plain, Segment("@A(x)", 3));
    EXPECT_NE(plain, Segment("@A(x)", 2));
    EXPECT_NE(plain, Segment("@A(x)", 3, lines(1, 4, 1, 6)));
    EXPECT_EQ(Segment("@A(x)", 3, lines(1, 4, 1, 6)), Segment("@A(x)", 3, lines(1, 4, 1, 6)));
    EXPECT_NE(Segment("x", 0, SourceRange({1, 1, SourceURL("a.md")}, {1, 2, SourceURL("a.md")})),
              Segment("x", 0, SourceRange({1, 1, SourceURL("b.md")}, {1, 2, SourceURL("b.md")})));
    EXPECT_EQ(Segment("caf\u00E9", 0), Segment("cafe\u0301", 0));

    EXPECT_NE(DirectiveArgumentText({plain}), DirectiveArgumentText({plain, plain}));
    EXPECT_EQ(plain.lineStartIndex(), 0u);
}

// A parse index past the end of the text (3 in a 2-byte string) stops the process with a message
// naming the parse index.
TEST(DirectiveArgumentTextDeathTest, TrimmedTextPastTheEndStops) {
    const Segment segment("ab", 3);
    EXPECT_DEATH((void)segment.trimmedText(), "parse index");
}

}  // namespace
}  // namespace markdown
