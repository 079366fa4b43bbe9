// How trees are stored: a parsed document's nodes in one arena that any handle into it keeps
// alive, nodes made by edits on the heap pointing into arenas, and wide child lists in chunks.
#include "Markdown/Markdown.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace markdown {
namespace {

using fixtures::rawNode;
using fixtures::rawText;

std::string paragraphs(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "para *" + std::to_string(i) + "* end\n\n";
    }
    return text;
}

/// Pre-order positions computed by a plain walk, against the identities the handles give.
void expectPreorderIdentities(const Markup& root) {
    // An explicit stack walks the tree in pre-order: children are pushed last to first so the
    // first is popped next. Each node's childId must equal its position counted from 0 at the
    // root, and the final count must equal the subtree count.
    int64_t position = 0;
    std::vector<Markup> pending{root};
    while (!pending.empty()) {
        const Markup node = std::move(pending.back());
        pending.pop_back();
        ASSERT_EQ(node.data().id().childId, position) << node.description();
        ++position;
        std::vector<Markup> children(node.children().begin(), node.children().end());
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back(*child);
        }
    }
    EXPECT_EQ(position, root.raw().markup->subtreeCount());
}

/// A payload text as a node stores it: its bytes, whether it owns them, and its own address.
struct StoredText {
    MarkupKind kind;
    std::string_view bytes;
    bool ownsMemory;
    const void* object;

    // True when the bytes lie within the text object's own storage, that is, kept inline rather
    // than pointing elsewhere.
    bool inPlace() const {
        const auto* begin = static_cast<const char*>(object);
        return bytes.data() >= begin && bytes.data() < begin + sizeof(PayloadText);
    }
};

void collectStoredTexts(const RawMarkup& node, std::vector<StoredText>& texts) {
    // One generic lambda takes both plain and optional payload texts; an optional one is recorded
    // only when present.
    const auto add = [&](const auto& text) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(text)>, OptionalPayloadText>) {
            if (text) {
                texts.push_back({node.kind(), *text, text.ownsMemory(), &text});
            }
        } else {
            texts.push_back({node.kind(), text.view(), text.ownsMemory(), &text});
        }
    };
    using D = RawMarkupData;
    // Each payload kind with text fields is tried in turn. Children are then visited recursively,
    // so texts come out in pre-order.
    if (const auto* p = node.as<D::Text>()) add(p->string);
    if (const auto* p = node.as<D::InlineCode>()) add(p->code);
    if (const auto* p = node.as<D::InlineHTML>()) add(p->rawHTML);
    if (const auto* p = node.as<D::HTMLBlock>()) add(p->rawHTML);
    if (const auto* p = node.as<D::SymbolLink>()) add(p->destination);
    if (const auto* p = node.as<D::InlineAttributes>()) add(p->attributes);
    if (const auto* p = node.as<D::CodeBlock>()) {
        add(p->code);
        add(p->language);
    }
    if (const auto* p = node.as<D::Link>()) {
        add(p->destination);
        add(p->title);
    }
    if (const auto* p = node.as<D::Image>()) {
        add(p->source);
        add(p->title);
    }
    for (const RawMarkupRef& child : node.children()) {
        collectStoredTexts(*child, texts);
    }
}

std::vector<StoredText> storedTexts(const Markup& root) {
    std::vector<StoredText> texts;
    collectStoredTexts(*root.raw().markup, texts);
    return texts;
}

TEST(TreeStorage, AParsedDocumentsTextsLieInItsArenaAndCopiesOwnTheirs) {
    const std::string text =
        "A paragraph of plain text that runs long, `some code span that runs long`, ``Some::symbol::longName``,\n"
        "<span class=\"long enough\">, [a link](https://example.test/a/long/destination \"a title of some length\"),\n"
        "![an image](https://example.test/images/long-name.png), ^[attributed](rel: \"a long attribute text\") and a.\n"
        "\n"
        "```a-long-language-name\n"
        "let code = \"long enough to be lent\"\n"
        "```\n"
        "\n"
        "<div class=\"an html block of some length\">\n";
    // Symbol links are turned on so the double-backtick span parses as a symbol link, giving one
    // long text for every payload kind listed below.
    std::optional<Document> document = Document::parsing(text, std::nullopt, ParseOptions::parseSymbolLinks);
    const std::vector<StoredText> parsed = storedTexts(*document);

    std::set<MarkupKind> lentKinds;
    for (const StoredText& stored : parsed) {
        SCOPED_TRACE(std::string(stored.bytes));
        // No parsed text owns its bytes. Those longer than kInPlaceBytes point outside the object,
        // and shorter ones are inline.
        EXPECT_FALSE(stored.ownsMemory);
        if (stored.bytes.size() > PayloadText::kInPlaceBytes) {
            EXPECT_FALSE(stored.inPlace());
            lentKinds.insert(stored.kind);
        } else {
            EXPECT_TRUE(stored.inPlace());
        }
    }
    EXPECT_EQ(lentKinds,
              (std::set<MarkupKind>{MarkupKind::text, MarkupKind::inlineCode, MarkupKind::symbolLink,
                                    MarkupKind::inlineHTML, MarkupKind::link, MarkupKind::image,
                                    MarkupKind::inlineAttributes, MarkupKind::codeBlock, MarkupKind::htmlBlock}));

    // A copy of a payload owns its long texts, and outlives the document.
    std::optional<Markup> link;
    for (const Markup& child : document->child({0})->children()) {
        if (child.kind() == MarkupKind::link) link = child;
    }
    ASSERT_TRUE(link);
    // copyData gives a payload that owns its long texts; it stays readable after reset frees the
    // document.
    const RawMarkupData copy = link->raw().markup->copyData();
    ASSERT_TRUE(copy.as<RawMarkupData::Link>()->destination.ownsMemory());
    document.reset();
    EXPECT_EQ(*copy.as<RawMarkupData::Link>()->destination, "https://example.test/a/long/destination");
    EXPECT_EQ(*copy.as<RawMarkupData::Link>()->title, "a title of some length");
}

TEST(TreeStorage, APlainLinesTextLiesInItsArena) {
    // A line without markup parses to a single text, also lent from outside the text object.
    const Document document = Document::parsing("a plain line of text that is long enough, and no markup");
    const std::vector<StoredText> parsed = storedTexts(document);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].bytes, "a plain line of text that is long enough, and no markup");
    EXPECT_FALSE(parsed[0].ownsMemory);
    EXPECT_FALSE(parsed[0].inPlace());
}

TEST(TreeStorage, NodesMadeByEditsOwnTheirTexts) {
    const std::string longText = "a text made by an edit, long enough to leave the payload";
    std::optional<Document> document = Document::parsing("*first text that is long enough*\n");
    Text edited = *document->child({0, 0, 0})->as<Text>();
    // setString and the Text constructor both give texts that own their bytes. After the document
    // is reset, the edited text's root still formats with the untouched emphasis around it.
    edited.setString(longText);
    const Text made(longText);
    document.reset();
    for (const Markup& node : {Markup(edited), Markup(made)}) {
        const std::vector<StoredText> texts = storedTexts(node);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0].ownsMemory);
        EXPECT_EQ(texts[0].bytes, longText);
    }
    EXPECT_EQ(edited.root().format(), "*" + longText + "*");
}

TEST(TreeStorage, AHandleKeepsItsDocumentsNodesAlive) {
    const SourceURL source("file:///tmp/kept.md");
    std::optional<Markup> kept;
    {
        const Document document =
            Document::parsing("# Title\n\nsome *long enough to leave the small buffer* text\n", source);
        // The path {1, 1, 0} is the second block (the paragraph), its second inline (the emphasis)
        // and that emphasis's text.
        kept = document.child({1, 1, 0});
    }
    ASSERT_TRUE(kept->is<Text>());
    EXPECT_EQ(kept->as<Text>()->string(), "long enough to leave the small buffer");
    // The range and its source survive the document going out of scope, and so do the node's
    // ancestors.
    EXPECT_EQ(kept->range(), SourceRange(SourceLocation(3, 7, source), SourceLocation(3, 44, source)));
    EXPECT_EQ(kept->parent()->parent()->range()->start(), SourceLocation(3, 1, source));
}

TEST(TreeStorage, ANodeKeepsItsTreeAliveHoweverItWasReached) {
    // A node reached from its parent reads its raw node through the parent it holds: kept alone,
    // it must still keep that node, in an arena (parsed) or on the heap (built), alive; whether
    // it was reached by index, by iterating the children or by a walk (AddressSanitizer reports a
    // read of freed bytes).
    struct TextCollector : MarkupWalker<TextCollector> {
        std::vector<Markup> texts;
        void visitText(const Text& text) override { texts.push_back(text); }
    };
    const std::string inner = "inner words long enough to leave the small buffer";
    std::vector<Markup> kept;
    {
        const Document parsed = Document::parsing("a paragraph, *" + inner + "*\n");
        const Paragraph built(Text("a built paragraph, "), Emphasis(Text(inner)));
        for (const Markup& root : {Markup(parsed), Markup(*parsed.child(0)), Markup(built)}) {
            // For the document the emphasis is at {0, 1}; for the paragraph and the built
            // paragraph it is at {1}. Three roots, each reached three ways, give the nine kept
            // texts.
            const Markup emphasis = *root.child(root.is<Document>() ? std::vector<int64_t>{0, 1} : std::vector<int64_t>{1});
            kept.push_back(*emphasis.child(0));
            for (const Markup& child : emphasis.children()) {
                kept.push_back(child);
            }
            TextCollector collector;
            collector.visit(root);
            kept.push_back(collector.texts.back());
        }
    }
    ASSERT_EQ(kept.size(), 9u);
    for (const Markup& text : kept) {
        EXPECT_EQ(text.as<Text>()->string(), inner);
        EXPECT_EQ(text.parent()->kind(), MarkupKind::emphasis);
    }
}

TEST(TreeStorage, EditsMixTreesOfDifferentDocumentsAndOutliveThem) {
    std::optional<Paragraph> mixed;
    std::optional<Document> edited;
    {
        const Document first = Document::parsing("alpha *beta*\n", SourceURL("file:///a.md"));
        const Document second = Document::parsing("gamma `delta`\n", SourceURL("file:///b.md"));
        // The new paragraph holds one inline from each document, and each child keeps the range
        // and source of the document it came from.
        mixed = Paragraph(*first.child({0, 1})->as<InlineMarkup>(), *second.child({0, 1})->as<InlineMarkup>());
        Text text = *second.child({0, 0})->as<Text>();
        text.setString("changed ");
        edited = *text.root().as<Document>();
    }
    EXPECT_EQ(mixed->plainText(), "beta`delta`");
    EXPECT_EQ(mixed->child(0)->range()->start().source, SourceURL("file:///a.md"));
    EXPECT_EQ(mixed->child(1)->range()->start().source, SourceURL("file:///b.md"));
    EXPECT_EQ(plainTextOf(*edited->child(0)), "changed `delta`");
    // The edited text loses its range while its untouched sibling keeps 1:7 from b.md.
    EXPECT_FALSE(edited->child({0, 0})->range().has_value());
    EXPECT_EQ(edited->child({0, 1})->range()->start(), SourceLocation(1, 7, SourceURL("file:///b.md")));
}

TEST(TreeStorage, WideParsedNodesAnswerEveryIndexAndIdentity) {
    constexpr int kCount = 3000;  // more than one level of chunks below the document
    const Document document = Document::parsing(paragraphs(kCount));
    ASSERT_EQ(document.childCount(), kCount);
    expectPreorderIdentities(document);
    // Indices beside 32 and 1024 and both ends are each read by index and checked for text and
    // start line.
    for (int index : {0, 31, 32, 1023, 1024, 1025, kCount - 1}) {
        const Markup paragraph = *document.child(index);
        EXPECT_EQ(plainTextOf(paragraph), "para " + std::to_string(index) + " end");
        EXPECT_EQ(paragraph.range()->start().line, 1 + 2 * index);
    }
    int index = 0;
    // Iterating the raw children yields the same references as indexing them.
    for (const RawMarkupRef& child : document.raw().markup->children()) {
        ASSERT_EQ(child, document.raw().markup->child(index++));
    }
    EXPECT_EQ(index, kCount);
}

TEST(TreeStorage, OneChildEditsOfWideNodesKeepEveryOtherChild) {
    constexpr int kCount = 5000;
    const Document parsed = Document::parsing(paragraphs(kCount));
    std::vector<RawMarkupRef> built;
    for (int i = 0; i < kCount; ++i) {
        built.push_back(rawNode(MarkupKind::paragraph, {rawText(std::to_string(i))}));
    }
    const Document heap(MarkupData::makeRoot(rawNode(MarkupKind::document, built)));
    // The same checks run for a parsed tree and for one built on the heap.
    for (const Document& document : {parsed, heap}) {
        Document edited = document;
        for (int index : {0, 33, 2500, kCount - 1}) {
            // Each edit starts from the latest root, so all four edits build on one another.
            Text text = *edited.child({index, 0})->as<Text>();
            text.setString("edited " + std::to_string(index));
            edited = *text.root().as<Document>();
        }
        ASSERT_EQ(edited.childCount(), kCount);
        for (int index : {0, 1, 33, 34, 2500, kCount - 2, kCount - 1}) {
            const bool changed = index == 0 || index == 33 || index == 2500 || index == kCount - 1;
            const RawMarkupRef& before = document.raw().markup->child(index);
            const RawMarkupRef& after = edited.raw().markup->child(index);
            // Unchanged children, including each edited one's neighbours, are the same shared raw
            // node; only the edited ones differ.
            EXPECT_EQ(before == after, !changed) << index;
            if (changed) {
                EXPECT_EQ(edited.child({index, 0})->as<Text>()->string(), "edited " + std::to_string(index));
            }
        }
        // Identities are rechecked after the edits.
        expectPreorderIdentities(edited);
    }
}

TEST(TreeStorage, RangesSetAfterTheParseAreKeptWhateverTheirSource) {
    const SourceURL source("file:///r.md");
    const Document document = Document::parsing("text\n", source);
    RawMarkup& paragraph = *document.raw().markup->child(0);
    const SourceRange sameSource(SourceLocation(4, 2, source), SourceLocation(5, 9, source));
    // setParsedRange keeps any range given, whatever its source and even with a line of 2 to the
    // 40th; nullopt clears it.
    paragraph.setParsedRange(sameSource);
    EXPECT_EQ(paragraph.parsedRange(), sameSource);
    const SourceRange otherSource(SourceLocation(1, 1, SourceURL("file:///other.md")),
                                  SourceLocation(int64_t{1} << 40, 1, SourceURL("file:///other.md")));
    paragraph.setParsedRange(otherSource);
    EXPECT_EQ(paragraph.parsedRange(), otherSource);
    paragraph.setParsedRange(std::nullopt);
    EXPECT_FALSE(paragraph.parsedRange().has_value());
    // Changing the paragraph's range leaves its child's range as parsed.
    EXPECT_EQ(document.child({0, 0})->range()->start(), SourceLocation(1, 1, source));
}

TEST(TreeStorage, ThreadsShareAParsedTreeAndEditIt) {
    const Document document = Document::parsing(paragraphs(200));
    std::vector<std::thread> threads;
    std::vector<int> wrong(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // Each thread edits its own spread of paragraphs: t = 1, round = 2 gives (37 + 22)
                // % 200 = 59.
                const int index = (t * 37 + round * 11) % 200;
                Text text = *document.child({index, 0})->as<Text>();
                text.setString("thread " + std::to_string(t));
                const Markup root = text.root();
                // The edited text replaces "para ", so paragraph 59 edited by thread 1 reads
                // "thread 159 end". wrong counts failed checks as 0 or 1 each.
                wrong[t] +=
                    plainTextOf(*root.child(index)) != "thread " + std::to_string(t) + std::to_string(index) + " end";
                // The next paragraph in the new root must be the same raw node as in the shared
                // document.
                wrong[t] +=
                    root.child((index + 1) % 200)->raw().markup != document.raw().markup->child((index + 1) % 200);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(6, 0));
}

TEST(TreeStorage, HundredThousandLevelsParseEditAndRelease) {
    constexpr int kDepth = 100000;
    // 100000 quote markers nest as many block quotes, with " deep" as a paragraph at the bottom.
    std::string quotes(kDepth, '>');
    quotes += " deep\n";
    std::optional<Document> edited;
    {
        const Document document = Document::parsing(quotes);
        Markup current = document;
        // Descending through first children until a node without any reaches the text.
        while (current.childCount() > 0) {
            current = *current.child(0);
        }
        Text leaf = *current.as<Text>();
        leaf.setString("changed");
        // The edit is made inside the block, so the parsed document is released at the block's end
        // while the edited root still holds its nodes.
        edited = *leaf.root().as<Document>();
    }
    Markup current = *edited;
    int depth = 0;
    while (current.childCount() > 0) {
        current = *current.child(0);
        ++depth;
    }
    // Edges from the document: kDepth to the deepest block quote, then one to the paragraph and
    // one to the text.
    EXPECT_EQ(depth, kDepth + 2);
    EXPECT_EQ(current.as<Text>()->string(), "changed");
}

}  // namespace
}  // namespace markdown
