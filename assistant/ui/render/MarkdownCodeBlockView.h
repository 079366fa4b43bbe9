// One code block of an answer as a dark card: a header with the language and a copy button, a thin
// divider, and the code in a monospaced, selectable text.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QSpacerItem;
class QVBoxLayout;

namespace ui {

class SelectableTextView;

class MarkdownCodeBlockView : public QWidget {
    Q_OBJECT

public:
    /// `code` exactly as the document holds it; `language` the fence's info string (an empty one shows
    /// no label).
    MarkdownCodeBlockView(const QString& code, const std::optional<QString>& language, QWidget* parent = nullptr);

    /// Shows other code under the same header; the card's height for a width is the new code's at
    /// once, shown or hidden. What the new code shares with the old at its start stays laid out.
    void setCode(const QString& code);

    /// Puts exactly the code on the clipboard, replacing what was there (an empty block copies an
    /// empty text).
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
    QSpacerItem* dividerSpace_ = nullptr;
    /// The layout around the code, inside the card's.
    QVBoxLayout* codeArea_ = nullptr;
    SelectableTextView* codeText_ = nullptr;
};

}  // namespace ui
