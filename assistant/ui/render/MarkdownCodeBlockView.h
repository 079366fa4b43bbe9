// One code block of an answer as a dark card: a header with the language and a copy button, a thin
// divider, and the code in a monospaced, selectable text.
#pragma once

#include "assistant/ui/widgets/TextBlockLayout.h"

#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QSpacerItem;

namespace ui {

class SelectableTextView;

class MarkdownCodeBlockView : public QWidget {
    Q_OBJECT

public:
    /// `code` exactly as the document holds it; `language` the fence's info string.
    MarkdownCodeBlockView(const QString& code, const std::optional<QString>& language, QWidget* parent = nullptr);

    const QString& code() const { return code_; }
    /// Shows other code under the same header; what the new code shares with the old at its start
    /// stays laid out.
    void setCode(const QString& code);
    const std::optional<QString>& language() const { return language_; }

    /// The header's language label (not selectable): absent for a block without a language or with an
    /// empty one.
    const TextBlockLayout* languageLabel() const { return languageLabel_ ? &*languageLabel_ : nullptr; }
    /// Where the language label stands in the card.
    QRect languageLabelRect() const;
    QAbstractButton* copyButton() const { return copyButton_; }
    SelectableTextView* codeText() const { return codeText_; }

    /// Puts exactly the code on the clipboard, replacing what was there (an empty block copies an
    /// empty text).
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
    std::optional<QString> language_;
    std::optional<TextBlockLayout> languageLabel_;
    QSpacerItem* languageSpace_ = nullptr;
    QSpacerItem* dividerSpace_ = nullptr;
    QAbstractButton* copyButton_ = nullptr;
    SelectableTextView* codeText_ = nullptr;
};

}  // namespace ui
