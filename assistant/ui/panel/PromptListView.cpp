/*
 * Builds the prompt-list face: a header with the model switcher, a scrolling column of numbered
 * prompt rows, a divider, and a row with the instruction field and the send button. The rows come
 * from the settings' custom prompts and are rebuilt whenever those change; clicking a row passes
 * its prompt to the model's choosePrompt. The field and the model's custom input are kept in step
 * in both directions. Typing calls setCustomInput, and the model's customInputChanged writes back
 * to the field only when the texts differ. Return in the field and a click on the send button both
 * call sendCustomPrompt.
 */
#include "assistant/ui/panel/PromptListView.h"

#include "assistant/panel/PresetPromptModel.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/ModelSwitcher.h"
#include "assistant/ui/panel/PanelStyle.h"
#include "assistant/ui/widgets/CapsuleButton.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr int kRowHorizontalPadding = 16;
// The row's preferred height; sizeHint makes a row taller only when its fonts need more than this.
constexpr int kRowHeight = 30;
constexpr int kRowMinimumVerticalPadding = 2;
constexpr int kRowSpacing = 8;
// The width of the digit-hint column; the icon starts after it plus kRowSpacing.
constexpr int kHintWidth = 14;

// The instruction field's capsule round a borderless line edit.
class InstructionCapsule : public QWidget {
public:
    explicit InstructionCapsule(QLineEdit* field, QWidget* parent = nullptr) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 8, 14, 8);
        layout->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The capsule is painted behind the line edit, whose base colour PromptListView sets to
        // transparent so that the capsule shows through.
        paintCapsule(painter, QRectF(rect()), panel::capsuleFill(), true);
    }
};

// A one-point line across the list.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), rgba(255, 255, 255, 0.1)); }
};

}  // namespace

PromptRowButton::PromptRowButton(int number, const assistant::CustomPrompt& prompt, QWidget* parent)
    : QAbstractButton(parent), hint_(QString::number(number)), iconText_(prompt.icon) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText(prompt.title);
    // A Maximum vertical policy keeps a row from growing past its size hint, so spare height goes
    // to the stretch that rebuildRows adds after the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QSize PromptRowButton::sizeHint() const {
    // The height is the larger of 30 and the fonts' need. For example, a tallest font of 17 needs
    // 17 + 4 = 21, so the row stays 30 high.
    return {PromptListView::kWidth, std::max(kRowHeight, minimumSizeHint().height())};
}

QSize PromptRowButton::minimumSizeHint() const {
    const int textHeight =
        std::max({QFontMetrics(panel::calloutFont()).height(), QFontMetrics(panel::captionFont()).height(),
                  QFontMetrics(panel::caption2MonospacedFont()).height()});
    // The height is the tallest of the three fonts drawn in a row, plus padding. A minimum width
    // of 0 lets the row narrow; the title is elided to fit.
    return {0, textHeight + 2 * kRowMinimumVerticalPadding};
}

void PromptRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect content = rect().adjusted(kRowHorizontalPadding, 0, -kRowHorizontalPadding, 0);
    // x advances from left to right through the hint, the icon and the title, adding kRowSpacing
    // after each of the first two.
    int x = content.left();

    painter.setFont(panel::caption2MonospacedFont());
    painter.setPen(panel::tertiaryText());
    painter.drawText(QRect(x, 0, kHintWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, hint_);
    x += kHintWidth + kRowSpacing;

    const QFont iconFont = withColourEmoji(panel::captionFont());
    painter.setFont(iconFont);
    painter.setPen(panel::primaryText());
    // The icon's width is measured so that the title starts right after it; an empty icon adds
    // only the spacing.
    const int iconWidth = QFontMetrics(iconFont).horizontalAdvance(iconText_);
    painter.drawText(QRect(x, 0, iconWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, iconText_);
    x += iconWidth + kRowSpacing;

    painter.setFont(panel::calloutFont());
    // QRect::right() is left + width - 1, so the +1 makes the title box end exactly at the
    // content's right edge. The width is clamped at 0 when the hint and icon already reach past
    // it.
    const QRect titleBox(x, 0, std::max(0, content.right() - x + 1), height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(panel::calloutFont()).elidedText(text(), Qt::ElideRight, titleBox.width()));
}

SendButton::SendButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("👌"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(32, 32);
}

void SendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The round fill is drawn only while enabled, so a disabled button shows the bare emoji.
    if (isEnabled()) {
        QColor fill = panel::accentBlue();
        fill.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
    }
    painter.setFont(withColourEmoji(panel::captionFont()));
    painter.setPen(panel::primaryText());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PromptListView::PromptListView(assistant::PresetPromptModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The fixed width matches the width PromptRowButton::sizeHint asks for.
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 4);
    header->setSpacing(8);
    modelSwitcher_ = new ModelSwitcher(model_.settings(), this);
    modelSwitcher_->setObjectName(QStringLiteral("modelSwitcher"));
    // Stretches on both sides centre the switcher in the header.
    header->addStretch();
    header->addWidget(modelSwitcher_);
    header->addStretch();
    layout->addLayout(header);

    // The prompt block: the rows (scrolling inside the panel), a divider, the custom row.
    auto* block = new QVBoxLayout;
    block->setContentsMargins(0, 4, 0, 4);
    block->setSpacing(0);

    rowScrollArea_ = new QScrollArea(this);
    rowScrollArea_->setObjectName(QStringLiteral("rowScrollArea"));
    rowScrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowScrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A resizable widget makes the rows follow the viewport's width, and the horizontal bar stays
    // off.
    rowScrollArea_->setWidgetResizable(true);
    auto* rowsWidget = new QWidget;
    rowLayout_ = new QVBoxLayout(rowsWidget);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    rowScrollArea_->setWidget(rowsWidget);
    // Called after setWidget, because makeTransparent only changes the content if it is already
    // set.
    panel::makeTransparent(*rowScrollArea_);
    // A stretch of 1 gives the scroll area the block's spare height; the rows scroll when they
    // need more than that.
    block->addWidget(rowScrollArea_, 1);

    auto* dividerBox = new QVBoxLayout;
    dividerBox->setContentsMargins(0, 2, 0, 2);
    dividerBox->addWidget(new Divider(this));
    block->addLayout(dividerBox);

    auto* customRow = new QHBoxLayout;
    customRow->setContentsMargins(16, 8, 16, 10);
    customRow->setSpacing(8);
    instructionField_ = new QLineEdit(this);
    instructionField_->setObjectName(QStringLiteral("instructionField"));
    instructionField_->setFrame(false);
    instructionField_->setPlaceholderText(QString::fromUtf8(kPlaceholder));
    instructionField_->setFont(panel::calloutFont());
    instructionField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = instructionField_->palette();
    // A transparent base lets the capsule's fill show through the field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, panel::fieldText());
    fieldPalette.setColor(QPalette::PlaceholderText, panel::secondaryText());
    instructionField_->setPalette(fieldPalette);
    // The field starts with whatever input the model already holds.
    instructionField_->setText(model_.customInput());
    customRow->addWidget(new InstructionCapsule(instructionField_, this), 1);
    sendButton_ = new SendButton(this);
    sendButton_->setObjectName(QStringLiteral("sendButton"));
    customRow->addWidget(sendButton_);
    block->addLayout(customRow);

    layout->addLayout(block, 1);

    // Typing runs setCustomInput, whose change comes back through customInputChanged. That slot
    // finds the texts equal and leaves the field alone, so the loop ends there.
    connect(instructionField_, &QLineEdit::textChanged, &model_, &assistant::PresetPromptModel::setCustomInput);
    connect(instructionField_, &QLineEdit::returnPressed, &model_, &assistant::PresetPromptModel::sendCustomPrompt);
    connect(sendButton_, &QAbstractButton::clicked, &model_, &assistant::PresetPromptModel::sendCustomPrompt);
    connect(&model_, &assistant::PresetPromptModel::customInputChanged, this, &PromptListView::customInputChanged);
    connect(&model_.settings(), &assistant::SettingsManager::customPromptsChanged, this, &PromptListView::rebuildRows);
    // Run once so the send button's state matches the starting input, then build the rows.
    customInputChanged();
    rebuildRows();
}

void PromptListView::rebuildRows() {
    // Old rows are deleted once control returns to the event loop, not at once.
    for (PromptRowButton* row : rows_) row->deleteLater();
    rows_.clear();
    while (QLayoutItem* item = rowLayout_->takeAt(0)) delete item;

    const QList<assistant::CustomPrompt>& prompts = model_.settings().customPrompts();
    for (qsizetype i = 0; i < prompts.size(); ++i) {
        // Rows are numbered from 1, so the first prompt shows "1".
        auto* row = new PromptRowButton(static_cast<int>(i + 1), prompts.at(i), rowLayout_->parentWidget());
        // The click handler holds its own copy of the prompt rather than a reference into the
        // settings' list.
        const assistant::CustomPrompt prompt = prompts.at(i);
        connect(row, &QAbstractButton::clicked, &model_, [this, prompt] { model_.choosePrompt(prompt); });
        rowLayout_->addWidget(row);
        rows_.append(row);
    }
    // The trailing stretch keeps the rows at the top when they need less than the viewport's
    // height.
    rowLayout_->addStretch();
}

void PromptListView::customInputChanged() {
    // The comparison skips setText when the field already shows this input, which would otherwise
    // reset its cursor and emit textChanged again.
    if (instructionField_->text() != model_.customInput()) instructionField_->setText(model_.customInput());
    // Empty input disables the send button.
    sendButton_->setEnabled(!model_.customInput().isEmpty());
    // Repaints so that the round fill follows the enabled state.
    sendButton_->update();
}

}  // namespace ui
