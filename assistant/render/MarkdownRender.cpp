#include "assistant/render/MarkdownRender.h"

#include "assistant/render/MarkdownBlockRenderer.h"
#include "assistant/render/MarkdownLongTables.h"

#include "Markdown/Base/Document.h"

#include <algorithm>
#include <utility>

namespace assistant {

std::shared_ptr<const MarkdownRender> MarkdownRender::of(std::string_view source) {
    auto render = std::make_shared<MarkdownRender>();
    std::vector<MarkdownElement> elements;
    {
        // Long tables are read a batch of rows at a time, and the answer is parsed without them.
        std::optional<MarkdownLongTables::Reduction> reduction = MarkdownLongTables::reduce(source);
        const markdown::Document document =
            reduction ? std::move(reduction->document) : markdown::Document::parsing(source);
        render->topLevelBlockCount = document.childCount();
        // The footnote lines against the source the document was parsed from: their line numbers
        // tell which of them its blocks show.
        elements = MarkdownBlockRenderer::blockElements(document, reduction ? reduction->source : source);
        if (reduction) {
            // A table's element is its plain text: with the rows left out put back.
            for (const MarkdownLongTables::Reduction::Table& table : reduction->tables) {
                auto& element = std::get<TextElement>(elements[static_cast<std::size_t>(table.block)].content);
                element.text = StyledText::plain(MarkdownLongTables::tableText(*document.child(table.block), table));
            }
        }
    }
    render->blocks.reserve(elements.size());
    for (MarkdownElement& element : elements) {
        render->blocks.push_back(std::make_shared<const MarkdownElement>(std::move(element)));
    }
    return render;
}

std::shared_ptr<const MarkdownRender> MarkdownRender::sharingBlocksOf(
    std::shared_ptr<const MarkdownRender> render, const std::shared_ptr<const MarkdownRender>& previous) {
    if (!render || !previous) {
        return render;
    }
    std::shared_ptr<MarkdownRender> shared;
    const std::size_t common = std::min(render->blocks.size(), previous->blocks.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto& block = render->blocks[i];
        const auto& before = previous->blocks[i];
        if (block == before || *block != *before) {
            continue;
        }
        if (!shared) {
            shared = std::make_shared<MarkdownRender>(*render);
        }
        shared->blocks[i] = before;
    }
    return shared ? shared : render;
}

}  // namespace assistant
