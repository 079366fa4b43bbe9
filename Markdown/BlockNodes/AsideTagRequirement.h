// What a block quote's first line must carry to be read as an aside.
#pragma once

namespace markdown {

enum class AsideTagRequirement {
    /// A tag is required and must not contain a blank.
    requireSingleWordTag,
    /// A tag is required; it may contain blanks.
    requireAnyLengthTag,
    /// A block quote without a tag is still an aside, of kind Note.
    tagNotRequired,
};

}  // namespace markdown
