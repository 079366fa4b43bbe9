/*
 * Tests the Link and Image nodes with tree fixtures. The initializers store empty texts as absent,
 * take only recurring inline children, and never carry a range. The child-list edits accept any
 * inline. Link setters always rebuild the node; Image setters first compare the new value,
 * equivalent text included, and return the identical node when it matches. A rebuilt node loses
 * its ranges and its root's range but keeps its place in the parent. isAutolink is computed from
 * the destination and the current children, so it follows later edits.
 */
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace markdown {
namespace {

using namespace fixtures;

using OptionalText = std::optional<std::string>;

// Both strings spell café, so they are canonically equivalent while differing in bytes.
const std::string kPrecomposed = "caf\u00E9";  // é as one scalar
const std::string kDecomposed = "cafe\u0301";  // e + combining acute

TEST(LinkInitializer, StoresEmptyTextsAsAbsent) {
    // Empty destination and title strings are stored as absent.
    const Link empty("", "", {Text("x")});
    EXPECT_EQ(empty.destination(), std::nullopt);
    EXPECT_EQ(empty.title(), std::nullopt);
    EXPECT_FALSE(empty.isAutolink());

    const Link untitled("", Text("x"));
    EXPECT_EQ(untitled.destination(), std::nullopt);
    EXPECT_EQ(untitled.title(), std::nullopt);

    const Link full("https://a", "t", {Text("x"), Strong(Text("y"))});
    EXPECT_EQ(full.destination(), OptionalText("https://a"));
    EXPECT_EQ(full.title(), OptionalText("t"));
    EXPECT_EQ(full.childCount(), 2);

    const Image image("", "", {});
    EXPECT_EQ(image.source(), std::nullopt);
    EXPECT_EQ(image.title(), std::nullopt);
}

TEST(LinkInitializer, NeverTakesARangeFromItsChildren) {
    const Document parsed = parsedSample();
    const std::vector<RecurringInlineMarkup> children{*parsed.child({0, 0})->as<Text>(),
                                                      *parsed.child({0, 2})->as<Text>()};
    const Link link("d", std::nullopt, children);
    const Image image("s", std::nullopt, children);
    EXPECT_FALSE(link.range().has_value());
    EXPECT_FALSE(image.range().has_value());
    EXPECT_EQ(link.child(1)->range(), lines(1, 6, 1, 8));
    EXPECT_EQ(image.plainText(), "a  c");
}

// Only recurring inlines go into the initializers; the child-list edits take any inline.
static_assert(std::is_constructible_v<Link, std::string, Text, Emphasis, InlineCode>);
// These checks run at compile time: a Link, Image, SymbolLink or InlineAttributes cannot be an
// initializer child, and an Image cannot take a general inline vector.
static_assert(!std::is_constructible_v<Link, std::string, Link>);
static_assert(!std::is_constructible_v<Link, std::string, Image>);
static_assert(!std::is_constructible_v<Link, std::string, SymbolLink>);
static_assert(!std::is_constructible_v<Link, std::string, InlineAttributes>);
static_assert(!std::is_constructible_v<Image, OptionalText, OptionalText, Link>);
static_assert(!std::is_constructible_v<Image, OptionalText, OptionalText, std::vector<InlineMarkup>>);

TEST(LinkEdits, AcceptEveryInline) {
    Link link("d", Text("x"));
    link.setInlineChildren({Image("i", std::nullopt, Text("alt")), SymbolLink("s"), Link("e", Text("inner"))});
    // The expected plain text joins the image's alt text, the symbol link written with backticks,
    // and the inner link's text.
    EXPECT_EQ(link.plainText(), "alt``s``inner");
    EXPECT_EQ(link.destination(), OptionalText("d"));
}

/// Document > Paragraph > [Text, <node>], every node with a range, the node holding one text.
Document documentAround(RawMarkupData data) {
    // Every node gets a range so each case can see whether a setter drops it. The node itself
    // holds one text child.
    RawMarkupRef node = RawMarkup::create(std::move(data), lines(1, 3, 1, 30), {rawText("x", lines(1, 4, 1, 5))});
    RawMarkupRef paragraph =
        rawNode(MarkupKind::paragraph, {rawText("a ", lines(1, 1, 1, 3)), std::move(node)}, lines(1, 1, 1, 30));
    // makeRoot makes the raw tree into a Document that children can be reached through.
    return Document(MarkupData::makeRoot(rawNode(MarkupKind::document, {paragraph}, lines(1, 1, 1, 30))));
}

struct SetterCase {
    std::string name;
    RawMarkupData data;  // the node before the assignment
    std::function<Markup(Markup)> assign;
    // True when the setter must give a new node rather than the identical one.
    bool rebuilds;
    RawMarkupData expected;  // the node after it
};

Markup setDestination(Markup node, OptionalText value) {
    // Each helper copies the node as its concrete kind, applies one setter, and returns the copy,
    // leaving the argument's tree untouched.
    Link link = *node.as<Link>();
    link.setDestination(std::move(value));
    return link;
}
Markup setLinkTitle(Markup node, OptionalText value) {
    Link link = *node.as<Link>();
    link.setTitle(std::move(value));
    return link;
}
Markup setSource(Markup node, OptionalText value) {
    Image image = *node.as<Image>();
    image.setSource(std::move(value));
    return image;
}
Markup setImageTitle(Markup node, OptionalText value) {
    Image image = *node.as<Image>();
    image.setTitle(std::move(value));
    return image;
}

template <class F>
std::function<Markup(Markup)> assigning(F setter, OptionalText value) {
    // The value is captured by copy, so each case's assignment runs later with its own value.
    return [setter, value](Markup node) { return setter(std::move(node), value); };
}

TEST(LinkAndImageSetters, ImagesCompareFirstLinksAlwaysRebuild) {
    using L = RawMarkupData::Link;
    using I = RawMarkupData::Image;
    // Link setters rebuild even when given the same value. Image setters skip the rebuild for an
    // equal value, an equivalent one (the precomposed text is kept), or two absent values. Giving
    // "" for an absent title compares as different, so the image rebuilds, though the stored title
    // stays absent.
    const std::vector<SetterCase> cases{
        {"link destination, same value", L{"d", "t"}, assigning(setDestination, "d"), true, L{"d", "t"}},
        {"link destination, equivalent text", L{kPrecomposed, std::nullopt}, assigning(setDestination, kDecomposed),
         true, L{kDecomposed, std::nullopt}},
        {"link destination, empty", L{"d", "t"}, assigning(setDestination, ""), true, L{std::nullopt, "t"}},
        {"link destination, absent", L{"d", "t"}, assigning(setDestination, std::nullopt), true, L{std::nullopt, "t"}},
        {"link title, same value", L{"d", "t"}, assigning(setLinkTitle, "t"), true, L{"d", "t"}},
        {"link title, empty", L{"d", "t"}, assigning(setLinkTitle, ""), true, L{"d", std::nullopt}},
        {"link title, new", L{"d", std::nullopt}, assigning(setLinkTitle, "u"), true, L{"d", "u"}},
        {"image source, same value", I{"s", "t"}, assigning(setSource, "s"), false, I{"s", "t"}},
        {"image source, equivalent text", I{kPrecomposed, "t"}, assigning(setSource, kDecomposed), false,
         I{kPrecomposed, "t"}},
        {"image source, both absent", I{std::nullopt, "t"}, assigning(setSource, std::nullopt), false,
         I{std::nullopt, "t"}},
        {"image source, new", I{"s", "t"}, assigning(setSource, "r"), true, I{"r", "t"}},
        {"image source, empty", I{"s", "t"}, assigning(setSource, ""), true, I{std::nullopt, "t"}},
        {"image source, absent", I{"s", "t"}, assigning(setSource, std::nullopt), true, I{std::nullopt, "t"}},
        {"image title, same value", I{"s", "t"}, assigning(setImageTitle, "t"), false, I{"s", "t"}},
        // The comparison comes before the empty text becomes absent.
        {"image title, empty for absent", I{"s", std::nullopt}, assigning(setImageTitle, ""), true,
         I{"s", std::nullopt}},
        {"image title, new", I{"s", std::nullopt}, assigning(setImageTitle, "u"), true, I{"s", "u"}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own document, so one case's edits cannot affect another.
        const Document document = documentAround(c.data);
        const Markup before = *document.child({0, 1});
        const Markup after = c.assign(before);

        EXPECT_EQ(after.raw().markup->data(), c.expected);
        EXPECT_EQ(after.childCount(), 1);
        // The node's children are shared by pointer in both outcomes.
        EXPECT_EQ(after.child(0)->raw().markup, before.child(0)->raw().markup);  // children shared
        if (c.rebuilds) {
            // A rebuilt node is detached from the old ranges but still sits at index 1 in its
            // paragraph.
            EXPECT_FALSE(after.isIdentical(before));
            EXPECT_FALSE(after.range().has_value());
            EXPECT_FALSE(after.root().range().has_value());
            EXPECT_EQ(after.indexInParent(), 1);
        } else {
            // An unchanged image is the same raw node, keeps its range, and still roots at the
            // original document.
            EXPECT_TRUE(after.isIdentical(before));
            EXPECT_EQ(after.raw().markup, before.raw().markup);
            EXPECT_EQ(after.range(), lines(1, 3, 1, 30));
            EXPECT_TRUE(after.root().isIdentical(document));
        }
        // Setters make a new tree, so the document's own node stays as it was.
        EXPECT_EQ(document.child({0, 1})->raw().markup, before.raw().markup);  // the old tree is untouched
    }
}

TEST(LinkIsAutolink, TextChildEquivalentToTheDestination) {
    struct Case {
        std::string name;
        Link link;
        bool expected;
    };
    // Only a single Text child equivalent to the destination counts, whichever side is decomposed.
    // A title does not matter. Empty text, two texts that join to the destination, wrapped text,
    // inline code, or no children all give false.
    const std::vector<Case> cases{
        {"same text", Link("https://a", Text("https://a")), true},
        {"with a title", Link("https://a", "t", {Text("https://a")}), true},
        {"canonically equivalent text", Link(kPrecomposed, Text(kDecomposed)), true},
        {"equivalent the other way", Link(kDecomposed, Text(kPrecomposed)), true},
        {"different text", Link("https://a", Text("https://b")), false},
        {"absent destination", Link(std::nullopt, std::nullopt, {Text("x")}), false},
        {"empty destination and text", Link("", Text("")), false},
        {"two texts joining to the destination", Link("ab", Text("a"), Text("b")), false},
        {"text inside emphasis", Link("a", Emphasis(Text("a"))), false},
        {"inline code of the destination", Link("a", InlineCode("a")), false},
        {"no children", Link("a"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.link.isAutolink(), c.expected);
    }
}

TEST(LinkIsAutolink, FollowsEditsOfTheChildren) {
    Link link("a", Text("a"));
    ASSERT_TRUE(link.isAutolink());
    // Adding an empty Text as a second child ends the autolink. Removing that child again restores
    // it, and changing the destination ends it once more.
    link.replaceChildrenInRange({1, 1}, {Text("")});
    EXPECT_FALSE(link.isAutolink());
    link.replaceChildrenInRange({1, 2}, std::vector<InlineMarkup>{});
    EXPECT_TRUE(link.isAutolink());
    link.setDestination("b");
    EXPECT_FALSE(link.isAutolink());
}

TEST(ParsedLinks, AutolinksAndPlainLinksFromText) {
    const Document document = Document::parsing(
        "<https://example.com> [https://example.com](https://example.com \"t\") "
        "[x](https://example.com) ![alt *text*](i.png \"title\")");
    const Paragraph paragraph = *document.child(0)->as<Paragraph>();
    std::vector<Link> links;
    std::optional<Image> image;
    // This keeps every link and the first child that reads as an Image.
    for (const InlineMarkup& child : paragraph.inlineChildren()) {
        if (const std::optional<Link> link = child.as<Link>()) {
            links.push_back(*link);
        } else if (!image) {
            image = child.as<Image>();
        }
    }
    ASSERT_EQ(links.size(), 3u);
    EXPECT_TRUE(links[0].isAutolink());
    // The bracketed link whose text equals its destination counts as an autolink just like the
    // angle-bracket form.
    EXPECT_TRUE(links[1].isAutolink());  // written out in full, but the text equals the destination
    EXPECT_EQ(links[1].title(), OptionalText("t"));
    EXPECT_FALSE(links[2].isAutolink());
    EXPECT_EQ(links[2].plainText(), "x");

    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->source(), OptionalText("i.png"));
    EXPECT_EQ(image->title(), OptionalText("title"));
    // The image's plain text drops the emphasis markers from its alt text.
    EXPECT_EQ(image->plainText(), "alt text");
    ASSERT_TRUE(image->range().has_value());

    // A compared setter leaves the parsed tree's image as it is; a link setter re-roots.
    Image same = *image;
    // Setting the source the image already has keeps the parsed node identical.
    same.setSource("i.png");
    EXPECT_TRUE(same.isIdentical(*image));
    Link relinked = links[2];
    // Setting the same destination still rebuilds the link, so it no longer roots at the parsed
    // document and has lost its range.
    relinked.setDestination(links[2].destination());
    EXPECT_FALSE(relinked.root().isIdentical(document));
    EXPECT_FALSE(relinked.range().has_value());
}

}  // namespace
}  // namespace markdown
