// A row of the prompts tab: the drag-handle mark, the prompt's icon, its title over its prompt text
// (each on one line, cut with "…"), and the buttons that edit and delete it, which stay in the row
// however narrow it is. A selected row draws its texts and symbols in the palette's colour for
// selected text, over the list's selection colour.
#pragma once

#include "assistant/settings/CustomPrompt.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace ui {

class ElidedLabel;

class PromptRow : public QWidget {
    Q_OBJECT

public:
    /// `list` is the view the row stands in: its palette gives the selection's colours.
    PromptRow(const assistant::CustomPrompt& prompt, const QWidget& list, QWidget* parent = nullptr);

    const assistant::CustomPrompt& prompt() const { return prompt_; }

    void setSelected(bool selected);

signals:
    /// The pencil: open the editor with this prompt.
    void editRequested(const assistant::CustomPrompt& prompt);
    /// The bin: delete this prompt.
    void deleteRequested(const QUuid& id);

private:
    void updateColours();

    assistant::CustomPrompt prompt_;
    const QWidget& list_;
    bool selected_ = false;

    QLabel* handle_;
    QLabel* icon_;
    ElidedLabel* title_;
    ElidedLabel* text_;
    QToolButton* editButton_;
    QToolButton* deleteButton_;
};

}  // namespace ui
