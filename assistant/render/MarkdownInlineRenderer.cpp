/*
 * Builds a StyledText from a node's inline children by walking the tree with an explicit stack of
 * Frames instead of recursing. Each Frame holds the next child to visit and the InlineContext that
 * its enclosing containers give, which is the presentation flags plus an optional link URL. Leaf
 * children become runs that carry that context. Container children push a new Frame whose context
 * comes from contextInside. linkURL decides whether a link destination may style its runs as a
 * link.
 */
#include "assistant/render/MarkdownInlineRenderer.h"

#include "assistant/render/MarkdownPlainTextRenderer.h"

#include "Markdown/InlineNodes/InlineCode.h"
#include "Markdown/InlineNodes/InlineHTML.h"
#include "Markdown/InlineNodes/Link.h"
#include "Markdown/InlineNodes/Text.h"

#include <QUrl>

#include <vector>

namespace assistant::MarkdownInlineRenderer {

namespace {

using markdown::MarkupKind;

/// What the enclosing inline containers give the runs inside them.
struct InlineContext {
    // Flags are OR-ed as containers nest, so strong emphasis inside emphasis gives emphasized |
    // stronglyEmphasized.
    InlinePresentationIntent presentationIntent = InlinePresentationIntent::none;
    // nullopt means no link, and an inner accepted link replaces an outer one.
    std::optional<std::string> link;
};

/// A container whose children are being appended.
struct Frame {
    // Compared against a default-constructed iterator, which serves as the end of every child
    // range.
    markdown::MarkupChildren::Iterator next;
    InlineContext context;
};

void appendLeaf(StyledText& text, std::string string, const InlineContext& context) {
    text.append({std::move(string), context.presentationIntent, context.link});
}

/// The context a container gives its children.
InlineContext contextInside(const markdown::Markup& container, InlineContext context) {
    // The context is taken by value, so changes reach only this container's children, and the
    // siblings after it keep the outer context.
    switch (container.kind()) {
        case MarkupKind::strong:
            context.presentationIntent = context.presentationIntent | InlinePresentationIntent::stronglyEmphasized;
            break;
        case MarkupKind::emphasis:
            context.presentationIntent = context.presentationIntent | InlinePresentationIntent::emphasized;
            break;
        case MarkupKind::strikethrough:
            context.presentationIntent = context.presentationIntent | InlinePresentationIntent::strikethrough;
            break;
        case MarkupKind::link:
            // A link with no destination, or with one that linkURL rejects, leaves any outer link
            // in place for its text.
            if (const auto link = container.as<markdown::Link>(); const auto destination = link->destination()) {
                if (std::optional<std::string> url = linkURL(*destination)) {
                    context.link = std::move(url);
                }
            }
            break;
        default: break;
    }
    return context;
}

}  // namespace

std::optional<std::string> linkURL(std::string_view destination) {
    // In StrictMode a malformed destination leaves the URL invalid rather than being corrected.
    const QUrl url(QString::fromUtf8(destination.data(), static_cast<qsizetype>(destination.size())), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme();
    // A destination like "http:/path" has an empty host and is rejected.
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
    const bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
    if (!web && !mail) {
        return std::nullopt;
    }
    // The destination text is returned as written, not QUrl's normalized form.
    return std::string(destination);
}

StyledText attributedText(const markdown::Markup& node) {
    StyledText text;
    const markdown::MarkupChildren::Iterator end;
    std::vector<Frame> stack;
    // The root's own kind is never consulted, so it adds no styling and its children start from an
    // empty context.
    stack.push_back({node.children().begin(), {}});
    while (!stack.empty()) {
        // Neither top nor context is used after the push in the default case, because push_back
        // may reallocate the stack.
        Frame& top = stack.back();
        if (top.next == end) {
            stack.pop_back();
            continue;
        }
        const markdown::Markup child = *top.next;
        // The iterator advances before any child frame is pushed, so the parent resumes after this
        // child once that frame pops.
        ++top.next;
        const InlineContext& context = top.context;
        switch (child.kind()) {
            case MarkupKind::text: appendLeaf(text, std::string(child.as<markdown::Text>()->string()), context); break;
            case MarkupKind::inlineCode:
                text.append({std::string(child.as<markdown::InlineCode>()->code()),
                             context.presentationIntent | InlinePresentationIntent::code, context.link});
                break;
            case MarkupKind::image: {
                // The image's description is the plain text of its children.
                const std::string description = MarkdownPlainTextRenderer::text(child);
                appendLeaf(text, description.empty() ? "[图片]" : "[图片: " + description + "]", context);
                break;
            }
            case MarkupKind::inlineHTML:
                appendLeaf(text, std::string(child.as<markdown::InlineHTML>()->rawHTML()), context);
                break;
            case MarkupKind::softBreak:
            case MarkupKind::lineBreak: appendLeaf(text, "\n", context); break;
            // Every other kind is descended into, and contextInside leaves the context unchanged
            // for kinds it does not know. A childless node of such a kind pushes a frame that pops
            // at once.
            default: {
                InlineContext inside = contextInside(child, context);
                stack.push_back({child.children().begin(), std::move(inside)});
                break;
            }
        }
    }
    // Without the room its runs grew into: a long answer holds a text for each of its paragraphs
    // and items.
    text.runs.shrink_to_fit();
    return text;
}

}  // namespace assistant::MarkdownInlineRenderer
