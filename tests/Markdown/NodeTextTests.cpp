// The texts nodes give out: views that setters take back, that join and copy like strings, and that
// live as long as their tree.
#include "Markdown/Markdown.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace markdown {
namespace {

// Block directives only; the DoxygenParameter case needs `doxygen`, which adds minimal Doxygen
// parsing on top of directives.
constexpr ParseOptions directives = ParseOptions::parseBlockDirectives;
const ParseOptions doxygen{ParseOptions::parseBlockDirectives, ParseOptions::parseMinimalDoxygen};

/// The node of a parsed document at `path`; the document value itself is gone, so the node holds
/// the only reference to its tree.
Markup parsedNode(const std::string& markdown, std::initializer_list<int64_t> path, ParseOptions options = {}) {
    // `Document::parsing` returns a temporary that dies at the end of this statement, so the
    // returned Markup copy is what keeps the tree. `{0, 0}` is the first inline of the first
    // block. The optional child is dereferenced, so the path must exist.
    return *Document::parsing(markdown, std::nullopt, options).child(path);
}

/// `node` as T, with `node` left on another tree: the result is the only handle on its tree, so a
/// setter that replaces it frees the texts it had.
template <class T>
T alone(Markup& node) {
    // `as<T>()` gives an optional that is dereferenced here, so `node` must already be a T.
    T typed = *node.as<T>();
    // Reassigning `node` to an empty Document drops its share of the parsed or built tree. `typed`
    // then holds the tree alone, and an edit that replaces a field really releases the old bytes.
    node = Document();
    return typed;
}

// Each case runs four times: made and parsed, each with a short and a long text. The setter is
// only the trace label.
struct SetterCase {
    std::string setter;
    /// A node holding `text` in the fields the edit reads, built in code.
    std::function<Markup(const std::string& text)> made;
    /// The same node read from a parsed document.
    std::function<Markup(const std::string& text)> parsed;
    /// Gives the node a view of its own text and returns what the edited field should hold (read
    /// before the edit) and what it holds.
    std::function<std::pair<std::string, std::string>(Markup& node)> edit;
};

// Copies everything after the first byte, so the expected value survives once the edit frees the
// source. For example, "abcdef" gives "bcdef". The input must hold at least one byte, or
// `substr(1)` throws.
std::string tail(std::string_view text) { return std::string(text.substr(1)); }

TEST(NodeTextSetters, TakeAViewOfTheNodesOwnText) {
    // Most edits pass a setter a view into the very field it replaces. The rest pass the whole
    // field, or a view of another field of the same node.
    const std::vector<SetterCase> cases{
        {"Text.setString", [](const std::string& t) { return Markup(Text(t)); },
         [](const std::string& t) {
             // Plain text parses to a paragraph whose first inline is the Text node.
             return parsedNode(t, {0, 0});
         },
         [](Markup& node) {
             // `expected` is copied before the setter runs. The setter must read the view into its
             // own old text before letting that text go.
             Text text = alone<Text>(node);
             std::string expected = tail(text.string());
             text.setString(text.string().substr(1));
             return std::pair(expected, std::string(text.string()));
         }},
        {"Text.setString with the whole text", [](const std::string& t) { return Markup(Text(t)); },
         [](const std::string& t) {
             return parsedNode(t, {0, 0});
         },
         [](Markup& node) {
             Text text = alone<Text>(node);
             // The setter gets exactly the view it would replace, with no offset.
             std::string expected(text.string());
             text.setString(text.string());
             return std::pair(expected, std::string(text.string()));
         }},
        {"InlineCode.setCode", [](const std::string& t) { return Markup(InlineCode(t)); },
         [](const std::string& t) {
             // Single backticks around `t` make an inline code span whose code is `t`.
             return parsedNode("`" + t + "`", {0, 0});
         },
         [](Markup& node) {
             InlineCode code = alone<InlineCode>(node);
             std::string expected = tail(code.code());
             code.setCode(code.code().substr(1));
             return std::pair(expected, std::string(code.code()));
         }},
        {"InlineHTML.setRawHTML", [](const std::string& t) { return Markup(InlineHTML("<" + t + ">")); },
         [](const std::string& t) {
             // The leading "x " makes the HTML the second inline, `{0, 1}`. The raw HTML keeps its
             // angle brackets, so `tail` drops the "<".
             return parsedNode("x <" + t + ">", {0, 1});
         },
         [](Markup& node) {
             InlineHTML html = alone<InlineHTML>(node);
             std::string expected = tail(html.rawHTML());
             html.setRawHTML(html.rawHTML().substr(1));
             return std::pair(expected, std::string(html.rawHTML()));
         }},
        {"HTMLBlock.setRawHTML", [](const std::string& t) { return Markup(HTMLBlock("<div>" + t)); },
         [](const std::string& t) { return parsedNode("<div>" + t, {0}); },
         [](Markup& node) {
             // HTMLBlock raw text starts with "<div>", so the edit drops its "<".
             HTMLBlock html = alone<HTMLBlock>(node);
             std::string expected = tail(html.rawHTML());
             html.setRawHTML(html.rawHTML().substr(1));
             return std::pair(expected, std::string(html.rawHTML()));
         }},
        {"CodeBlock.setCode", [](const std::string& t) { return Markup(CodeBlock(t, t)); },
         [](const std::string& t) { return parsedNode("```" + t + "\n" + t + "\n```", {0}); },
         [](Markup& node) {
             // `tail` works whatever the fenced code ends with, since it only drops the first
             // byte.
             CodeBlock block = alone<CodeBlock>(node);
             std::string expected = tail(block.code());
             block.setCode(block.code().substr(1));
             return std::pair(expected, std::string(block.code()));
         }},
        {"CodeBlock.setLanguage", [](const std::string& t) { return Markup(CodeBlock(t, t)); },
         [](const std::string& t) { return parsedNode("```" + t + "\n" + t + "\n```", {0}); },
         [](Markup& node) {
             CodeBlock block = alone<CodeBlock>(node);
             // Both origins give the block a language, so the dereference holds. The setter
             // receives the optional view unchanged.
             std::string expected(*block.language());
             block.setLanguage(block.language());
             // `value_or("(absent)")` makes a cleared language show up as a mismatch rather than
             // an exception.
             return std::pair(expected, std::string(block.language().value_or("(absent)")));
         }},
        {"CodeBlock.setLanguage with the code", [](const std::string& t) { return Markup(CodeBlock(t, t)); },
         [](const std::string& t) { return parsedNode("```" + t + "\n" + t + "\n```", {0}); },
         [](Markup& node) {
             CodeBlock block = alone<CodeBlock>(node);
             // The language is set from a view of a different field, the code. Both fields are
             // then checked, joined with "|", against the old code repeated.
             std::string expected(block.code());
             block.setLanguage(block.code());
             return std::pair(expected + "|" + expected, *block.language() + "|" + block.code());
         }},
        {"Link.setDestination", [](const std::string& t) { return Markup(Link(t, t)); },
         [](const std::string& t) {
             // Destination `t` followed by a quoted title `t` in the inline link syntax.
             return parsedNode("[x](" + t + " \"" + t + "\")", {0, 0});
         },
         [](Markup& node) {
             Link link = alone<Link>(node);
             // The destination is reassigned from its own optional view.
             std::string expected(*link.destination());
             link.setDestination(link.destination());
             return std::pair(expected, std::string(link.destination().value_or("(absent)")));
         }},
        {"Link.setTitle", [](const std::string& t) { return Markup(Link(t, t)); },
         [](const std::string& t) {
             return parsedNode("[x](" + t + " \"" + t + "\")", {0, 0});
         },
         [](Markup& node) {
             Link link = alone<Link>(node);
             // `title()` is an optional view; `->substr(1)` views inside the node's own title.
             std::string expected = tail(*link.title());
             link.setTitle(link.title()->substr(1));
             return std::pair(expected, std::string(link.title().value_or("(absent)")));
         }},
        {"Link.setTitle with the destination", [](const std::string& t) { return Markup(Link(t, "t")); },
         [](const std::string& t) {
             // Only the destination carries the test text; the title is the literal "t".
             return parsedNode("[x](" + t + " \"t\")", {0, 0});
         },
         [](Markup& node) {
             Link link = alone<Link>(node);
             std::string expected(*link.destination());
             // The title is set from a view of the destination, so both must read the old
             // destination afterwards.
             link.setTitle(link.destination());
             return std::pair(expected + "|" + expected, *link.destination() + "|" + *link.title());
         }},
        {"Image.setSource", [](const std::string& t) { return Markup(Image(t, t)); },
         [](const std::string& t) {
             // The same syntax as the Link case, prefixed with "!" for an image with source and
             // title.
             return parsedNode("![x](" + t + " \"" + t + "\")", {0, 0});
         },
         [](Markup& node) {
             Image image = alone<Image>(node);
             std::string expected = tail(*image.source());
             image.setSource(image.source()->substr(1));
             return std::pair(expected, std::string(image.source().value_or("(absent)")));
         }},
        {"Image.setTitle", [](const std::string& t) { return Markup(Image(t, t)); },
         [](const std::string& t) {
             return parsedNode("![x](" + t + " \"" + t + "\")", {0, 0});
         },
         [](Markup& node) {
             Image image = alone<Image>(node);
             std::string expected = tail(*image.title());
             image.setTitle(image.title()->substr(1));
             return std::pair(expected, std::string(image.title().value_or("(absent)")));
         }},
        {"SymbolLink.setDestination", [](const std::string& t) { return Markup(SymbolLink(t)); },
         [](const std::string& t) {
             // With `parseSymbolLinks`, a double-backtick span parses as a SymbolLink whose
             // destination is `t`.
             return parsedNode("``" + t + "``", {0, 0}, ParseOptions::parseSymbolLinks);
         },
         [](Markup& node) {
             SymbolLink link = alone<SymbolLink>(node);
             std::string expected = tail(*link.destination());
             link.setDestination(link.destination()->substr(1));
             return std::pair(expected, std::string(link.destination().value_or("(absent)")));
         }},
        {"InlineAttributes.setAttributes", [](const std::string& t) { return Markup(InlineAttributes(t)); },
         [](const std::string& t) {
             // The attribute span `^[x](t)` holds `t` as its attributes.
             return parsedNode("^[x](" + t + ")", {0, 0});
         },
         [](Markup& node) {
             InlineAttributes attributes = alone<InlineAttributes>(node);
             std::string expected = tail(attributes.attributes());
             attributes.setAttributes(attributes.attributes().substr(1));
             return std::pair(expected, std::string(attributes.attributes()));
         }},
        {"BlockDirective.setName", [](const std::string& t) { return Markup(BlockDirective(t)); },
         [](const std::string& t) { return parsedNode("@" + t, {0}, directives); },
         [](Markup& node) {
             BlockDirective directive = alone<BlockDirective>(node);
             std::string expected = tail(directive.name());
             // Wrapping `name()` in `std::string_view` hands the setter a view into the
             // directive's own name.
             directive.setName(std::string_view(directive.name()).substr(1));
             return std::pair(expected, directive.name());
         }},
        {"DoxygenParameter.setName", [](const std::string& t) { return Markup(DoxygenParameter(t)); },
         [](const std::string& t) { return parsedNode("@param " + t + " d", {0}, doxygen); },
         [](Markup& node) {
             DoxygenParameter parameter = alone<DoxygenParameter>(node);
             std::string expected = tail(parameter.name());
             parameter.setName(std::string_view(parameter.name()).substr(1));
             return std::pair(expected, parameter.name());
         }},
    };
    // Texts of up to 15 bytes stand in the node itself, longer ones in their own memory or, parsed,
    // in the document's arena: the edit frees each of them when it drops the node's old tree.
    const std::vector<std::string> texts{"abcdef", "abcdefghijklmnopqrstuvwxyz0123456789"};
    for (const SetterCase& c : cases) {
        for (const std::string& text : texts) {
            // Pairs each origin label with its factory, so made and parsed nodes get the same
            // edit.
            for (const auto& [origin, make] : {std::pair("made", c.made), std::pair("parsed", c.parsed)}) {
                // The trace names the setter, origin and size, 6 or 36 bytes, on any failing
                // expectation.
                SCOPED_TRACE(c.setter + ", " + origin + ", " + std::to_string(text.size()) + " bytes");
                Markup node = make(text);
                // The edit replaces `node` with an empty Document, so the typed copy inside the
                // edit is the last holder of the tree.
                const auto [expected, actual] = c.edit(node);
                EXPECT_EQ(actual, expected);
            }
        }
    }
}

TEST(NodeTextSetters, TakeStringsLiteralsViewsAndAbsence) {
    // `owned` outlives every setter call, so the view into it at the `substr(2)` step stays valid.
    const std::string owned = "a string";
    const Text other("another node's text");

    // Starts empty so each step shows a full replacement.
    Text text("");
    text.setString(owned);
    EXPECT_EQ(text.string(), "a string");
    text.setString("a literal");
    EXPECT_EQ(text.string(), "a literal");
    // A view that starts two bytes into "a string" gives "string".
    text.setString(std::string_view(owned).substr(2));
    EXPECT_EQ(text.string(), "string");
    // The text comes from a different node's view; this node must keep its own copy.
    text.setString(other.string());
    EXPECT_EQ(text.string(), "another node's text");

    Link link("https://a");
    // The destination setter also takes an owned `std::optional<std::string>`.
    link.setDestination(std::optional<std::string>("https://b"));
    EXPECT_EQ(link.destination(), "https://b");
    link.setTitle(other.string());
    EXPECT_EQ(link.title(), "another node's text");
    // `std::nullopt` clears the title.
    link.setTitle(std::nullopt);
    EXPECT_EQ(link.title(), std::nullopt);
    // An empty destination reads back as absent, not as an empty string.
    link.setDestination("");
    EXPECT_EQ(link.destination(), std::nullopt);
}

// TextView has to combine with `std::string`, C strings, `string_view`, chars and another
// TextView, on either side of `+`.
TEST(TextViews, JoinAndCopyLikeStrings) {
    const Text text("word");
    const std::string suffix = "s";
    EXPECT_EQ(text.string() + " ", "word ");
    EXPECT_EQ("a " + text.string(), "a word");
    EXPECT_EQ(text.string() + suffix, "words");
    EXPECT_EQ(suffix + text.string(), "sword");
    EXPECT_EQ(text.string() + std::string_view("y"), "wordy");
    EXPECT_EQ(text.string() + text.string(), "wordword");
    // A single char joins like a one-byte string, on the right here and on the left below.
    EXPECT_EQ(text.string() + '!', "word!");
    EXPECT_EQ('(' + text.string(), "(word");

    // A TextView converts to an owned `std::string`.
    const std::string copy = text.string();
    EXPECT_EQ(copy, "word");
    const Link link("https://a", "title");
    // An optional view converts to `std::optional<std::string>`, which compares to a C string.
    const std::optional<std::string> destination = link.destination();
    EXPECT_EQ(destination, "https://a");
    // `value_or` on the optional view still yields something that joins with "!".
    EXPECT_EQ(link.title().value_or("") + "!", "title!");
}

// The text is longer than 15 bytes, so it lives in the document's arena rather than inside the
// node.
TEST(TextViews, LiveAsLongAsAnyNodeOfTheirTree) {
    // The document value is gone at the end of each statement that parses; the node copies keep
    // the tree, and so the viewed bytes, alive (AddressSanitizer reports a read of freed bytes).
    const std::string longText = "a paragraph long enough to live in the arena of its document";
    // Copying the Text out keeps the tree alive past the temporary Document.
    const Text text = *Document::parsing(longText).child({0, 0})->as<Text>();
    // The view is taken from the surviving node; it is valid only while some node of that tree
    // lives.
    const TextView view = text.string();
    // Only the paragraph is kept here. The InlineCode reached through it is a temporary, yet the
    // view must still point into live bytes.
    const Markup paragraph = *Document::parsing("`" + longText + "`").child(0);
    const TextView code = paragraph.child(0)->as<InlineCode>()->code();
    // Both reads come after every Document value is gone.
    EXPECT_EQ(view, longText);
    EXPECT_EQ(code, longText);
}

}  // namespace
}  // namespace markdown
