#include "assistant/ui/settings/PromptsSettingsTab.h"

#include "assistant/settings/PromptListEdits.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/widgets/ElidedLabel.h"
#include "assistant/ui/widgets/ListScrollAnchor.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "assistant/ui/widgets/Symbol.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

QToolButton* makeRowButton(const char* objectName, Symbol symbol, const QColor& colour) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, colour));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

}  // namespace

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
    addButton_ = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QString::fromUtf8("添加提示词"));
    addButton_->setObjectName(QStringLiteral("addButton"));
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

    connect(&settings_, &assistant::SettingsManager::customPromptsChanged, this, &PromptsSettingsTab::rebuild);
    rebuild();
}

void PromptsSettingsTab::rebuild() {
    ListScrollAnchor anchor(*promptList_);
    promptList_->clear();
    for (const assistant::CustomPrompt& prompt : settings_.customPrompts()) {
        auto* item = new QListWidgetItem(promptList_);
        item->setData(Qt::UserRole, prompt.id);
        QWidget* row = makeRow(prompt);
        item->setSizeHint(row->sizeHint());
        promptList_->setItemWidget(item, row);
    }
    anchor.restore();
}

QWidget* PromptsSettingsTab::makeRow(const assistant::CustomPrompt& prompt) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(10);
    layout->setContentsMargins(8, 2 + 4, 8, 2 + 4);

    auto* handle = new QLabel(QString::fromUtf8("≡"));
    handle->setFont(captionFont());
    setTextColour(handle, tertiaryColour());
    layout->addWidget(handle);

    auto* icon = new QLabel(prompt.icon);
    icon->setTextFormat(Qt::PlainText);
    icon->setFont(withColourEmoji(icon->font()));
    icon->setFixedWidth(20);
    icon->setAlignment(Qt::AlignCenter);
    setTextColour(icon, secondaryColour());
    layout->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(prompt.title);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(bodyFont());
    auto* text = new ElidedLabel(prompt.systemPrompt);
    text->setObjectName(QStringLiteral("promptLabel"));
    text->setFont(captionFont());
    setTextColour(text, secondaryColour());
    texts->addWidget(title);
    texts->addWidget(text);
    layout->addLayout(texts, 1);

    auto* edit = makeRowButton("editButton", Symbol::pencil, secondaryColour());
    QColor red = redColour();
    red.setAlphaF(0.6f);
    auto* remove = makeRowButton("deleteButton", Symbol::trash, red);
    layout->addWidget(edit);
    layout->addWidget(remove);

    connect(edit, &QToolButton::clicked, this, [this, prompt] { emit editRequested(prompt); });
    const QUuid id = prompt.id;
    connect(remove, &QToolButton::clicked, this, [this, id] {
        settings_.setCustomPrompts(assistant::PromptListEdits::removing(settings_.customPrompts(), id));
    });
    return row;
}

}  // namespace ui
