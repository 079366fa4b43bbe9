// A fenced or indented block of code with an optional language (the fence's info string).
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <optional>
#include <string>
#include <string_view>

namespace markdown {

class CodeBlock final : public NodeType<CodeBlock, BlockMarkup, MarkupKind::codeBlock> {
public:
    using NodeType::NodeType;

    /// A code block without children or range. Both texts are stored unchanged; an empty language
    /// is kept and differs from an absent one.
    CodeBlock(std::optional<std::string> language, std::string code)
        : NodeType(makeRoot(RawMarkupData::CodeBlock{std::move(code), std::move(language)})) {}
    /// A code block without a language.
    explicit CodeBlock(std::string code) : CodeBlock(std::nullopt, std::move(code)) {}

    std::string_view code() const { return payload<RawMarkupData::CodeBlock>().code; }
    std::optional<std::string_view> language() const { return payload<RawMarkupData::CodeBlock>().language.view(); }

    /// Keeps the language; always rebuilds, and drops any children.
    void setCode(std::string code) { replacePayload(RawMarkupData::CodeBlock{std::move(code), language()}, false); }
    /// Keeps the code; always rebuilds, and drops any children.
    void setLanguage(std::optional<std::string> language) {
        replacePayload(RawMarkupData::CodeBlock{code(), std::move(language)}, false);
    }
};

}  // namespace markdown
