/*
 * Builds asides from block quotes and gives aside kinds their list, display names and equality.
 * Both the constructor and reading ask the block quote for its tag and pass the result to asideOf.
 * When there is no tag, asideOf wraps the quote's own blocks as a Note. Otherwise it takes the tag
 * text as the kind, with the blocks of the rebuilt quote whose first text has lost its tag.
 */
#include "Markdown/Asides/Aside.h"

#include "Markdown/Infrastructure/Unicode.h"

namespace markdown {

const std::vector<Aside::Kind>& Aside::Kind::allCases() {
    static const std::vector<Kind> kinds{note,
                                         tip,
                                         important,
                                         experiment,
                                         warning,
                                         attention,
                                         author,
                                         authors,
                                         bug,
                                         complexity,
                                         copyright,
                                         date,
                                         invariant,
                                         mutatingVariant,
                                         nonMutatingVariant,
                                         postcondition,
                                         precondition,
                                         remark,
                                         requires_,
                                         since,
                                         todo,
                                         version,
                                         throws,
                                         seeAlso};
    return kinds;
}

std::string Aside::Kind::displayName() const {
    // Only these four exact raw values get spaced names; a value differing in case, such as
    // "seealso", falls through unchanged.
    if (rawValue == "SeeAlso") {
        return "See Also";
    }
    if (rawValue == "NonMutatingVariant") {
        return "Non-Mutating Variant";
    }
    if (rawValue == "MutatingVariant") {
        return "Mutating Variant";
    }
    if (rawValue == "ToDo") {
        return "To Do";
    }
    return rawValue;
}

bool operator==(const Aside::Kind& a, const Aside::Kind& b) {
    // Kinds compare by canonical equivalence of their raw text, so a precomposed and a decomposed
    // accented letter give the same kind, while case still matters.
    return unicode::canonicallyEquivalent(a.rawValue, b.rawValue);
}

namespace {

std::vector<BlockMarkup> blocksOf(const BlockQuote& blockQuote) { return blockQuote.blockChildren().toVector(); }

Aside asideOf(const BlockQuote& blockQuote, std::optional<BlockQuote::AsideTag> tag) {
    // Without a tag, the whole quote, first paragraph included, becomes a Note.
    if (!tag) {
        return Aside(Aside::Kind::note, blocksOf(blockQuote));
    }
    // The tag text becomes the kind verbatim, even when it is not one of the predefined kinds.
    return Aside(Aside::Kind(std::move(tag->tag)), blocksOf(tag->newBlockQuote));
}

}  // namespace

Aside::Aside(const BlockQuote& blockQuote)
    : Aside(asideOf(blockQuote, blockQuote.parseAsideTag(TagRequirement::tagNotRequired))) {}

std::optional<Aside> Aside::reading(const BlockQuote& blockQuote, TagRequirement tagRequirement) {
    std::optional<BlockQuote::AsideTag> tag = blockQuote.parseAsideTag(tagRequirement);
    // With tagNotRequired a missing tag still yields a Note, so nothing is returned only when a
    // stricter requirement rejected or found no tag.
    if (!tag && tagRequirement != TagRequirement::tagNotRequired) {
        return std::nullopt;
    }
    return asideOf(blockQuote, std::move(tag));
}

}  // namespace markdown
