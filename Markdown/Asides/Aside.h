// A block quote read as a call-out: "> Warning: do not do this" is an aside of kind Warning.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/BlockNodes/AsideTagRequirement.h"
#include "Markdown/BlockNodes/BlockQuote.h"

#include <optional>
#include <string>
#include <vector>

namespace markdown {

struct Aside {
    using TagRequirement = AsideTagRequirement;

    /// The kind of an aside: any text, usually one of the predefined kinds.
    struct Kind {
        std::string rawValue;

        /// Every text is a kind.
        explicit Kind(std::string text) : rawValue(std::move(text)) {}

        static const Kind note, tip, important, experiment, warning, attention, author, authors, bug, complexity,
            copyright, date, invariant, mutatingVariant, nonMutatingVariant, postcondition, precondition, remark,
            requires_, since, todo, version, throws, seeAlso;
        /// The 24 predefined kinds, from note to seeAlso.
        static const std::vector<Kind>& allCases();

        /// "See Also", "Non-Mutating Variant", "Mutating Variant" and "To Do" for the kinds written
        /// in one word; the raw value for every other kind.
        std::string displayName() const;

        /// Case-sensitive; canonically equivalent texts are equal.
        friend bool operator==(const Kind& a, const Kind& b);
    };

    Kind kind;
    /// The block quote's blocks in order, the first paragraph without its tag.
    std::vector<BlockMarkup> content;

    Aside(Kind asideKind, std::vector<BlockMarkup> blocks) : kind(std::move(asideKind)), content(std::move(blocks)) {}

    /// Always an aside: the tag's kind with the blocks after the tag, or Note with the block
    /// quote's own blocks when it has no tag.
    explicit Aside(const BlockQuote& blockQuote);

    /// An aside when the block quote carries a tag that the requirement accepts; with
    /// tagNotRequired the same as the constructor, so never nothing.
    static std::optional<Aside> reading(const BlockQuote& blockQuote, TagRequirement tagRequirement);
};

inline const Aside::Kind Aside::Kind::note{"Note"};
inline const Aside::Kind Aside::Kind::tip{"Tip"};
inline const Aside::Kind Aside::Kind::important{"Important"};
inline const Aside::Kind Aside::Kind::experiment{"Experiment"};
inline const Aside::Kind Aside::Kind::warning{"Warning"};
inline const Aside::Kind Aside::Kind::attention{"Attention"};
inline const Aside::Kind Aside::Kind::author{"Author"};
inline const Aside::Kind Aside::Kind::authors{"Authors"};
inline const Aside::Kind Aside::Kind::bug{"Bug"};
inline const Aside::Kind Aside::Kind::complexity{"Complexity"};
inline const Aside::Kind Aside::Kind::copyright{"Copyright"};
inline const Aside::Kind Aside::Kind::date{"Date"};
inline const Aside::Kind Aside::Kind::invariant{"Invariant"};
inline const Aside::Kind Aside::Kind::mutatingVariant{"MutatingVariant"};
inline const Aside::Kind Aside::Kind::nonMutatingVariant{"NonMutatingVariant"};
inline const Aside::Kind Aside::Kind::postcondition{"Postcondition"};
inline const Aside::Kind Aside::Kind::precondition{"Precondition"};
inline const Aside::Kind Aside::Kind::remark{"Remark"};
inline const Aside::Kind Aside::Kind::requires_{"Requires"};
inline const Aside::Kind Aside::Kind::since{"Since"};
inline const Aside::Kind Aside::Kind::todo{"ToDo"};
inline const Aside::Kind Aside::Kind::version{"Version"};
inline const Aside::Kind Aside::Kind::throws{"Throws"};
inline const Aside::Kind Aside::Kind::seeAlso{"SeeAlso"};

}  // namespace markdown
