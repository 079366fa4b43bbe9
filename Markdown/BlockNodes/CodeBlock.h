// A fenced or indented block of code with an optional language (the fence's info string).
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <optional>
#include <string>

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

    const std::string& code() const { return payload<RawMarkupData::CodeBlock>().code; }
    const std::optional<std::string>& language() const { return payload<RawMarkupData::CodeBlock>().language; }

    /// Keeps the language; always rebuilds, and drops any children.
    void setCode(std::string code) {
        std::optional<std::string> keptLanguage = language();
        replacePayload(RawMarkupData::CodeBlock{std::move(code), std::move(keptLanguage)}, false);
    }
    /// Keeps the code; always rebuilds, and drops any children.
    void setLanguage(std::optional<std::string> language) {
        std::string keptCode = code();
        replacePayload(RawMarkupData::CodeBlock{std::move(keptCode), std::move(language)}, false);
    }
};

}  // namespace markdown
