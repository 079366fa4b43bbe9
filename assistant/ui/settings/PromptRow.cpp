/*
 * Builds a prompt row's widgets once from the row's own copy of the prompt and recolours them
 * whenever the selection state changes. After construction the copy is only handed out again
 * through the edit and delete signals. Colours are read from list_'s palette on each recolour, so
 * the referenced list has to outlive the row.
 */
#include "assistant/ui/settings/PromptRow.h"

#include "assistant/ui/widgets/ElidedLabel.h"
#include "assistant/ui/widgets/Symbol.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr int kButtonSymbolSide = 16;

// Icon-only, auto-raised tool buttons with 16 px icons. The icon itself is set later in
// updateColours, because its colour depends on whether the row is selected.
QToolButton* makeButton(const char* objectName) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(kButtonSymbolSide, kButtonSymbolSide));
    return button;
}

// Multiplies the existing alpha rather than replacing it. With opacity 0.8, an opaque colour ends
// at alpha 0.8 and a half-transparent one at 0.4.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

}  // namespace

PromptRow::PromptRow(const assistant::CustomPrompt& prompt, const QWidget& list, QWidget* parent)
    : QWidget(parent), prompt_(prompt), list_(list) {
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    // 8 px on the left and right, and 6 px (2 + 4) above and below.
    layout->setContentsMargins(8, 2 + 4, 8, 2 + 4);

    handle_ = new QLabel;
    handle_->setObjectName(QStringLiteral("dragHandle"));
    layout->addWidget(handle_);

    icon_ = new QLabel(prompt.icon);
    icon_->setTextFormat(Qt::PlainText);
    icon_->setFont(withColourEmoji(icon_->font()));
    // A fixed width, so titles start at the same place whatever the width of each row's icon
    // glyph.
    icon_->setFixedWidth(20);
    icon_->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel(prompt.title);
    title_->setObjectName(QStringLiteral("titleLabel"));
    title_->setFont(bodyFont());
    text_ = new ElidedLabel(prompt.systemPrompt);
    text_->setObjectName(QStringLiteral("promptLabel"));
    text_->setFont(captionFont());
    texts->addWidget(title_);
    texts->addWidget(text_);
    // The texts give way, never the buttons.
    layout->addLayout(texts, 1);

    editButton_ = makeButton("editButton");
    deleteButton_ = makeButton("deleteButton");
    layout->addWidget(editButton_);
    layout->addWidget(deleteButton_);

    // Both signals send data from the copy captured when the row was built, not from the settings
    // at the time of the click.
    connect(editButton_, &QToolButton::clicked, this, [this] { emit editRequested(prompt_); });
    connect(deleteButton_, &QToolButton::clicked, this, [this] { emit deleteRequested(prompt_.id); });
    updateColours();
}

void PromptRow::setSelected(bool selected) {
    // Returns early when the state is unchanged, so the pixmap and the icons are not rebuilt for
    // nothing.
    if (selected_ == selected) return;
    selected_ = selected;
    updateColours();
}

void PromptRow::updateColours() {
    // Over the selection, every part in the colour the palette gives selected text, the less
    // important ones fainter; elsewhere, the label colours.
    const QColor onSelection = list_.palette().color(QPalette::HighlightedText);
    QColor red = redColour();
    // Outside the selection the bin is red at alpha 0.6. Over the selection it takes the full
    // selected-text colour, like the title.
    red.setAlphaF(0.6f);
    const QColor title = selected_ ? onSelection : list_.palette().color(QPalette::Text);
    const QColor secondary = selected_ ? withOpacity(onSelection, 0.8) : secondaryColour();
    const QColor tertiary = selected_ ? withOpacity(onSelection, 0.6) : tertiaryColour();

    // The handle mark is as tall as the caption font's ascent. Passing devicePixelRatioF makes the
    // pixmap render at the screen's real pixel density.
    const int handleSide = QFontMetrics(captionFont()).ascent();
    handle_->setPixmap(symbolPixmap(Symbol::line3Horizontal, tertiary, handleSide, devicePixelRatioF()));
    setTextColour(icon_, secondary);
    setTextColour(title_, title);
    setTextColour(text_, secondary);
    editButton_->setIcon(symbolIcon(Symbol::pencil, secondary, kButtonSymbolSide));
    deleteButton_->setIcon(symbolIcon(Symbol::trash, selected_ ? onSelection : red, kButtonSymbolSide));
}

}  // namespace ui
