// A fenced or indented block of code with an optional language (the fence's info string).
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"

#include <optional>
#include <string>
#include <string_view>

namespace markdown {

class MARKDOWN_TEXT_OWNER CodeBlock final : public NodeType<CodeBlock, BlockMarkup, MarkupKind::codeBlock> {
public:
    using NodeType::NodeType;

    /// A code block without children or range. Both texts are stored unchanged; an empty language
    /// is kept and differs from an absent one.
    CodeBlock(std::optional<std::string> language, std::string code)
        : NodeType(makeRoot(RawMarkupData::CodeBlock{std::move(code), std::move(language)})) {}
    /// A code block without a language.
    explicit CodeBlock(std::string code) : CodeBlock(std::nullopt, std::move(code)) {}

    TextView code() const MARKDOWN_LIFETIMEBOUND { return TextView(payload<RawMarkupData::CodeBlock>().code); }
    std::optional<TextView> language() const MARKDOWN_LIFETIMEBOUND {
        return optionalTextView(payload<RawMarkupData::CodeBlock>().language.view());
    }

    /// Keeps the language; always rebuilds, and drops any children. Both setters copy the text
    /// before the node is replaced, so it may be a view of the node's own texts.
    void setCode(std::string_view code) {
        replacePayload(RawMarkupData::CodeBlock{code, payload<RawMarkupData::CodeBlock>().language}, false);
    }
    /// Keeps the code; always rebuilds, and drops any children.
    void setLanguage(std::optional<std::string_view> language) {
        replacePayload(RawMarkupData::CodeBlock{payload<RawMarkupData::CodeBlock>().code, language}, false);
    }
};

}  // namespace markdown
