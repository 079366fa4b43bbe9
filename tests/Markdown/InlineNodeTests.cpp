/*
 * Checks the inline node types. The plain text of each type is compared through three routes: the
 * concrete type's own method, the type-erased InlineMarkup, and the free plainTextOf. Setters are
 * shown to build a new tree even when given the same value, to drop stray children, and to treat
 * an absent symbol-link destination differently from an empty one. Range inheritance of containers
 * and InlineAttributes is checked, compile-time checks limit which children the initializers
 * accept, and a visitor confirms each type reaches its own operation. Trees with ranges come from
 * the raw fixtures, so lost ranges and new root ids can be observed.
 */
#include "Markdown/Visitor/MarkupVisitor.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace markdown {
namespace {

using namespace fixtures;

// The node is stored type-erased as InlineMarkup. typedPlainText is taken before that erasure, so
// both paths can be compared.
struct PlainTextCase {
    std::string name;
    InlineMarkup node;
    std::string typedPlainText;  // through the node type's own plainText
    std::string expected;
};

template <class T>
PlainTextCase plainTextCase(std::string name, const T& node, std::string expected) {
    // node.plainText() runs on the concrete T before node converts into the InlineMarkup field.
    return {std::move(name), node, node.plainText(), std::move(expected)};
}

// InlineCode adds one backtick on each side, whatever backticks it holds. SymbolLink adds two on
// each side, so an empty one gives four. Strikethrough adds one tilde on each side: "~~" when
// empty, "~~x~\n~" when nested. Emphasis, Strong, Link, InlineAttributes and Image give only their
// children's text, so an image's title never appears. LineBreak is "\n" and SoftBreak is " ".
TEST(InlinePlainText, EveryInlineType) {
    const std::vector<PlainTextCase> cases{
        plainTextCase("Text", Text("a b"), "a b"),
        plainTextCase("empty Text", Text(""), ""),
        plainTextCase("InlineCode", InlineCode("x"), "`x`"),
        plainTextCase("empty InlineCode", InlineCode(""), "``"),
        plainTextCase("InlineCode holding backticks", InlineCode("a``b`"), "`a``b``"),
        plainTextCase("InlineHTML", InlineHTML("<b>"), "<b>"),
        plainTextCase("empty InlineHTML", InlineHTML(""), ""),
        plainTextCase("CustomInline", CustomInline("c"), "c"),
        plainTextCase("empty CustomInline", CustomInline(""), ""),
        plainTextCase("LineBreak", LineBreak(), "\n"),
        plainTextCase("SoftBreak", SoftBreak(), " "),
        plainTextCase("Emphasis", Emphasis(Text("a"), Strong(Text("b"))), "ab"),
        plainTextCase("empty Emphasis", Emphasis(), ""),
        plainTextCase("Strong", Strong(Emphasis(Text("a")), Text("b")), "ab"),
        plainTextCase("empty Strong", Strong(), ""),
        plainTextCase("Strikethrough", Strikethrough(Text("x"), SoftBreak(), InlineCode("y")), "~x `y`~"),
        plainTextCase("empty Strikethrough", Strikethrough(), "~~"),
        plainTextCase("nested Strikethrough", Strikethrough(Strikethrough(Text("x")), LineBreak()), "~~x~\n~"),
        plainTextCase("SymbolLink", SymbolLink("foo()"), "``foo()``"),
        plainTextCase("SymbolLink without destination", SymbolLink(), "````"),
        plainTextCase("InlineAttributes", InlineAttributes("class: 'x'", Text("a"), Emphasis(Text("b"))), "ab"),
        plainTextCase("empty InlineAttributes", InlineAttributes("class: 'x'"), ""),
        plainTextCase("Link", Link("https://a", Text("a"), Emphasis(Text("b"))), "ab"),
        plainTextCase("Link without children", Link("https://a"), ""),
        plainTextCase("Image", Image("i.png", "title", Text("alt"), LineBreak()), "alt\n"),
        plainTextCase("Strikethrough around Strong and InlineCode", Strikethrough(Strong(Text("s")), InlineCode("c")),
                      "~s`c`~"),
    };
    // The text captured from the concrete type, the type-erased method and the free function must
    // all match.
    for (const PlainTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.typedPlainText, c.expected);
        EXPECT_EQ(c.node.plainText(), c.expected);
        EXPECT_EQ(plainTextOf(c.node), c.expected);
    }
}

TEST(InlinePlainText, ContainersInsideALinkJoinTheirOwnForms) {
    Link link("https://a", Text("x"));
    // The empty range {1, 1} inserts after "x" without removing anything. The image with no title
    // adds only its alt text "i", giving "x``s``~t~i".
    link.replaceChildrenInRange({1, 1},
                                {SymbolLink("s"), Strikethrough(Text("t")), Image("i", std::nullopt, Text("i"))});
    EXPECT_EQ(link.plainText(), "x``s``~t~i");
}

TEST(InlinePlainText, ChildrenThatAreNotInlinesAreSkipped) {
    // withUncheckedChildren skips the type check, so a Paragraph can sit among inline children.
    // plainText then leaves it out, while Strikethrough still wraps the rest.
    const std::vector<Markup> children{Text("a"), Paragraph(Text("hidden")), Text("b")};
    EXPECT_EQ(Strong().withUncheckedChildren(children).as<Strong>()->plainText(), "ab");
    EXPECT_EQ(Emphasis().withUncheckedChildren(children).as<Emphasis>()->plainText(), "ab");
    EXPECT_EQ(Strikethrough().withUncheckedChildren(children).as<Strikethrough>()->plainText(), "~ab~");
}

/// Document > Paragraph > [Text "before", <leaf>], with ranges everywhere.
Document documentAround(RawMarkupRef leaf) {
    // "before" spans columns 1 to 7, and the paragraph and the document span 1 to 20. The leaf's
    // own range comes from the caller.
    RawMarkupRef paragraph =
        rawNode(MarkupKind::paragraph, {rawText("before", lines(1, 1, 1, 7)), std::move(leaf)}, lines(1, 1, 1, 20));
    return Document(MarkupData::makeRoot(rawNode(MarkupKind::document, {paragraph}, lines(1, 1, 1, 20))));
}

// leafData and leafChildren build the leaf, and assignSameValue reads one field, writes the same
// value back and returns the resulting node.
struct SameValueSetterCase {
    std::string name;
    RawMarkupData leafData;
    std::vector<RawMarkupRef> leafChildren;
    std::function<Markup(Markup)> assignSameValue;
};

TEST(InlineSetters, AlwaysRebuildEvenForTheSameValue) {
    const std::vector<SameValueSetterCase> cases{
        {"Text.string",
         RawMarkupData::Text{"t"},
         {},
         [](Markup node) {
             Text text = *node.as<Text>();
             text.setString(text.string());
             return Markup(text);
         }},
        {"InlineCode.code",
         RawMarkupData::InlineCode{"c"},
         {},
         [](Markup node) {
             InlineCode code = *node.as<InlineCode>();
             code.setCode(code.code());
             return Markup(code);
         }},
        {"InlineHTML.rawHTML",
         RawMarkupData::InlineHTML{"<i>"},
         {},
         [](Markup node) {
             InlineHTML html = *node.as<InlineHTML>();
             html.setRawHTML(html.rawHTML());
             return Markup(html);
         }},
        {"SymbolLink.destination",
         RawMarkupData::SymbolLink{"s"},
         {},
         [](Markup node) {
             SymbolLink link = *node.as<SymbolLink>();
             // destination() returns the optional "s", which is handed back unchanged.
             link.setDestination(link.destination());
             return Markup(link);
         }},
        {"InlineAttributes.attributes",
         RawMarkupData::InlineAttributes{"a: 1"},
         {rawText("x", lines(1, 10, 1, 11))},
         [](Markup node) {
             InlineAttributes attributes = *node.as<InlineAttributes>();
             attributes.setAttributes(attributes.attributes());
             return Markup(attributes);
         }},
    };
    // The leaf always sits at index 1 with columns 7 to 20. After the setter the node is a new one
    // under a new root, yet its position, raw data and child count match. Range is gone from it,
    // its parent and its root, while the source document keeps every range.
    for (const SameValueSetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Document document = documentAround(RawMarkup::create(c.leafData, lines(1, 7, 1, 20), c.leafChildren));
        const Markup before = *document.child({0, 1});
        const Markup after = c.assignSameValue(before);

        EXPECT_FALSE(after.isIdentical(before));
        EXPECT_NE(after.data().id().rootId, before.data().id().rootId);
        EXPECT_EQ(after.indexInParent(), 1);
        EXPECT_EQ(after.raw().markup->data(), before.raw().markup->data());
        EXPECT_EQ(after.childCount(), before.childCount());
        EXPECT_FALSE(after.range().has_value());
        EXPECT_FALSE(after.parent()->range().has_value());
        EXPECT_FALSE(after.root().range().has_value());
        // The tree the leaf came from is untouched.
        EXPECT_EQ(document.child({0, 1})->range(), lines(1, 7, 1, 20));
        EXPECT_EQ(document.range(), lines(1, 1, 1, 20));
    }
}

// Each leaf is given a stray child through the unchecked path. After any of the four setters the
// rebuilt leaf has no children, and it holds the new value.
TEST(InlineSetters, LeafSettersDropChildrenGivenWithoutChecks) {
    const std::vector<Markup> stray{Text("stray")};
    Text text = *Text("a").withUncheckedChildren(stray).as<Text>();
    InlineCode code = *InlineCode("c").withUncheckedChildren(stray).as<InlineCode>();
    InlineHTML html = *InlineHTML("<i>").withUncheckedChildren(stray).as<InlineHTML>();
    SymbolLink symbol = *SymbolLink("s").withUncheckedChildren(stray).as<SymbolLink>();
    text.setString("b");
    code.setCode("d");
    html.setRawHTML("<b>");
    symbol.setDestination("t");
    EXPECT_EQ(text.childCount(), 0);
    EXPECT_EQ(code.childCount(), 0);
    EXPECT_EQ(html.childCount(), 0);
    EXPECT_EQ(symbol.childCount(), 0);
    EXPECT_EQ(text.string(), "b");
    EXPECT_EQ(code.code(), "d");
    EXPECT_EQ(html.rawHTML(), "<b>");
}

// The concept holds only when setText(std::string) compiles, so the assertion below shows
// CustomInline has no such setter.
template <class T>
concept HasTextSetter = requires(T node) {
    node.setText(std::string());
};
static_assert(!HasTextSetter<CustomInline>, "a custom inline's text is read-only");

// LiteralMarkup holds for Text and InlineHTML but not for InlineCode or CustomInline.
static_assert(LiteralMarkup<Text> && LiteralMarkup<InlineHTML>);
static_assert(!LiteralMarkup<InlineCode> && !LiteralMarkup<CustomInline>);

// A default SymbolLink, and SymbolLink(""), hold a present empty destination. setDestination("")
// stores nullopt instead. plainText is "````" either way.
TEST(SymbolLink, InitializerAndSetterTreatAbsentAndEmptyOppositely) {
    SymbolLink link;
    EXPECT_EQ(link.destination(), std::optional<std::string>(""));
    EXPECT_EQ(link.plainText(), "````");

    link.setDestination("");
    EXPECT_EQ(link.destination(), std::nullopt);
    EXPECT_EQ(link.plainText(), "````");

    link.setDestination("init(_:)");
    EXPECT_EQ(link.destination(), std::optional<std::string>("init(_:)"));
    link.setDestination(std::nullopt);
    EXPECT_EQ(link.destination(), std::nullopt);

    EXPECT_EQ(SymbolLink("").destination(), std::optional<std::string>(""));
}

// Children taken from the parsed sample keep their ranges, child 0 being 1:1 to 1:3, while the new
// InlineAttributes node has none.
TEST(InlineAttributes, KeepsItsChildrenButNeverInheritsARange) {
    const Document parsed = parsedSample();
    const std::vector<RecurringInlineMarkup> children{*parsed.child({0, 0})->as<Text>(),
                                                      *parsed.child({0, 1})->as<Emphasis>()};
    InlineAttributes attributes("class: 'x'", children);
    EXPECT_FALSE(attributes.range().has_value());
    EXPECT_EQ(attributes.child(0)->range(), lines(1, 1, 1, 3));
    EXPECT_EQ(attributes.attributes(), "class: 'x'");
    EXPECT_EQ(attributes.plainText(), "a b");

    // The edits take any inline, and the setter keeps whatever is there.
    attributes.replaceChildrenInRange({1, 1}, {SymbolLink("s")});
    // The inserted SymbolLink makes three children. Setting empty attributes keeps them all, so
    // plainText becomes "a ``s``b".
    attributes.setAttributes("");
    EXPECT_EQ(attributes.attributes(), "");
    ASSERT_EQ(attributes.childCount(), 3);
    EXPECT_EQ(attributes.child(1)->kind(), MarkupKind::symbolLink);
    EXPECT_EQ(attributes.plainText(), "a ``s``b");
}

// Links, images, symbol links and inline attributes cannot be given to the initializers that take
// recurring inlines only.
static_assert(std::is_constructible_v<InlineAttributes, std::string, Text, Strong>);
static_assert(!std::is_constructible_v<InlineAttributes, std::string, SymbolLink>);
static_assert(!std::is_constructible_v<InlineAttributes, std::string, Link>);
static_assert(!std::is_constructible_v<InlineAttributes, std::string, InlineAttributes>);
// A vector of general inlines is refused as well, not only single link-like arguments.
static_assert(!std::is_constructible_v<InlineAttributes, std::string, std::vector<InlineMarkup>>);

// With the flag set, the range covers the children from 1:1 to 1:8. Without the flag, with no
// children, or when any child, such as the new Text, has no range, no range is set.
TEST(InlineContainers, InheritTheirChildrensRangeOnlyWhenAsked) {
    const Document parsed = parsedSample();
    const std::vector<InlineMarkup> children = parsed.child(0)->as<Paragraph>()->inlineChildren().toVector();
    EXPECT_EQ(Emphasis(children, true).range(), lines(1, 1, 1, 8));
    EXPECT_EQ(Strong(children, true).range(), lines(1, 1, 1, 8));
    EXPECT_EQ(Strikethrough(children, true).range(), lines(1, 1, 1, 8));
    EXPECT_FALSE(Strikethrough(children).range().has_value());
    EXPECT_FALSE(Strong(std::vector<InlineMarkup>{}, true).range().has_value());
    EXPECT_FALSE(Strong({children[0], Text("new")}, true).range().has_value());
}

/// Names the operation each node reaches.
class OperationNamer final : public MarkupVisitor<std::string> {
public:
    // Any type that fell through to this default would show "default", so a missing override shows
    // up as a failed case.
    std::string defaultVisit(const Markup&) override { return "default"; }
    std::string visitText(const Text&) override { return "Text"; }
    std::string visitEmphasis(const Emphasis&) override { return "Emphasis"; }
    std::string visitStrong(const Strong&) override { return "Strong"; }
    std::string visitStrikethrough(const Strikethrough&) override { return "Strikethrough"; }
    std::string visitInlineCode(const InlineCode&) override { return "InlineCode"; }
    std::string visitInlineHTML(const InlineHTML&) override { return "InlineHTML"; }
    std::string visitLineBreak(const LineBreak&) override { return "LineBreak"; }
    std::string visitSoftBreak(const SoftBreak&) override { return "SoftBreak"; }
    std::string visitCustomInline(const CustomInline&) override { return "CustomInline"; }
    std::string visitSymbolLink(const SymbolLink&) override { return "SymbolLink"; }
    std::string visitInlineAttributes(const InlineAttributes&) override { return "InlineAttributes"; }
    std::string visitLink(const Link&) override { return "Link"; }
    std::string visitImage(const Image&) override { return "Image"; }
};

TEST(InlineVisitorDispatch, EachTypeReachesItsOwnOperation) {
    const std::vector<std::pair<InlineMarkup, std::string>> cases{
        {Text("t"), "Text"},
        {Emphasis(), "Emphasis"},
        {Strong(), "Strong"},
        {Strikethrough(), "Strikethrough"},
        {InlineCode("c"), "InlineCode"},
        {InlineHTML("h"), "InlineHTML"},
        {LineBreak(), "LineBreak"},
        {SoftBreak(), "SoftBreak"},
        {CustomInline("c"), "CustomInline"},
        {SymbolLink("s"), "SymbolLink"},
        {InlineAttributes("a"), "InlineAttributes"},
        {Link("d"), "Link"},
        {Image("s"), "Image"},
    };
    // visit(node) and node.accept(namer) must both reach the same named operation.
    OperationNamer namer;
    for (const auto& [node, operation] : cases) {
        EXPECT_EQ(namer.visit(node), operation);
        EXPECT_EQ(node.accept(namer), operation);
    }
}

}  // namespace
}  // namespace markdown
