/*
 * Builds the general settings tab inside a frameless scroll area and keeps it in step with
 * SettingsManager and ModelSelectionController. User edits go out from the two line edits straight
 * into the settings. Outside changes come back through signals to the update methods, and the
 * constructor also runs each of them once to fill the widgets. The make*Section methods must run
 * before the connects, because they create the widgets those connects use. The favourite rows are
 * rebuilt from scratch whenever the favourites or the current model change, because the current
 * model's row carries a star.
 */
#include "assistant/ui/settings/GeneralSettingsTab.h"

#include "assistant/settings/ModelDisplayName.h"
#include "assistant/settings/ModelSelectionController.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/widgets/ElidedLabel.h"
#include "assistant/ui/widgets/ListScrollAnchor.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "assistant/ui/widgets/Symbol.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// The star of the current model and the remove button's symbol.
constexpr int kFavoriteSymbolSide = 14;

}  // namespace

GeneralSettingsTab::GeneralSettingsTab(assistant::SettingsManager& settings,
                                       assistant::ModelSelectionController& models, QWidget* parent)
    : QWidget(parent), settings_(settings), models_(models) {
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    // Added first so that problems show above every section.
    problemsLabel_ = messageText(QString(), captionFont(), redColour());
    problemsLabel_->setObjectName(QStringLiteral("problemsLabel"));
    sections->addWidget(problemsLabel_);
    sections->addWidget(makeApiSection());
    sections->addWidget(makeModelSection());
    sections->addWidget(makeHotkeySection());
    // Keeps the sections at the top when the scroll area is taller than they are.
    sections->addStretch();

    auto* scroll = new QScrollArea;
    // With the widget resizable and the horizontal bar off, the content takes the viewport's
    // width, so long text elides or wraps instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Each edit of a field is stored at once and makes the fetched model list stale.
    connect(apiKeyField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for the user's own typing, not for setText in updateFields, so
        // refreshing a field from the settings neither stores it again nor invalidates the model
        // library.
        settings_.setApiKey(text);
        models_.invalidateModelLibrary();
    });
    connect(baseURLField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        settings_.setApiBaseURL(text);
        models_.invalidateModelLibrary();
    });

    // Besides refreshing the field, this re-reads canFetchModels() for the add button's enabled
    // state.
    connect(&settings_, &assistant::SettingsManager::apiKeyChanged, this, [this] {
        updateFields();
        updateFetchState();
    });
    connect(&settings_, &assistant::SettingsManager::apiBaseURLChanged, this, [this] {
        updateFields();
        updateFetchState();
    });
    // The star in the favourites marks the current model, so the rows are rebuilt along with the
    // label.
    connect(&settings_, &assistant::SettingsManager::modelNameChanged, this, [this] {
        updateCurrentModel();
        rebuildFavorites();
    });
    connect(&settings_, &assistant::SettingsManager::favoriteModelsChanged, this,
            &GeneralSettingsTab::rebuildFavorites);
    connect(&models_, &assistant::ModelSelectionController::fetchErrorChanged, this,
            &GeneralSettingsTab::updateFetchState);
    connect(&models_, &assistant::ModelSelectionController::isFetchingModelsChanged, this,
            &GeneralSettingsTab::updateFetchState);

    connect(&settings_, &assistant::SettingsManager::problemsChanged, this, &GeneralSettingsTab::updateProblems);

    // The signals report only later changes, so every part is filled once here.
    updateFields();
    updateCurrentModel();
    rebuildFavorites();
    updateFetchState();
    updateProblems();
}

// problems_ keeps the messages across calls. Example: shown {A, B}, current {B, C}, unshown {C}: A
// is dropped and C is appended, giving {B, C}.
void GeneralSettingsTab::updateProblems() {
    // Those resolved go; those no window has shown yet come.
    const QStringList current = settings_.problemMessages();
    problems_.removeIf([&](const QString& message) { return !current.contains(message); });
    problems_ += settings_.takeUnshownProblemMessages();
    problemsLabel_->setText(problems_.join(QLatin1Char('\n')));
    // Hidden when empty, so the label takes no room in the layout.
    problemsLabel_->setVisible(!problems_.isEmpty());
}

QGroupBox* GeneralSettingsTab::makeApiSection() {
    auto* section = new QGroupBox(QString::fromUtf8("API 配置"));
    apiForm_ = new QFormLayout(section);
    apiKeyField_ = new QLineEdit;
    apiKeyField_->setObjectName(QStringLiteral("apiKeyField"));
    // Password echo keeps the key off the screen while it is typed.
    apiKeyField_->setEchoMode(QLineEdit::Password);
    baseURLField_ = new QLineEdit;
    baseURLField_->setObjectName(QStringLiteral("baseURLField"));
    apiForm_->addRow(QString::fromUtf8("API 密钥"), apiKeyField_);
    apiForm_->addRow(QString::fromUtf8("API 基础地址"), baseURLField_);
    return section;
}

QGroupBox* GeneralSettingsTab::makeModelSection() {
    auto* section = new QGroupBox(QString::fromUtf8("模型"));
    auto* layout = new QVBoxLayout(section);

    auto* currentRow = new QHBoxLayout;
    currentModelLabel_ = new ElidedLabel;
    currentModelLabel_->setObjectName(QStringLiteral("currentModelLabel"));
    setTextColour(currentModelLabel_, secondaryColour());
    // Trailing alignment after the stretch keeps the model name against the right edge when it is
    // shorter than the label.
    currentModelLabel_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    currentRow->addWidget(new QLabel(QString::fromUtf8("当前模型")));
    currentRow->addStretch();
    currentRow->addWidget(currentModelLabel_);
    layout->addLayout(currentRow);

    favoriteList_ = new ReorderableListWidget;
    favoriteList_->setObjectName(QStringLiteral("favoriteList"));
    favoriteList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    favoriteList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list widget only asks for a move. The rows change when the settings report new
    // favourites and rebuildFavorites redraws them from settings_.favoriteModels().
    connect(favoriteList_, &ReorderableListWidget::moveRequested, &models_,
            &assistant::ModelSelectionController::moveFavorites);
    // A click anywhere in a row but on its button chooses the model.
    connect(favoriteList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { models_.selectModel(item->data(Qt::UserRole).toString()); });
    layout->addWidget(favoriteList_);

    noFavoritesLabel_ = new QLabel(QString::fromUtf8("还没有添加模型。"));
    noFavoritesLabel_->setObjectName(QStringLiteral("noFavoritesLabel"));
    noFavoritesLabel_->setFont(captionFont());
    setTextColour(noFavoritesLabel_, secondaryColour());
    layout->addWidget(noFavoritesLabel_);

    fetchErrorLabel_ = messageText(QString(), captionFont(), redColour());
    fetchErrorLabel_->setObjectName(QStringLiteral("fetchErrorLabel"));
    fetchErrorLabel_->setSelectable(false);
    layout->addWidget(fetchErrorLabel_);

    auto* addRow = new QHBoxLayout;
    addModelButton_ = new QPushButton(QString::fromUtf8("添加模型"));
    addModelButton_->setObjectName(QStringLiteral("addModelButton"));
    addModelButton_->setIcon(symbolIcon(Symbol::plus, addModelButton_->palette().color(QPalette::ButtonText)));
    // The tab does not open the library itself; it passes the click on to its owner.
    connect(addModelButton_, &QPushButton::clicked, this, &GeneralSettingsTab::addModelRequested);
    busyIndicator_ = new QProgressBar;
    busyIndicator_->setObjectName(QStringLiteral("busyIndicator"));
    // A 0–0 range turns QProgressBar into an indeterminate busy bar.
    busyIndicator_->setRange(0, 0);
    busyIndicator_->setTextVisible(false);
    busyIndicator_->setFixedSize(60, 12);
    addRow->addWidget(addModelButton_);
    addRow->addWidget(busyIndicator_);
    addRow->addStretch();
    layout->addLayout(addRow);
    return section;
}

QGroupBox* GeneralSettingsTab::makeHotkeySection() {
    auto* section = new QGroupBox(QString::fromUtf8("快捷键"));
    auto* row = new QHBoxLayout(section);
    hotkeyKeyCap_ = new QLabel(QString::fromUtf8(kHotkeyKeyCapText));
    hotkeyKeyCap_->setObjectName(QStringLiteral("hotkeyKeyCap"));
    hotkeyKeyCap_->setAlignment(Qt::AlignCenter);
    hotkeyKeyCap_->setMinimumWidth(100);
    QColor background = secondaryColour();
    // Secondary colour at a tenth of its alpha, for example 1.0 becomes 0.1. HexArgb keeps that
    // alpha in the style sheet's colour.
    background.setAlphaF(background.alphaF() * 0.1f);
    hotkeyKeyCap_->setStyleSheet(QStringLiteral("QLabel { padding: 4px 8px; border-radius: 6px; background: %1; }")
                                     .arg(background.name(QColor::HexArgb)));
    row->addWidget(new QLabel(QString::fromUtf8("全局快捷键：")));
    row->addStretch();
    row->addWidget(hotkeyKeyCap_);
    return section;
}

// The previous section is removed first, so only one account row is ever in the form.
void GeneralSettingsTab::setAccountSection(QWidget* section) {
    if (accountSection_) {
        apiForm_->removeRow(accountSection_);
    }
    accountSection_ = section;
    // addRow with a single widget lets it span both columns of the form.
    if (section) apiForm_->addRow(section);
}

int GeneralSettingsTab::favoriteListHeight(int count) {
    // Example: 3 favourites give 28×3+8 = 92. 7 give 204, which is capped at 180, and the list
    // scrolls. 0 gives 8, but the list is then hidden.
    return std::min(kFavoriteRowHeight * count + 8, kFavoriteListMaxHeight);
}

void GeneralSettingsTab::updateFields() {
    // Only outside changes reach the fields; the user's own edits are already there.
    if (apiKeyField_->text() != settings_.apiKey()) apiKeyField_->setText(settings_.apiKey());
    // Setting only when the text differs avoids setText moving the cursor in a field that already
    // holds the value.
    if (baseURLField_->text() != settings_.apiBaseURL()) baseURLField_->setText(settings_.apiBaseURL());
}

void GeneralSettingsTab::updateCurrentModel() {
    const QString& model = settings_.modelName();
    // An empty model name shows a fixed placeholder text instead of a blank label.
    currentModelLabel_->setFullText(model.isEmpty() ? QString::fromUtf8("未选择") : assistant::modelDisplayText(model));
}

void GeneralSettingsTab::rebuildFavorites() {
    const QStringList& favorites = settings_.favoriteModels();
    // The anchor records the scroll position before clear() and is restored after the new rows and
    // height are set, because the height change alters the scroll range; without it each rebuild
    // would jump to the top.
    ListScrollAnchor anchor(*favoriteList_);
    favoriteList_->clear();
    for (const QString& model : favorites) {
        // Giving the list as parent appends the item to it.
        auto* item = new QListWidgetItem(favoriteList_);
        item->setData(Qt::UserRole, model);
        QWidget* row = makeFavoriteRow(model);
        // As wide as the list: a long name is cut, the remove button stays in view.
        item->setSizeHint(QSize(0, std::max(kFavoriteRowHeight, row->sizeHint().height())));
        // The list owns the row widget; the next clear() deletes it.
        favoriteList_->setItemWidget(item, row);
    }
    favoriteList_->setFixedHeight(favoriteListHeight(static_cast<int>(favorites.size())));
    anchor.restore();
    favoriteList_->setVisible(!favorites.isEmpty());
    noFavoritesLabel_->setVisible(favorites.isEmpty());
}

QWidget* GeneralSettingsTab::makeFavoriteRow(const QString& modelId) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(10);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(new ElidedLabel(assistant::modelDisplayText(modelId)));
    layout->addStretch();
    // Only the current model's row gets the star.
    if (modelId == settings_.modelName()) {
        auto* star = new QLabel;
        star->setObjectName(QStringLiteral("currentModelMark"));
        star->setPixmap(
            symbolPixmap(Symbol::starFill, yellowColour(), kFavoriteSymbolSide, favoriteList_->devicePixelRatioF()));
        layout->addWidget(star);
    }
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setAutoRaise(true);
    remove->setIcon(symbolIcon(Symbol::minusCircle, secondaryColour(), kFavoriteSymbolSide));
    remove->setIconSize(QSize(kFavoriteSymbolSide, kFavoriteSymbolSide));
    remove->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // modelId is captured by value, so the id stays valid after the next rebuildFavorites deletes
    // this row.
    connect(remove, &QToolButton::clicked, this, [this, modelId] { models_.removeFavorite(modelId); });
    layout->addWidget(remove);
    return row;
}

void GeneralSettingsTab::updateFetchState() {
    const std::optional<QString>& error = models_.fetchError();
    // With no error the label is emptied as well as hidden, so no stale text remains.
    fetchErrorLabel_->setText(error.value_or(QString()));
    fetchErrorLabel_->setVisible(error.has_value());
    busyIndicator_->setVisible(models_.isFetchingModels());
    addModelButton_->setEnabled(models_.canFetchModels());
}

}  // namespace ui
