// Views kept longer than the temporary node they were read from. Clang must report every line
// marked "dangles" and nothing else (ViewLifetimeTests.cmake compiles this file; it is never run).
#include "Markdown/Markdown.h"

#include <optional>
#include <string>
#include <string_view>

namespace markdown {

void use(std::string_view text);
void useOptional(std::optional<std::string_view> text);

const std::string longText = "a text too long to stand in the node itself";

Text firstText(const Document& document) { return *document.child({0, 0})->as<Text>(); }

void keptFromTemporaries(const Document& document) {
    auto text = Text(longText).string();                        // dangles
    auto code = CodeBlock("swift", longText).code();            // dangles
    auto language = CodeBlock("swift", longText).language();    // dangles
    auto destination = Link(longText, longText).destination();  // dangles
    auto title = Link(longText, longText).title();              // dangles
    auto source = Image(longText, longText).source();           // dangles
    auto inlineCode = InlineCode(longText).code();              // dangles
    auto html = HTMLBlock(longText).rawHTML();                  // dangles
    auto symbol = SymbolLink(longText).destination();           // dangles
    auto returned = firstText(document).string();               // dangles
    const auto& name = BlockDirective(longText).name();         // dangles
    const auto& range = SourceRange({1, 1}, {1, 2}).start();    // dangles
    use(text);
    use(code);
    useOptional(language);
    useOptional(destination);
    useOptional(title);
    useOptional(source);
    use(inlineCode);
    use(html);
    useOptional(symbol);
    use(returned);
    use(name);
    use(range.description());
}

TextView handedBackFromALocal() {
    const Text text(longText);
    return text.string();  // dangles
}

TextView handedBackFromATemporary() {
    return InlineCode(longText).code();  // dangles
}

}  // namespace markdown
