// The prompt list face of a panel: the model switcher, one numbered row per preset prompt, and the
// custom-instruction field with its send button. The rows scroll when there are more than the
// panel's height holds. Clicking a row chooses its prompt; Return or the send button sends the
// instruction.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace assistant {
class PresetPromptModel;
struct CustomPrompt;
}  // namespace assistant

namespace ui {

class ModelSwitcher;

/// One prompt: its number from 1, its icon and its title, the whole row clickable.
class PromptRowButton : public QAbstractButton {
    Q_OBJECT

public:
    PromptRowButton(int number, const assistant::CustomPrompt& prompt, QWidget* parent = nullptr);

    /// The row's number as shown, also past 9.
    const QString& hint() const { return hint_; }
    /// The prompt's icon text as shown.
    const QString& iconText() const { return iconText_; }

    /// A row takes its 30-point share of the list panel's height; where the rest of the panel
    /// leaves less, rows give way down to their text before the list starts to scroll.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString hint_;
    QString iconText_;
};

/// The round "👌" button: tinted while there is an instruction to send, disabled otherwise.
class SendButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SendButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PromptListView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 210;
    static constexpr char kPlaceholder[] = "输入自定义指令…";

    explicit PromptListView(assistant::PresetPromptModel& model, QWidget* parent = nullptr);

private:
    void rebuildRows();
    void customInputChanged();

    assistant::PresetPromptModel& model_;
    ModelSwitcher* modelSwitcher_;
    QScrollArea* rowScrollArea_;
    QVBoxLayout* rowLayout_;
    QList<PromptRowButton*> rows_;
    QLineEdit* instructionField_;
    SendButton* sendButton_;
};

}  // namespace ui
