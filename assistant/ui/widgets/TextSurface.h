// A widget that shows blocks of text at places of its own choosing and lets the user select within
// one block at a time with the mouse, copy the selection with the copy shortcut, and activate links.
// Subclasses say which blocks there are and where they stand. A block that takes long to lay out is laid
// out further once per turn of the event loop after it was drawn, until it is complete.
#pragma once

#include "assistant/ui/widgets/TextBlockLayout.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

class TextSurface : public QWidget {
    Q_OBJECT

public:
    virtual int textBlockCount() const = 0;
    virtual const TextBlockLayout& textBlock(int index) const = 0;
    /// Where the block stands, laid out for the widget's current width.
    virtual QRectF textBlockRect(int index) const = 0;

    /// The selected text (line feeds as line feeds), empty without a selection.
    QString selectedText() const;
    /// Selects the whole text of a selectable block.
    void selectAll(int index);
    void clearSelection();
    /// Puts the selected text on the clipboard; does nothing without a selection.
    void copySelection() const;

    /// The URL of the link under a point of the widget, if any.
    std::optional<QUrl> linkAt(const QPointF& point) const;

signals:
    /// A link was clicked (pressed and released on it without selecting text).
    void linkActivated(const QUrl& url);

protected:
    explicit TextSurface(QWidget* parent = nullptr);

    /// Draws the blocks that meet `area`, the selection with them.
    void paintTextBlocks(QPainter& painter, const QRectF& area) const;
    /// Calls `visit` with each block that may meet `area`, at least with every one that does, until
    /// it returns false: by default with all of them. A subclass with many blocks visits fewer.
    virtual void visitTextBlocksNear(const QRectF& area, const std::function<bool(int)>& visit) const;
    /// The subclass's blocks changed: forgets the selection.
    void textBlocksChanged();
    /// These blocks were laid out further, and their heights may have changed: by default the widget
    /// asks for its new size and is drawn again.
    virtual void textBlocksLaidOutFurther(const std::vector<int>& indexes);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    /// The block under a point, or -1.
    int blockAt(const QPointF& point) const;
    /// The position in a block nearest to a point of the widget (above the block: its start; below:
    /// its end).
    int positionIn(int index, const QPointF& point) const;
    void select(int index, int anchor, int position);
    void updateCursor(const QPointF& point);
    /// Lays out further the blocks not laid out completely.
    void continueLayout();

    /// The block that holds the selection (or was clicked last), or -1.
    int selectedBlock_ = -1;
    int anchor_ = 0;
    int selectionStart_ = 0;
    int selectionEnd_ = 0;
    bool dragging_ = false;
    std::optional<QUrl> pressedLink_;
    /// A turn of the event loop will lay blocks out further.
    mutable bool layoutQueued_ = false;
};

}  // namespace ui
