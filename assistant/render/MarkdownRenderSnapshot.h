// What one render of an answer produced: the text, its block count and how to show it.
#pragma once

#include "assistant/render/MarkdownRender.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

namespace assistant {

/// How the content view draws a snapshot's text.
enum class MarkdownPresentationMode {
    markdown,   ///< as Markdown blocks
    plainText,  ///< as plain selectable text, while a construct of the streamed text is still open
};

/// One render's result. Values compare field by field.
struct MarkdownRenderSnapshot {
    /// The exact text that was parsed.
    QString source;
    /// The number of children of the parsed document.
    int64_t topLevelBlockCount = 0;
    /// True for the render scheduled by `finish`.
    bool isFinal = false;
    MarkdownPresentationMode presentationMode = MarkdownPresentationMode::markdown;
    /// The blocks of the parsed document, ready to be shown; the store's snapshots always carry it
    /// (the empty one excepted). Not part of a snapshot's value.
    std::shared_ptr<const MarkdownRender> render;

    /// ("", 0, not final, markdown): what a store holds before its first render and after a reset.
    static MarkdownRenderSnapshot empty() { return {}; }

    /// Equal when the text, the count, the final flag and the mode are.
    friend bool operator==(const MarkdownRenderSnapshot& a, const MarkdownRenderSnapshot& b) {
        return a.source == b.source && a.topLevelBlockCount == b.topLevelBlockCount && a.isFinal == b.isFinal &&
               a.presentationMode == b.presentationMode;
    }
};

}  // namespace assistant

Q_DECLARE_METATYPE(assistant::MarkdownRenderSnapshot)
