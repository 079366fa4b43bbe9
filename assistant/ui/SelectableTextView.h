// A light text element: styled, wrapping (also inside long words), selectable with the mouse and
// copied with the copy shortcut, with links that can be activated. Its height follows its width.
//
// The text is laid out directly (no rich-text or HTML interpretation of any kind), so whatever it
// holds is shown as written.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace ui {

class SelectableTextView : public QWidget {
    Q_OBJECT

public:
    explicit SelectableTextView(QWidget* parent = nullptr);

    /// The text and its formats (ranges in UTF-16 code units of `text`). Line feeds break lines. A
    /// range whose format is an anchor with an href is a link to that URL.
    void setText(const QString& text, const QList<QTextLayout::FormatRange>& formats = {});
    const QString& text() const { return text_; }
    const QList<QTextLayout::FormatRange>& formats() const { return formats_; }

    /// The font of text without a font of its own in its format.
    void setBaseFont(const QFont& font);
    /// The colour of text without a colour of its own in its format.
    void setTextColor(const QColor& color);
    const QColor& textColor() const { return textColor_; }

    /// Whether the mouse can select the text (it is by default).
    void setSelectable(bool selectable);
    bool isSelectable() const { return selectable_; }

    /// By default the element takes the width it is given and aligns its text at the leading edge.
    /// Otherwise it is as wide as its text, but at least `minimumWidth`, with the text aligned by
    /// `alignment`.
    void setFillsWidth(bool fillsWidth, int minimumWidth = 0, Qt::Alignment alignment = Qt::AlignLeading);
    bool fillsWidth() const { return fillsWidth_; }

    /// The selected part of the text, line feeds as line feeds; empty without a selection.
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    /// Puts the selected text on the clipboard; does nothing without a selection.
    void copySelection() const;

    /// The URL of the link under a point of the widget, if any.
    std::optional<QUrl> linkAt(const QPointF& point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// A link was clicked (pressed and released on it without selecting).
    void linkActivated(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Lays the text out for a width (when it changed) and returns its height.
    qreal layOut(qreal width) const;
    /// The width of the longest line when nothing wraps.
    qreal naturalWidth() const;
    qreal alignmentOffset(const QTextLine& line, qreal width) const;
    /// The text position under a point, between characters.
    int positionAt(const QPointF& point) const;
    void setSelection(int anchor, int position);
    void rebuildLayout();

    QString text_;
    QList<QTextLayout::FormatRange> formats_;
    QColor textColor_;
    bool selectable_ = true;
    bool fillsWidth_ = true;
    int minimumWidth_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeading;
    bool hasLinks_ = false;

    mutable QTextLayout layout_;
    mutable qreal laidOutWidth_ = -1;
    mutable qreal laidOutHeight_ = 0;
    mutable std::optional<qreal> naturalWidth_;

    int selectionStart_ = 0;
    int selectionEnd_ = 0;
    int anchor_ = 0;
    bool dragging_ = false;
    std::optional<QUrl> pressedLink_;
};

}  // namespace ui
