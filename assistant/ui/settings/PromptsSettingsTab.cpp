/*
 * Shows the stored prompts as a list of PromptRow widgets and turns each user action into a whole
 * new list passed to settings_.setCustomPrompts. Moves and deletes go through PromptListEdits;
 * restoring uses CustomPrompt::defaults(). The tab never edits its rows in place.
 * customPromptsChanged triggers rebuild, which discards every row, makes new ones from the
 * settings, and keeps the scroll position. Edit and add are only forwarded as signals.
 */
#include "assistant/ui/settings/PromptsSettingsTab.h"

#include "assistant/settings/PromptListEdits.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/settings/PromptRow.h"
#include "assistant/ui/widgets/ListScrollAnchor.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "assistant/ui/widgets/Symbol.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

PromptsSettingsTab::PromptsSettingsTab(assistant::SettingsManager& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    promptList_ = new ReorderableListWidget;
    promptList_->setObjectName(QStringLiteral("promptList"));
    promptList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    promptList_->setFrameShape(QFrame::NoFrame);
    promptList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The offsets and destination go unchanged to PromptListEdits::moving. The rows on screen
    // change only through the rebuild that the settings change triggers.
    connect(promptList_, &ReorderableListWidget::moveRequested, this,
            [this](const QList<int>& offsets, int destination) {
                settings_.setCustomPrompts(
                    assistant::PromptListEdits::moving(settings_.customPrompts(), offsets, destination));
            });
    layout->addWidget(promptList_, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    addButton_ = new QPushButton(QString::fromUtf8("添加提示词"));
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setIcon(symbolIcon(Symbol::plus, addButton_->palette().color(QPalette::ButtonText)));
    addButton_->setAutoDefault(false);
    connect(addButton_, &QPushButton::clicked, this, &PromptsSettingsTab::addRequested);
    restoreDefaultsButton_ = new QPushButton(QString::fromUtf8("恢复默认"));
    restoreDefaultsButton_->setObjectName(QStringLiteral("restoreDefaultsButton"));
    restoreDefaultsButton_->setFlat(true);
    restoreDefaultsButton_->setAutoDefault(false);
    setTextColour(restoreDefaultsButton_, secondaryColour());
    connect(restoreDefaultsButton_, &QPushButton::clicked, this,
            [this] { settings_.setCustomPrompts(assistant::CustomPrompt::defaults()); });
    bar->addWidget(addButton_);
    bar->addStretch();
    bar->addWidget(restoreDefaultsButton_);
    layout->addLayout(bar);

    // Rows draw their own selected colours, so each selection change has to be pushed to every
    // row.
    connect(promptList_, &QListWidget::itemSelectionChanged, this, &PromptsSettingsTab::updateSelectedRows);
    connect(&settings_, &assistant::SettingsManager::customPromptsChanged, this, &PromptsSettingsTab::rebuild);
    rebuild();
}

void PromptsSettingsTab::rebuild() {
    // The anchor is taken before clear(), while the old rows still give the scroll position it
    // restores after the new rows are in.
    ListScrollAnchor anchor(*promptList_);
    promptList_->clear();
    for (const assistant::CustomPrompt& prompt : settings_.customPrompts()) {
        auto* item = new QListWidgetItem(promptList_);
        // Each item carries its prompt's id under Qt::UserRole.
        item->setData(Qt::UserRole, prompt.id);
        // The list is passed for its palette. setItemWidget then places the row inside the list.
        auto* row = new PromptRow(prompt, *promptList_);
        connect(row, &PromptRow::editRequested, this, &PromptsSettingsTab::editRequested);
        connect(row, &PromptRow::deleteRequested, this, [this](const QUuid& id) {
            // Reads the settings at click time rather than the row's copy, so the removal applies
            // to the latest stored list.
            settings_.setCustomPrompts(assistant::PromptListEdits::removing(settings_.customPrompts(), id));
        });
        // As wide as the list, whatever the texts: they are cut to fit, the buttons stay in view.
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        promptList_->setItemWidget(item, row);
    }
    // New rows start unselected, which matches the list clear() just emptied, so no
    // updateSelectedRows is needed here.
    anchor.restore();
}

void PromptsSettingsTab::updateSelectedRows() {
    for (int row = 0; row < promptList_->count(); ++row) {
        QListWidgetItem* item = promptList_->item(row);
        // qobject_cast skips any item whose widget is not a PromptRow.
        if (auto* widget = qobject_cast<PromptRow*>(promptList_->itemWidget(item)))
            widget->setSelected(item->isSelected());
    }
}

}  // namespace ui
