// The model's reasoning in a faintly orange box: while it streams, a small spinner and "思考中..."
// above the whole text; once done, a "思考过程" disclosure that unfolds the text.
#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace ui {

class ProgressSpinner;
class SelectableTextView;

/// A chevron and a title; the chevron points down while unfolded.
class DisclosureButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit DisclosureButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ReasoningSection : public QWidget {
    Q_OBJECT

public:
    static constexpr char kThinkingTitle[] = "思考中...";
    static constexpr char kDisclosureTitle[] = "思考过程";

    explicit ReasoningSection(QWidget* parent = nullptr);

    /// Shows `text` as still arriving (`isReasoning`) or finished, unfolded or not. `unchangedPrefix`
    /// says how much of `text` is the text given last (a text that only grew: all of that), so a
    /// growing text costs only what it gained.
    void display(const QString& text, qsizetype unchangedPrefix, bool isReasoning, bool expanded);

signals:
    /// The user folded or unfolded the finished reasoning.
    void expandedToggled(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* thinkingRow_;
    ProgressSpinner* spinner_;
    DisclosureButton* disclosure_;
    SelectableTextView* text_;
    /// The length of the text given last, and whether the text view holds that text.
    qsizetype givenSize_ = 0;
    bool showsGivenText_ = true;
};

}  // namespace ui
