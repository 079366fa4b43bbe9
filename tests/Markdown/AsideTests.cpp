// Block quotes read as asides: the tag split off the first line, the kinds and the requirements.
#include "Markdown/Markdown.h"

#include <gtest/gtest.h>

namespace markdown {
namespace {

// Parses `markdown` and copies out its first top-level block as a block quote.
BlockQuote firstQuote(const std::string& markdown) {
    const Document document = Document::parsing(markdown);
    return *document.child(0)->as<BlockQuote>();
}

// Copies the first child of `block`, which is expected to be text.
Text firstText(const BlockMarkup& block) { return *block.child({0})->as<Text>(); }

TEST(AsideKind, PredefinedKindsWithTheirDisplayNames) {
    const std::pair<const Aside::Kind*, const char*> expected[] = {
        {&Aside::Kind::note, "Note"},
        {&Aside::Kind::tip, "Tip"},
        {&Aside::Kind::important, "Important"},
        {&Aside::Kind::experiment, "Experiment"},
        {&Aside::Kind::warning, "Warning"},
        {&Aside::Kind::attention, "Attention"},
        {&Aside::Kind::author, "Author"},
        {&Aside::Kind::authors, "Authors"},
        {&Aside::Kind::bug, "Bug"},
        {&Aside::Kind::complexity, "Complexity"},
        {&Aside::Kind::copyright, "Copyright"},
        {&Aside::Kind::date, "Date"},
        {&Aside::Kind::invariant, "Invariant"},
        {&Aside::Kind::mutatingVariant, "Mutating Variant"},
        {&Aside::Kind::nonMutatingVariant, "Non-Mutating Variant"},
        {&Aside::Kind::postcondition, "Postcondition"},
        {&Aside::Kind::precondition, "Precondition"},
        {&Aside::Kind::remark, "Remark"},
        {&Aside::Kind::requires_, "Requires"},
        {&Aside::Kind::since, "Since"},
        {&Aside::Kind::todo, "To Do"},
        {&Aside::Kind::version, "Version"},
        {&Aside::Kind::throws, "Throws"},
        {&Aside::Kind::seeAlso, "See Also"},
    };
    const std::vector<Aside::Kind>& all = Aside::Kind::allCases();
    // Asserting the count first keeps the loop below from indexing past `expected`.
    ASSERT_EQ(all.size(), std::size(expected));
    const char* rawValues[] = {"Note",
                               "Tip",
                               "Important",
                               "Experiment",
                               "Warning",
                               "Attention",
                               "Author",
                               "Authors",
                               "Bug",
                               "Complexity",
                               "Copyright",
                               "Date",
                               "Invariant",
                               "MutatingVariant",
                               "NonMutatingVariant",
                               "Postcondition",
                               "Precondition",
                               "Remark",
                               "Requires",
                               "Since",
                               "ToDo",
                               "Version",
                               "Throws",
                               "SeeAlso"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        // SCOPED_TRACE names the kind in any failure message from this pass of the loop.
        SCOPED_TRACE(rawValues[i]);
        EXPECT_EQ(all[i].rawValue, rawValues[i]);
        EXPECT_EQ(all[i], *expected[i].first);
        EXPECT_EQ(all[i].displayName(), expected[i].second);
    }
}

// A kind need not be predefined. "note" differs from Note because case counts, but a precomposed é
// equals e followed by a combining acute accent. The empty string makes a kind with an empty
// display name.
TEST(AsideKind, AnyTextIsAKindComparedCaseSensitivelyUpToCanonicalEquivalence) {
    EXPECT_EQ(Aside::Kind("Remember").displayName(), "Remember");
    EXPECT_NE(Aside::Kind("note"), Aside::Kind::note);
    EXPECT_EQ(Aside::Kind("Caf\u00E9"), Aside::Kind("Cafe\u0301"));
    EXPECT_EQ(Aside::Kind("").displayName(), "");
}

struct TagCase {
    const char* markdown;
    AsideTagRequirement requirement;
    // Holds the text of the first inline of the new quote's first paragraph, checked only when a
    // tag is expected.
    std::optional<std::string> tag;  // absent: no aside
    std::string rest;
};

TEST(ParseAsideTag, TagsUnderEachRequirement) {
    using R = AsideTagRequirement;
    // Only the first colon splits the line, as in "See: a: b". Blanks after the colon are dropped,
    // but a tab before it stays in the tag. "Two words" passes every requirement except the
    // single-word one. An empty tag counts. Emphasis, a list item or an indented code block gives
    // no tag, and so does a line with no colon even when no tag is required.
    const TagCase cases[] = {
        {"> Note: Hello", R::requireSingleWordTag, "Note", "Hello"},
        {"> Remember: x", R::requireSingleWordTag, "Remember", "x"},
        {"> Two words: x", R::requireSingleWordTag, std::nullopt, ""},
        {"> Two words: x", R::requireAnyLengthTag, "Two words", "x"},
        {"> Two words: x", R::tagNotRequired, "Two words", "x"},
        {"> : x", R::requireSingleWordTag, "", "x"},
        {"> : x", R::requireAnyLengthTag, "", "x"},
        {"> See: a: b", R::requireSingleWordTag, "See", "a: b"},
        {"> Tab\t: \t x", R::requireSingleWordTag, "Tab\t", "x"},
        {"> No colon here", R::tagNotRequired, std::nullopt, ""},
        {"> *Note*: x", R::requireAnyLengthTag, std::nullopt, ""},
        {"> - Note: x", R::tagNotRequired, std::nullopt, ""},
        {">     Note: code", R::tagNotRequired, std::nullopt, ""},
        // A colon that a combining mark follows is no colon of its own.
        {"> Tip:\u0301 x", R::tagNotRequired, std::nullopt, ""},
        {"> Tip:\u0301 x: y", R::requireAnyLengthTag, "Tip:\u0301 x", "y"},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.markdown);
        const BlockQuote quote = firstQuote(c.markdown);
        const std::optional<BlockQuote::AsideTag> tag = quote.parseAsideTag(c.requirement);
        // ASSERT stops this case on a mismatch, so `*c.tag` below is only read when a tag is
        // expected.
        ASSERT_EQ(tag.has_value(), c.tag.has_value());
        if (tag) {
            EXPECT_EQ(tag->tag, *c.tag);
            EXPECT_EQ(firstText(*tag->newBlockQuote.child(0)->as<BlockMarkup>()).string(), c.rest);
        }
    }
}

TEST(ParseAsideTag, TheRestStartsWhereTheTagEndsInANewTree) {
    const Document document = Document::parsing("> Note: Hello\n> more");
    const BlockQuote quote = *document.child(0)->as<BlockQuote>();
    const Text oldText = firstText(*quote.child(0)->as<BlockMarkup>());
    // The text starts at column 3, after "> ".
    ASSERT_EQ(oldText.range(), SourceRange({1, 3}, {1, 14}));

    const std::optional<BlockQuote::AsideTag> tag = quote.parseAsideTag(AsideTagRequirement::requireSingleWordTag);
    ASSERT_TRUE(tag);
    const Markup paragraph = *tag->newBlockQuote.child(0);
    // The tag "Note: " is 6 bytes long, so the rest starts at column 3 + 6 = 9 and keeps the old
    // end, 14.
    EXPECT_EQ(firstText(*paragraph.as<BlockMarkup>()).range(), SourceRange({1, 9}, {1, 14}));
    // The paragraph and the quote keep their own ranges; the old tree is unchanged.
    EXPECT_EQ(paragraph.range(), quote.child(0)->range());
    EXPECT_EQ(tag->newBlockQuote.range(), quote.range());
    // The new quote belongs to another tree, whose root identifier differs from the parsed
    // document's.
    EXPECT_NE(tag->newBlockQuote.data().id().rootId, document.data().id().rootId);
    EXPECT_EQ(oldText.string(), "Note: Hello");
    EXPECT_TRUE(tag->newBlockQuote.parent().has_value());  // at its place in the rebuilt document
}

TEST(ParseAsideTag, AnEmptyRestKeepsAnEmptyTextAndATextWithoutRangeGetsNone) {
    // The tag takes the whole first line, yet the first text node stays as an empty string rather
    // than going away.
    const BlockQuote parsed = firstQuote("> Note:\n> next line");
    const auto tag = parsed.parseAsideTag(AsideTagRequirement::requireSingleWordTag);
    ASSERT_TRUE(tag);
    EXPECT_EQ(firstText(*tag->newBlockQuote.child(0)->as<BlockMarkup>()).string(), "");

    // A quote built in code has no source ranges, so the rest has none to shift.
    const BlockQuote built(Paragraph(Text("Tip: x")));
    const auto builtTag = built.parseAsideTag(AsideTagRequirement::requireSingleWordTag);
    ASSERT_TRUE(builtTag);
    EXPECT_FALSE(firstText(*builtTag->newBlockQuote.child(0)->as<BlockMarkup>()).range());
}

// Smart quotes make the text longer than its source ("\"" is one byte, the curly quotes three): the
// shifted start would lie past the end of the old range. The new text then has no range.
TEST(ParseAsideTag, ASmartQuotedTagGivesTheRestNoRangeInsteadOfAReversedOne) {
    // In source the text spans 9 bytes, columns 3 to 12. Once parsed it reads “Note”: x, which is
    // 13 bytes. The tag with its colon and space takes 12 of them, so the rest would start at 3 +
    // 12 = 15, past the end at 12.
    const BlockQuote quote = firstQuote("> \"Note\": x");
    const Text oldText = firstText(*quote.child(0)->as<BlockMarkup>());
    ASSERT_EQ(oldText.string(), "\u201CNote\u201D: x");
    ASSERT_EQ(oldText.range(), SourceRange({1, 3}, {1, 12}));
    const auto tag = quote.parseAsideTag(AsideTagRequirement::requireSingleWordTag);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->tag, "\u201CNote\u201D");
    const Text rest = firstText(*tag->newBlockQuote.child(0)->as<BlockMarkup>());
    EXPECT_EQ(rest.string(), "x");
    EXPECT_FALSE(rest.range());
}

TEST(Aside, ReadsKindAndContentOrFallsBackToNote) {
    const BlockQuote tagged = firstQuote("> Warning: do not\n>\n> - item");
    // Once the tag is taken, the content is the rest of the first paragraph, "do not", followed by
    // the later blocks: here the list.
    const Aside warning(tagged);
    EXPECT_EQ(warning.kind, Aside::Kind::warning);
    ASSERT_EQ(warning.content.size(), 2u);
    EXPECT_EQ(firstText(warning.content[0]).string(), "do not");
    EXPECT_EQ(warning.content[1].kind(), MarkupKind::unorderedList);

    const BlockQuote plain = firstQuote("> *Note*: x\n>\n> more");
    // Emphasis yields no tag, so the kind falls back to note and the content keeps the quote's
    // original blocks.
    const Aside note(plain);
    EXPECT_EQ(note.kind, Aside::Kind::note);
    ASSERT_EQ(note.content.size(), 2u);
    EXPECT_TRUE(note.content[0].isIdentical(*plain.child(0)));  // the unchanged blocks

    // reading returns nothing when the requirement refuses the tag. Under requireAnyLengthTag the
    // whole "Two words" becomes the raw value of the kind.
    EXPECT_FALSE(Aside::reading(firstQuote("> Two words: x"), AsideTagRequirement::requireSingleWordTag));
    EXPECT_EQ(Aside::reading(firstQuote("> Two words: x"), AsideTagRequirement::requireAnyLengthTag)->kind.rawValue,
              "Two words");
    const BlockQuote accented = firstQuote("> Tip:\u0301 x");
    // With a combining mark after the colon the one-argument constructor finds no tag and reads
    // the quote as a note.
    EXPECT_EQ(Aside(accented).kind, Aside::Kind::note);
    // With no colon, a required tag gives no aside, while tagNotRequired gives a note.
    EXPECT_FALSE(Aside::reading(firstQuote("> none"), AsideTagRequirement::requireAnyLengthTag));
    EXPECT_EQ(Aside::reading(firstQuote("> none"), AsideTagRequirement::tagNotRequired)->kind, Aside::Kind::note);
}

}  // namespace
}  // namespace markdown
