// The debug outline: the lines of each node type, ranges and identifiers, subtrees, literal blocks
// and trees too deep for recursion.
#include "Markdown/Dumper/MarkupTreeDumper.h"
#include "Markdown/Markdown.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace markdown {
namespace {

using Options = MarkupDumpOptions;

// Prints each node on one line, with box-drawing branches and its payload after the type.
// printUniqueIdentifiers adds "#id" and, on the root, its rootId. printSourceLocations adds
// "@line:column-line:column".
TEST(MarkupTreeDumper, OutlineOfAParsedDocument) {
    const Document document = Document::parsing("# Hi\n\nText *em*");
    EXPECT_EQ(debugDescription(document),
              "Document\n"
              "├─ Heading level: 1\n"
              "│  └─ Text \"Hi\"\n"
              "└─ Paragraph\n"
              "   ├─ Text \"Text \"\n"
              "   └─ Emphasis\n"
              "      └─ Text \"em\"");
    // The rootId differs between documents, so the expected text is built from the value of this
    // document.
    const std::string root = std::to_string(document.data().id().rootId);
    EXPECT_EQ(debugDescription(document, Options::printUniqueIdentifiers), "Document Root #" + root +
                                                                               " #0\n"
                                                                               "├─ Heading #1 level: 1\n"
                                                                               "│  └─ Text #2 \"Hi\"\n"
                                                                               "└─ Paragraph #3\n"
                                                                               "   ├─ Text #4 \"Text \"\n"
                                                                               "   └─ Emphasis #5\n"
                                                                               "      └─ Text #6 \"em\"");
    EXPECT_EQ(debugDescription(document, Options::printSourceLocations),
              "Document @1:1-3:10\n"
              "├─ Heading @1:1-1:5 level: 1\n"
              "│  └─ Text @1:3-1:5 \"Hi\"\n"
              "└─ Paragraph @3:1-3:10\n"
              "   ├─ Text @3:1-3:6 \"Text \"\n"
              "   └─ Emphasis @3:6-3:10\n"
              "      └─ Text @3:7-3:9 \"em\"");
    // A subtree printed alone keeps the branch of its place: the text is not its paragraph's last
    // child, so it starts with "├─". With printEverything, the location comes before the id.
    EXPECT_EQ(debugDescription(*document.child({1, 0}), Options::printEverything), "├─ Text @3:1-3:6 #4 \"Text \"");
}

TEST(MarkupTreeDumper, ASubtreeKeepsTheBranchOfItsPlace) {
    const Document document = Document::parsing("> a\n>\n> b\n\nc");
    // The block quote is the first of two blocks, so it starts with "├─" and its descendants'
    // lines carry a "│" column.
    EXPECT_EQ(debugDescription(*document.child(0)),
              "├─ BlockQuote\n"
              "│  ├─ Paragraph\n"
              "│  │  └─ Text \"a\"\n"
              "│  └─ Paragraph\n"
              "│     └─ Text \"b\"");
    // The first node's column holds a bar only when it is a non-last child itself.
    EXPECT_EQ(debugDescription(*document.child(1)), "└─ Paragraph\n└─ Text \"c\"");
}

TEST(MarkupTreeDumper, AWideDocumentKeepsItsOrderAndBranches) {
    constexpr int kCount = 3000;  // children kept in more than one level of chunks
    std::string markdown;
    std::string outline = "Document";
    for (int i = 0; i < kCount; ++i) {
        const std::string text = "p" + std::to_string(i);
        markdown += text + "\n\n";
        // Only the last paragraph, where i + 1 equals kCount, gets "└─" and three spaces under it
        // instead of "├─" and "│".
        outline += i + 1 < kCount ? "\n├─ Paragraph\n│  └─ Text \"" : "\n└─ Paragraph\n   └─ Text \"";
        outline += text + "\"";
    }
    EXPECT_EQ(debugDescription(Document::parsing(markdown)), outline);
}

// One case: a markdown input and the outline expected for the document parsed from it.
struct Line {
    const char* markdown;
    const char* outline;
};

TEST(MarkupTreeDumper, LinesOfEachNodeType) {
    // The start index is shown only for 3, not for 1, and checkboxes show as [x] or [ ]. Code and
    // HTML lines are printed under the branch column, and a link or image without destination or
    // source prints its type and a space. The ":-" and "---" alignments show as |l|-|.
    const Line cases[] = {
        {"1. a", "Document\n└─ OrderedList\n   └─ ListItem\n      └─ Paragraph\n         └─ Text \"a\""},
        {"3. a", "Document\n└─ OrderedList startIndex: 3\n   └─ ListItem\n      └─ Paragraph\n         └─ Text \"a\""},
        {"- [x] a\n- [ ] b\n- c",
         "Document\n└─ UnorderedList\n   ├─ ListItem checkbox: [x]\n   │  └─ Paragraph\n   │     └─ Text \"a\"\n"
         "   ├─ ListItem checkbox: [ ]\n   │  └─ Paragraph\n   │     └─ Text \"b\"\n"
         "   └─ ListItem\n      └─ Paragraph\n         └─ Text \"c\""},
        {"```swift\nlet a\n\nlet b\n```\n---",
         "Document\n├─ CodeBlock language: swift\n│  let a\n│  let b\n└─ ThematicBreak"},
        {"```\n```\nx", "Document\n├─ CodeBlock language: none\n\n└─ Paragraph\n   └─ Text \"x\""},
        {"<div>\n\n</div>", "Document\n├─ HTMLBlock\n│  <div>\n└─ HTMLBlock\n   </div>"},
        {"`code` <b> a  \nb\nc",
         "Document\n└─ Paragraph\n   ├─ InlineCode `code`\n   ├─ Text \" \"\n   ├─ InlineHTML <b>\n   ├─ Text \" a\"\n"
         "   ├─ LineBreak\n   ├─ Text \"b\"\n   ├─ SoftBreak\n   └─ Text \"c\""},
        {"[a](d) [b]() ![i](s \"t\") ![j]()",
         "Document\n└─ Paragraph\n   ├─ Link destination: \"d\"\n   │  └─ Text \"a\"\n   ├─ Text \" \"\n   ├─ Link \n"
         "   │  └─ Text \"b\"\n   ├─ Text \" \"\n   ├─ Image source: \"s\" title: \"t\"\n   │  └─ Text \"i\"\n"
         "   ├─ Text \" \"\n   └─ Image \n      └─ Text \"j\""},
        {"**s** ~~d~~ ^[a](k: 1)",
         "Document\n└─ Paragraph\n   ├─ Strong\n   │  └─ Text \"s\"\n   ├─ Text \" \"\n   ├─ Strikethrough\n"
         "   │  └─ Text \"d\"\n   ├─ Text \" \"\n   └─ InlineAttributes attributes: `k: 1`\n      └─ Text \"a\""},
        {"| a | b |\n|:-|---|\n| 1 | 2 |",
         "Document\n└─ Table alignments: |l|-|\n   ├─ Head\n   │  ├─ Cell\n   │  │  └─ Text \"a\"\n"
         "   │  └─ Cell\n   │     └─ Text \"b\"\n   └─ Body\n      └─ Row\n         ├─ Cell\n         │  └─ Text \"1\"\n"
         "         └─ Cell\n            └─ Text \"2\""},
    };
    // SCOPED_TRACE adds the markdown to any failure, so a failing case can be told from the
    // others.
    for (const Line& c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(debugDescription(Document::parsing(c.markdown)), c.outline);
    }
}

// Cells show colspan and rowspan only when each differs from 1, and HTML drops one trailing
// newline. A Text prints quotes and line breaks as they are, while a directive name escapes
// quotes, tabs and control characters. Directive argument segments are listed under a "|" column.
TEST(MarkupTreeDumper, BuiltNodesAndLiteralPayloads) {
    using Cell = Table::Cell;
    const std::pair<Markup, const char*> cases[] = {
        {Text("say \"hi\"\nbye"), "Text \"say \"hi\"\nbye\""},
        {Image(std::nullopt, std::string("t")), "Image  title: \"t\""},
        {SymbolLink("sym"), "SymbolLink destination: sym"},
        {SymbolLink(), "SymbolLink destination: "},
        {CustomInline("ci"), "CustomInline ci"},
        {Cell(), "Cell"},
        {Cell(2, 1, {}), "Cell colspan: 2"},
        {Cell(1, 0, {}), "Cell rowspan: 0"},
        {Cell(3, 2, {}), "Cell colspan: 3 rowspan: 2"},
        {Table({}, Table::Head(), Table::Body()), "Table alignments: ||\n├─ Head\n└─ Body"},
        {Heading(7, Text("h")), "Heading level: 7\n└─ Text \"h\""},
        {DoxygenParameter("x", Paragraph()), "DoxygenParameter parameter: x\n└─ Paragraph"},
        {DoxygenReturns(), "DoxygenReturns"},
        {CustomBlock(), "CustomBlock"},
        {HTMLBlock("<a>\r\n<b>\r\r\n\n"), "HTMLBlock\n<a>\r\n<b>\r\r\n"},
        {BlockDirective("Dir"), "BlockDirective name: \"Dir\""},
        {BlockDirective("a\x01\r\x7Fé"), "BlockDirective name: \"a\\u{1}\\r\\u{7F}é\""},
        {BlockDirective("Na\"me\t", "a: 1\nb\\ \"2\"", Paragraph()),
         "BlockDirective name: \"Na\\\"me\\t\"\n├─ Argument text segments:\n|    \"a: 1\"\n|    \"b\\\\ \\\"2\\\"\"\n"
         "└─ Paragraph"},
    };
    for (const auto& [node, outline] : cases) {
        SCOPED_TRACE(outline);
        EXPECT_EQ(debugDescription(node), outline);
    }
}

TEST(MarkupTreeDumper, DirectiveSegmentsWithTheirRanges) {
    const SourceURL source("file:///tmp/doc.md");
    auto at = [&](int64_t line, int64_t column) { return SourceLocation(line, column, source); };
    // The second field of each segment is a count of leading characters not printed: 5 turns
    // "@Dir(a: 1," into "a: 1,".
    const DirectiveArgumentText arguments({
        {"@Dir(a: 1,", 5, SourceRange(at(1, 6), at(1, 11))},
        {"     b: \"2\"", 5, SourceRange(at(2, 6), at(2, 12))},
        {"", 0},
    });
    const RawMarkupRef text = RawMarkup::create(RawMarkupData::Text{"x"}, SourceRange(at(3, 3), at(3, 4)));
    const RawMarkupRef paragraph = RawMarkup::create(RawMarkupData::withoutPayload(MarkupKind::paragraph),
                                                     SourceRange(at(3, 3), at(3, 4)), {text});
    const RawMarkupRef directive = RawMarkup::create(RawMarkupData::BlockDirective{"Dir", at(1, 2), arguments},
                                                     SourceRange(at(1, 1), at(4, 2)), {paragraph});
    const Document document(MarkupData::makeRoot(RawMarkup::create(RawMarkupData::withoutPayload(MarkupKind::document),
                                                                   SourceRange(at(1, 1), at(4, 2)), {directive})));
    // With locations on, each segment prints the path of its source URL and its range; the segment
    // without range prints only its text.
    EXPECT_EQ(debugDescription(*document.child(0), Options::printSourceLocations),
              "└─ BlockDirective @1:1-4:2 name: \"Dir\"\n"
              "├─ Argument text segments:\n"
              "|    @/tmp/doc.md:1:6-1:11: \"a: 1,\"\n"
              "|    @/tmp/doc.md:2:6-2:12: \"b: \\\"2\\\"\"\n"
              "|    \"\"\n"
              "└─ Paragraph @3:3-3:4\n"
              "   └─ Text @3:3-3:4 \"x\"");
    // Without locations, the segments lose their ranges and take the indentation of the
    // directive's place in the document.
    EXPECT_EQ(debugDescription(document),
              "Document\n"
              "└─ BlockDirective name: \"Dir\"\n"
              "   ├─ Argument text segments:\n"
              "   |    \"a: 1,\"\n"
              "   |    \"b: \\\"2\\\"\"\n"
              "   |    \"\"\n"
              "   └─ Paragraph\n"
              "      └─ Text \"x\"");
}

/// Runs `body` on a thread whose stack is far too small for one frame per level of a deep tree.
void onSmallStack(void (*body)(void*), void* argument) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KB holds a small fixed number of frames, far fewer than one frame for each of the test's
    // 10,000 levels.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    struct Call {
        void (*body)(void*);
        void* argument;
    } call{body, argument};
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* c) -> void* {
                      auto* pending = static_cast<Call*>(c);
                      pending->body(pending->argument);
                      return nullptr;
                  },
                  &call),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Every line of an outline repeats its path's prefix, so the outline of a chain of n nodes takes
// some 1.5 n² bytes: 15 GB for 100,000 levels. 10,000 levels (150 MB) on a 256 KB stack show the
// same thing: a walk that recursed once per level would need far more stack than that.
TEST(MarkupTreeDumper, PrintsDeepTreesWithoutRecursion) {
    constexpr int kDepth = 10000;
    struct Work {
        Document document;
        std::string outline;
    } work{Document::parsing(std::string(kDepth, '>') + " deep"), {}};
    onSmallStack(
        [](void* w) {
            auto* job = static_cast<Work*>(w);
            job->outline = debugDescription(job->document, Options::printEverything);
        },
        &work);
    std::size_t quotes = 0;
    // Counting from just after each match finds every "BlockQuote", so the count must equal the
    // number of levels.
    for (std::size_t at = 0; (at = work.outline.find("BlockQuote", at)) != std::string::npos; ++at) {
        ++quotes;
    }
    EXPECT_EQ(quotes, static_cast<std::size_t>(kDepth));
    const std::string lastLine = work.outline.substr(work.outline.rfind('\n') + 1);
    // The text is at depth kDepth + 2, so its line has kDepth + 1 three-space columns before "└─".
    // It is pre-order number kDepth + 2, and "deep" spans columns kDepth + 2 to kDepth + 6, after
    // the '>' characters and a space.
    EXPECT_EQ(lastLine, std::string(3 * (kDepth + 1), ' ') + "└─ Text @1:" + std::to_string(kDepth + 2) +
                            "-1:" + std::to_string(kDepth + 6) + " #" + std::to_string(kDepth + 2) + " \"deep\"");
}

}  // namespace
}  // namespace markdown
