// What callers write with node texts and that is sound: clang must compile it without a warning
// (ViewLifetimeTests.cmake compiles this file with -Werror; it is never run).
#include "Markdown/Markdown.h"

#include <optional>
#include <string>
#include <string_view>

namespace markdown {

void use(std::string_view text);

const std::string longText = "a text too long to stand in the node itself";

// The views from document, text and link stay valid only while those locals live, and each one is
// used before the function returns, so none outlives its node.
void keptWhileTheirTreeLives(std::string_view markdown) {
    const Document document = Document::parsing(markdown);
    auto first = document.child({0, 0})->as<Text>()->string();
    const Text text(longText);
    auto view = text.string();
    const Link link(longText, longText);
    auto destination = link.destination();
    use(first);
    use(view);
    use(*destination);
}

void copiedOrUsedAtOnce() {
    // A temporary lives until the end of its full expression, so a view read from it may be copied
    // into a std::string or passed straight to use within that same statement.
    std::string copy = Text(longText).string();
    std::optional<std::string> language = CodeBlock("swift", longText).language();
    std::string joined = Text(longText).string() + " ";
    use(Text(longText).string());
    use(copy);
    use(*language);
    use(joined);
}

// The returned view depends on the caller's Text, which outlives this call, so handing it back
// does not dangle.
TextView handedBack(const Text& text) { return text.string(); }

std::optional<TextView> handedBackOptional(const Link& link) { return link.title(); }

void givenBackToTheirSetters() {
    Text text(longText);
    // Each setter gets a view of the node's own current text, including a substring of it, and
    // clang must accept all of these without a warning.
    text.setString(text.string());
    text.setString(text.string().substr(1));
    Link link(longText, longText);
    link.setDestination(link.destination());
    link.setTitle(link.title());
    CodeBlock block("swift", longText);
    block.setLanguage(block.language());
    block.setCode(block.code());
    Image image(longText, longText);
    image.setTitle(image.title());
    image.setSource(image.source());
}

}  // namespace markdown
