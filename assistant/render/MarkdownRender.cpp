#include "assistant/render/MarkdownRender.h"

#include "assistant/render/MarkdownBlockRenderer.h"
#include "assistant/render/MarkdownLongTables.h"

#include "Markdown/Base/Document.h"

#include <algorithm>
#include <utility>

namespace assistant {

namespace {

/// The space between two top-level blocks.
constexpr double kBlockSpacing = 10;

}  // namespace

namespace {

/// Adds a block, with the element of the block before when it is equal: a long run of equal items or
/// breaks holds one.
void push(MarkdownElement element, double spacingAbove, std::vector<MarkdownRender::Block>& blocks) {
    if (!blocks.empty() && *blocks.back().element == element) {
        blocks.push_back({blocks.back().element, spacingAbove});
        return;
    }
    blocks.push_back({std::make_shared<const MarkdownElement>(std::move(element)), spacingAbove});
}

/// A row of `list`, with the list's padding.
void pushListRow(MarkdownElement row, const StackElement& list, double spacingAbove,
                 std::vector<MarkdownRender::Block>& blocks) {
    std::get<StackElement>(row.content).padding.leading += list.padding.leading;
    push(std::move(row), spacingAbove, blocks);
}

}  // namespace

void MarkdownRender::appendBlocksOf(MarkdownElement element, markdown::MarkupKind kind, double spacingAbove,
                                    std::vector<Block>& blocks) {
    using markdown::MarkupKind;
    auto* stack = std::get_if<StackElement>(&element.content);
    if (stack && (kind == MarkupKind::unorderedList || kind == MarkupKind::orderedList)) {
        // The list's rows, each with the list's padding.
        for (MarkdownElement& row : stack->children) {
            pushListRow(std::move(row), *stack, spacingAbove, blocks);
            spacingAbove = stack->spacing;
        }
        return;
    }
    if (stack && kind == MarkupKind::blockQuote && stack->children.size() == 2 &&
        !stack->children[1].as<StackElement>()->children.empty()) {
        // A row of the bar and the content: a row of a part of the bar and one child each.
        const BarElement bar = *stack->children[0].as<BarElement>();
        // The row and the column without their children, which each part takes one of.
        StackElement content = std::move(std::get<StackElement>(stack->children[1].content));
        std::vector<MarkdownElement> children = std::move(content.children);
        content.children.clear();
        stack->children.clear();
        const std::size_t count = children.size();
        for (std::size_t i = 0; i < count; ++i) {
            StackElement row = *stack;
            row.padding.top = i == 0 ? stack->padding.top : 0;
            row.padding.bottom = i + 1 == count ? stack->padding.bottom : 0;
            BarElement part = bar;
            part.joinsAbove = i > 0;
            part.extendsBelow = i + 1 < count ? content.spacing : 0;
            StackElement child = content;
            child.children.push_back(std::move(children[i]));
            row.children.push_back({part});
            row.children.push_back({std::move(child)});
            push({std::move(row)}, spacingAbove, blocks);
            spacingAbove = content.spacing;
        }
        return;
    }
    push(std::move(element), spacingAbove, blocks);
}

std::shared_ptr<const MarkdownRender> MarkdownRender::of(std::string_view source) {
    auto render = std::make_shared<MarkdownRender>();
    {
        // Long tables are read a batch of rows at a time, and the answer is parsed without them.
        std::optional<MarkdownLongTables::Reduction> reduction = MarkdownLongTables::reduce(source);
        const markdown::Document document =
            reduction ? std::move(reduction->document) : markdown::Document::parsing(source);
        render->topLevelBlockCount = document.childCount();
        // A block's element at a time, and a list's a row at a time, each dropped once it is split
        // into the view's blocks: the elements of a long answer are never all whole at once.
        int64_t index = 0;
        for (const markdown::Markup& child : document.children()) {
            const markdown::MarkupKind kind = child.kind();
            if (kind == markdown::MarkupKind::unorderedList || kind == markdown::MarkupKind::orderedList) {
                const StackElement list = MarkdownBlockRenderer::listStack();
                double spacingAbove = kBlockSpacing;
                MarkdownBlockRenderer::listRows(child, [&](MarkdownElement row) {
                    pushListRow(std::move(row), list, spacingAbove, render->blocks);
                    spacingAbove = list.spacing;
                });
            } else {
                MarkdownElement element = MarkdownBlockRenderer::view(child);
                if (reduction) {
                    // A table's element is its plain text: with the rows left out put back.
                    for (const MarkdownLongTables::Reduction::Table& table : reduction->tables) {
                        if (table.block == index) {
                            std::get<TextElement>(element.content).text =
                                StyledText::plain(MarkdownLongTables::tableText(child, table));
                        }
                    }
                }
                appendBlocksOf(std::move(element), kind, kBlockSpacing, render->blocks);
            }
            ++index;
        }
        // The footnote lines against the source the document was parsed from: their line numbers
        // tell which of them its blocks show. They are paragraphs of a kind.
        for (MarkdownElement& line :
             MarkdownBlockRenderer::footnoteLines(document, reduction ? reduction->source : source)) {
            appendBlocksOf(std::move(line), markdown::MarkupKind::paragraph, kBlockSpacing, render->blocks);
        }
    }
    MarkdownBlockShapes shapes;
    for (std::size_t i = 0; i < render->blocks.size(); ++i) {
        render->blocks[i].shape = shapes.add(*render->blocks[i].element, i);
    }
    render->shapes = std::move(shapes).take();
    std::vector<uint32_t> runShapes;
    for (std::size_t first = 0; first < render->blocks.size(); first += kShapeRun) {
        const std::size_t last = std::min(render->blocks.size(), first + kShapeRun);
        ShapeRun& run = render->shapeRuns.emplace_back();
        runShapes.clear();
        for (std::size_t i = first; i < last; ++i) {
            run.spacing += i == 0 ? 0 : render->blocks[i].spacingAbove;
            runShapes.push_back(render->blocks[i].shape);
        }
        std::sort(runShapes.begin(), runShapes.end());
        for (const uint32_t shape : runShapes) {
            if (run.shapeCounts.empty() || run.shapeCounts.back().first != shape) {
                run.shapeCounts.emplace_back(shape, 0);
            }
            ++run.shapeCounts.back().second;
        }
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
        const auto& block = render->blocks[i].element;
        const auto& before = previous->blocks[i].element;
        if (block == before || *block != *before) {
            continue;
        }
        if (!shared) {
            shared = std::make_shared<MarkdownRender>(*render);
        }
        shared->blocks[i].element = before;
    }
    return shared ? shared : render;
}

}  // namespace assistant
