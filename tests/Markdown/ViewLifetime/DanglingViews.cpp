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

void keptAsPlainViews(const Document& document) {
    std::string_view text = Text(longText).string();          // dangles
    std::string_view code = InlineCode(longText).code();      // dangles
    std::string_view name = BlockDirective(longText).name();  // dangles
    std::string_view first = firstText(document).string();   // dangles
    use(text);
    use(code);
    use(name);
    use(first);
}

void keptFromTemporaryDocuments(std::string_view text) {
    // As callers write it, on one line.
    // clang-format off
    auto s = Document::parsing(text).child({0, 0})->as<Text>()->string(); use(s);  // dangles
    // clang-format on
    auto destination = Document::parsing(text).child(0)->child(0)->as<Link>()->destination();  // dangles
    auto code = Document::parsing(text).child({0, 0}).value().as<InlineCode>()->code();        // dangles
    auto language = (*Document::parsing(text).child(0)->as<CodeBlock>()).language();           // dangles
    useOptional(destination);
    use(code);
    useOptional(language);
}

// Each of these nodes shares its tree with a node that outlives the statement, yet the view is read
// from a node value that does not: the rule is to keep a view only while its own node value lives.
void keptPastTheirNodeValue(const Markup& node, const Document& document) {
    auto destination = node.as<Link>()->destination();                          // dangles
    auto first = document.child({0, 0})->as<Text>()->string();                  // dangles
    auto parentTitle = node.parent()->as<Image>()->title();                     // dangles
    auto withoutBreaks = Text(longText).withoutSoftBreaks()->string();          // dangles
    const auto& checkbox = document.child({0, 0})->as<ListItem>()->checkbox();  // dangles
    useOptional(destination);
    use(first);
    useOptional(parentTitle);
    use(withoutBreaks);
    (void)checkbox.has_value();
}

TextView handedBackFromALocal() {
    const Text text(longText);
    return text.string();  // dangles
}

TextView handedBackFromATemporary() {
    return InlineCode(longText).code();  // dangles
}

}  // namespace markdown
