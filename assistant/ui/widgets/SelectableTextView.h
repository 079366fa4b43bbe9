// One block of text as a widget: styled, wrapping, selectable with the mouse, copied with the copy
// shortcut, with links that can be activated. Its height follows its width. Whatever the text holds
// is shown as written (it is never interpreted as rich text or HTML).
#pragma once

#include "assistant/ui/widgets/TextSurface.h"

namespace ui {

class SelectableTextView : public TextSurface {
    Q_OBJECT

public:
    explicit SelectableTextView(QWidget* parent = nullptr);

    /// The text and its formats; see TextBlockLayout::setText.
    void setText(const QString& text, const QList<QTextLayout::FormatRange>& formats = {});
    /// Adds unformatted text at the end; lays out only what it changes.
    void appendText(QStringView text);
    const QString& text() const { return block_.text(); }
    const QList<QTextLayout::FormatRange>& formats() const { return block_.formats(); }

    void setBaseFont(const QFont& font);
    const QFont& baseFont() const { return block_.font(); }
    void setTextColor(const QColor& color);
    const QColor& textColor() const { return block_.color(); }
    void setSelectable(bool selectable);
    bool isSelectable() const { return block_.isSelectable(); }
    /// See TextBlockLayout::setFillsWidth.
    void setFillsWidth(bool fillsWidth, int minimumWidth = 0, Qt::Alignment alignment = Qt::AlignLeading);
    bool fillsWidth() const { return block_.fillsWidth(); }

    /// Selects the whole text.
    void selectAll() { TextSurface::selectAll(0); }

    int textBlockCount() const override { return 1; }
    const TextBlockLayout& textBlock(int) const override { return block_; }
    QRectF textBlockRect(int) const override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    TextBlockLayout block_;
};

/// A message from elsewhere (an error, a server's text, a path) in `font` and `colour`, shown as
/// written and selectable unless the caller turns that off. It wraps between words, and anywhere in a word too long for
/// its width (a token a service echoes), so that it never widens its window.
SelectableTextView* messageText(const QString& text, const QFont& font, const QColor& colour);

}  // namespace ui
