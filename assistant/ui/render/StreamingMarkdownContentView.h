// What the answer area shows: the render store's current snapshot as Markdown blocks, or as plain
// selectable text while the snapshot is in plain-text mode, or the live answer text as plain text
// before the first snapshot with text.
#pragma once

#include "assistant/render/MarkdownRenderSnapshot.h"
#include "assistant/ui/render/ReadingPlace.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QScrollBar;

namespace ui {

class MarkdownBlockView;
class SelectableTextView;

class StreamingMarkdownContentView : public QWidget {
    Q_OBJECT

public:
    StreamingMarkdownContentView(const assistant::MarkdownRenderSnapshot& snapshot, const QString& fallbackSource,
                                 QWidget* parent = nullptr);

    /// Shows `snapshot.source` (or `fallbackSource` when that is empty): as blocks when the source is
    /// non-empty and its mode is Markdown, otherwise as plain text. Builds again only what changed:
    /// the block view keeps the blocks two renders share, and a plain text keeps what the new text
    /// shares with the old at its start. `unchangedPrefix` says how much of `fallbackSource` is what
    /// the live text given last was (a live text that only grows: all of that), so a growing live
    /// text costs only its new end. The view keeps no reference to the live text.
    void setContent(const assistant::MarkdownRenderSnapshot& snapshot, const QString& fallbackSource,
                    qsizetype unchangedPrefix = 0);

    const assistant::MarkdownRenderSnapshot& snapshot() const { return snapshot_; }

    /// The block view while Markdown is shown, else null.
    MarkdownBlockView* blockView() const { return showsMarkdown_ ? blockView_ : nullptr; }
    /// The plain text while plain text is shown, else null.
    SelectableTextView* plainTextView() const { return showsMarkdown_ ? nullptr : plainTextView_; }

private:
    /// Shows the block view or the plain text, hiding the other. Both stay while the answer streams
    /// (its mode changes whenever the text ends inside a construct and again when that closes), so
    /// each keeps what it built.
    void showMarkdown(bool markdown);
    /// Gives the hidden plain text the source of a Markdown snapshot and lays out what it gained.
    void keepPlainTextCurrent(const QString& source);
    /// The scroll area the view is shown in, if any.
    QScrollArea* scrollArea() const;
    /// Where the reader is in what is shown now; nothing outside a scroll area.
    std::optional<ReadingPlace> readingPlace() const;
    /// Keeps `place` where it says while the plain text is shown, until the reader scrolls.
    void keepPlainReadingPlace(const ReadingPlace& place);
    void showPlainReadingPlace();

    assistant::MarkdownRenderSnapshot snapshot_;
    /// The plain text shows the live text given last, whole.
    bool showsFallback_ = false;
    /// The snapshot text the plain text shows (it shares that text's buffer), empty when it shows
    /// another.
    QString plainSource_;
    bool showsMarkdown_ = false;
    MarkdownBlockView* blockView_ = nullptr;
    SelectableTextView* plainTextView_ = nullptr;
    /// Where the reader was when the plain text took the place of the blocks.
    std::optional<ReadingPlace> plainPlace_;
    QPointer<QScrollBar> watchedBar_;
};

}  // namespace ui
