/*
 * Shows the current model as a chip and, from the favourites the settings hold, builds a menu that
 * switches the model. ModelChip only measures and paints its text. ModelSwitcher owns one chip and
 * runs refresh whenever the settings report a new model name or new favourites; refresh sets the
 * chip's text and whether it takes clicks. A click pops up a menu that menu() builds fresh below
 * the chip. Choosing an item writes the model name back to the settings, and the settings' change
 * signal then comes back through refresh.
 */
#include "assistant/ui/panel/ModelSwitcher.h"

#include "assistant/panel/PromptDispatch.h"
#include "assistant/settings/ModelDisplayName.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/PanelStyle.h"
#include "assistant/ui/widgets/Symbol.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace ui {

namespace {

// The text's inset from the chip's left and right edges. sizeHint adds it twice, and shownText and
// paintEvent take it off both sides.
constexpr int kChipHorizontalPadding = 12;
constexpr int kChipVerticalPadding = 4;
// paintEvent caps this at half the chip's width and height, so a chip lower than 40 gets fully
// round ends.
constexpr double kChipCornerRadius = 20;

// The mark in the menu's own text colours, in the normal and the highlighted row.
QIcon checkmarkIcon(const QPalette& palette) {
    QIcon icon;
    // Paints the checkmark into a transparent 32 by 32 pixmap, inset by 4 on every side, and files
    // it under one icon mode; the icon picks the pixmap by mode when it is drawn.
    const auto add = [&icon](const QColor& colour, QIcon::Mode mode) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintSymbol(painter, Symbol::checkmark, QRectF(4, 4, 24, 24), colour);
        // The painter is ended before the pixmap goes to the icon, so the drawing is finished when
        // it is added.
        painter.end();
        icon.addPixmap(pixmap, mode);
    };
    add(palette.color(QPalette::Active, QPalette::Text), QIcon::Normal);
    // Active and Selected both get the highlighted-text colour, so the mark stays readable on the
    // highlight of a hovered or selected row.
    add(palette.color(QPalette::Active, QPalette::HighlightedText), QIcon::Active);
    add(palette.color(QPalette::Active, QPalette::HighlightedText), QIcon::Selected);
    return icon;
}

}  // namespace

ModelChip::ModelChip(QWidget* parent) : QAbstractButton(parent) {
    setFont(panel::caption2Font());
    setFocusPolicy(Qt::NoFocus);
    // With a fixed policy the layout gives the chip exactly its size hint, so the chip never
    // stretches beyond its text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ModelChip::setModelId(const QString& modelId) {
    setText(assistant::modelDisplayText(modelId));
    // The name is drawn as it is: an "&" in it is no mnemonic and no shortcut.
    setShortcut(QKeySequence());
    // Tells the layout that the size hint changed with the new text, then repaints.
    updateGeometry();
    update();
}

QSize ModelChip::sizeHint() const {
    // The text's exact width rounded up: a width rounded to the nearest pixel may be a fraction
    // short of the text, which would then be elided.
    const QFontMetricsF metrics(font());
    // For example, a text 93.4 wide gives 94 + 24 = 118. A text 200 wide would give 224, which is
    // capped at kMaximumWidth (140), and shownText then elides it.
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kChipHorizontalPadding;
    return {std::min(width, kMaximumWidth), static_cast<int>(std::ceil(metrics.height())) + 2 * kChipVerticalPadding};
}

QString ModelChip::shownText() const {
    const QFontMetricsF metrics(font());
    // The width left for text; at the 140 cap this is 116.
    const qreal room = width() - 2 * kChipHorizontalPadding;
    // The exact advance is compared first, so a text that fits is never passed through elidedText.
    return metrics.horizontalAdvance(text()) <= room ? text() : metrics.elidedText(text(), Qt::ElideRight, room);
}

void ModelChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgba(255, 255, 255, 0.06));
    // For example, a chip 21 high gets a radius of 10.5, which rounds the ends into half circles.
    const double radius = std::min({kChipCornerRadius, width() / 2.0, height() / 2.0});
    painter.drawRoundedRect(QRectF(rect()), radius, radius);

    // This is the same inset shownText measured against, so the elided text fits the box.
    const QRect textBox = rect().adjusted(kChipHorizontalPadding, 0, -kChipHorizontalPadding, 0);
    painter.setPen(panel::mutedLabel());
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignCenter, shownText());
}

ModelSwitcher::ModelSwitcher(assistant::SettingsManager& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), chip_(new ModelChip(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chip_->setObjectName(QStringLiteral("modelChip"));
    layout->addWidget(chip_);

    // The menu is rebuilt on each click from the favourites as they are now. It pops up at the
    // chip's bottom-left corner, mapped to screen coordinates.
    connect(chip_, &QAbstractButton::clicked, this, [this] {
        if (!hasMenu()) return;
        menu()->popup(chip_->mapToGlobal(QPoint(0, chip_->height())));
    });
    // Both signals lead to refresh, so the chip's text and clickability follow the settings.
    connect(&settings_, &assistant::SettingsManager::modelNameChanged, this, &ModelSwitcher::refresh);
    connect(&settings_, &assistant::SettingsManager::favoriteModelsChanged, this, &ModelSwitcher::refresh);
    refresh();
}

bool ModelSwitcher::hasMenu() const {
    // True when favoriteModelEntries yields at least one entry for the stored favourites; menu()
    // builds its items from the same call.
    return !assistant::PromptDispatch::favoriteModelEntries(settings_.favoriteModels()).isEmpty();
}

QMenu* ModelSwitcher::menu() {
    // menu_ is a QPointer, so it reads null once the old menu is gone. If the old menu still
    // exists, it is deleted after the current event is handled rather than at once.
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("modelMenu"));
    // The menu is a window of its own, so it is given the dark menu palette directly.
    menu_->setPalette(panel::menuPalette());
    for (const QString& entry : assistant::PromptDispatch::favoriteModelEntries(settings_.favoriteModels())) {
        // "&&" is a menu's "&": the name has no mnemonic.
        QAction* item = menu_->addAction(assistant::modelDisplayText(entry).replace(u'&', QStringLiteral("&&")));
        item->setData(entry);
        // Only the entry equal to the current model name is checked. The mark is drawn in this
        // menu's palette colours.
        if (entry == settings_.modelName()) item->setIcon(checkmarkIcon(menu_->palette()));
        // Each item captures its own entry by value.
        connect(item, &QAction::triggered, this, [this, entry] { settings_.setModelName(entry); });
    }
    return menu_;
}

void ModelSwitcher::refresh() {
    chip_->setModelId(settings_.modelName());
    const bool interactive = hasMenu();
    // With no menu, clicks pass through the chip and the cursor stays an arrow, so the chip does
    // not look clickable.
    chip_->setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    chip_->setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

}  // namespace ui
