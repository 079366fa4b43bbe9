/*
 * Assembles the "通用" and "提示词" tabs over one SettingsManager and a ModelSelectionController built
 * from it and the fetcher, and routes the tabs' requests to the two sheets. Each sheet is created
 * on demand, connected, and opened with open(). It is torn down by the same setter that clears its
 * state, and the sheet's finished signal calls that setter with "off", so the state and the
 * pointer are always cleared together. Four controller and settings signals push the current model
 * state into an open library sheet. Hiding the view, but not minimising it, flushes the key,
 * cancels the fetch, closes both sheets and emits disappeared.
 */
#include "assistant/ui/settings/SettingsView.h"

#include "assistant/settings/PromptListEdits.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/settings/GeneralSettingsTab.h"
#include "assistant/ui/settings/ModelLibrarySheet.h"
#include "assistant/ui/settings/PromptEditorSheet.h"
#include "assistant/ui/settings/PromptsSettingsTab.h"
#include "assistant/ui/widgets/Symbol.h"

#include <QHideEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace ui {

SettingsView::SettingsView(assistant::SettingsManager& settings, assistant::ModelListFetcher fetcher, QWidget* parent)
    : QWidget(parent), settings_(settings), models_(settings, std::move(fetcher)) {
    setFixedSize(kWidth, kHeight);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabs"));
    generalTab_ = new GeneralSettingsTab(settings_, models_);
    generalTab_->setObjectName(QStringLiteral("generalTab"));
    promptsTab_ = new PromptsSettingsTab(settings_);
    promptsTab_->setObjectName(QStringLiteral("promptsTab"));
    // Tab symbols are tinted once, with the palette's window-text colour at construction.
    const QColor tabText = tabs_->palette().color(QPalette::WindowText);
    tabs_->addTab(generalTab_, symbolIcon(Symbol::gear, tabText), QString::fromUtf8("通用"));
    tabs_->addTab(promptsTab_, symbolIcon(Symbol::textBubble, tabText), QString::fromUtf8("提示词"));
    tabs_->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    connect(generalTab_, &GeneralSettingsTab::addModelRequested, this, &SettingsView::openModelLibrary);
    connect(promptsTab_, &PromptsSettingsTab::editRequested, this,
            [this](const assistant::CustomPrompt& prompt) { setEditingPrompt(prompt); });
    connect(promptsTab_, &PromptsSettingsTab::addRequested, this,
            [this] { setEditingPrompt(assistant::PromptListEdits::newPrompt()); });

    // An open library follows the fetch, its error and the favourites.
    connect(&models_, &assistant::ModelSelectionController::availableModelsChanged, this,
            &SettingsView::updateModelLibrarySheet);
    connect(&models_, &assistant::ModelSelectionController::isFetchingModelsChanged, this,
            &SettingsView::updateModelLibrarySheet);
    connect(&models_, &assistant::ModelSelectionController::fetchErrorChanged, this,
            &SettingsView::updateModelLibrarySheet);
    connect(&settings_, &assistant::SettingsManager::favoriteModelsChanged, this,
            &SettingsView::updateModelLibrarySheet);
}

SettingsView::~SettingsView() {
    // The sheets are children; make sure their endings do not call back into a half-destroyed view.
    if (modelLibrarySheet_) modelLibrarySheet_->disconnect(this);
    if (promptEditorSheet_) promptEditorSheet_->disconnect(this);
}

void SettingsView::setAccountSection(QWidget* section) { generalTab_->setAccountSection(section); }

void SettingsView::setEditingPrompt(const std::optional<assistant::CustomPrompt>& prompt) {
    // The new state is stored first. The old sheet is disconnected before it closes, so its
    // finished signal cannot call setEditingPrompt(std::nullopt) and wipe the prompt just set.
    editingPrompt_ = prompt;
    if (PromptEditorSheet* previous = std::exchange(promptEditorSheet_, nullptr)) {
        previous->disconnect(this);
        previous->close();
        // deleteLater rather than delete, because this can run inside the old sheet's own finished
        // signal.
        previous->deleteLater();
    }
    if (!editingPrompt_) return;

    auto* sheet = new PromptEditorSheet(*editingPrompt_, this);
    promptEditorSheet_ = sheet;
    connect(sheet, &PromptEditorSheet::saveRequested, this, &SettingsView::savePrompt);
    // Saving, cancelling and any other way of closing the sheet end the editing.
    connect(sheet, &QDialog::finished, this, [this] { setEditingPrompt(std::nullopt); });
    sheet->open();
}

void SettingsView::savePrompt(const assistant::CustomPrompt& prompt) {
    // Passes the current stored list and the edited copy to PromptListEdits::saving. The prompts
    // tab then rebuilds through customPromptsChanged.
    settings_.setCustomPrompts(assistant::PromptListEdits::saving(settings_.customPrompts(), prompt));
}

void SettingsView::setModelLibraryPresented(bool presented) {
    // Presenting twice does not make a second sheet. openModelLibrary still starts a fresh fetch
    // on the sheet already open.
    if (isModelLibraryPresented_ == presented) return;
    isModelLibraryPresented_ = presented;
    if (!presented) {
        if (ModelLibrarySheet* sheet = std::exchange(modelLibrarySheet_, nullptr)) {
            // Disconnected before closing, so nothing the closing sheet emits reaches this view
            // again.
            sheet->disconnect(this);
            sheet->close();
            sheet->deleteLater();
        }
        return;
    }

    auto* sheet = new ModelLibrarySheet(this);
    modelLibrarySheet_ = sheet;
    connect(sheet, &ModelLibrarySheet::refreshRequested, &models_, &assistant::ModelSelectionController::fetchModels);
    connect(sheet, &ModelLibrarySheet::addRequested, &models_, &assistant::ModelSelectionController::addModel);
    // "关闭" and any other way of closing the sheet end its presentation.
    connect(sheet, &QDialog::finished, this, [this] { setModelLibraryPresented(false); });
    // Filled before open(), so the sheet shows the current list, favourites, busy state and error
    // from its first paint.
    updateModelLibrarySheet();
    sheet->open();
}

void SettingsView::openModelLibrary() {
    setModelLibraryPresented(true);
    // The fetch starts after the sheet exists, so the controller's signals about it reach the
    // sheet through updateModelLibrarySheet.
    models_.fetchModels();
}

void SettingsView::updateModelLibrarySheet() {
    // Without an open sheet, the four signals that call this do nothing.
    if (!modelLibrarySheet_) return;
    modelLibrarySheet_->setModels(models_.availableModels());
    modelLibrarySheet_->setFavoriteModels(settings_.favoriteModels());
    modelLibrarySheet_->setLoading(models_.isFetchingModels());
    modelLibrarySheet_->setErrorMessage(models_.fetchError());
    modelLibrarySheet_->setOverlongModelCount(models_.overlongModelCount());
}

void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;  // minimised, not closed
    settings_.flushApiKey();           // a key typed just now is not left waiting for the pause
    // Cancelled so that no fetch keeps running once the window is gone.
    models_.cancelFetch();
    // Sheets go with their window.
    setEditingPrompt(std::nullopt);
    setModelLibraryPresented(false);
    // Emitted only after both sheets are closed and the fetch is cancelled.
    emit disappeared();
}

}  // namespace ui
