#include "assistant/panel/PresetPromptModel.h"

#include "assistant/chat/AIService.h"
#include "assistant/panel/ChatRequestSender.h"
#include "assistant/panel/PromptDispatch.h"
#include "assistant/settings/SettingsManager.h"

namespace assistant {

PresetPromptModel::PresetPromptModel(QString selectedText, AIService& aiService, SettingsManager& settings,
                                     PhaseHandler onPhaseChange, QObject* parent)
    : QObject(parent),
      selectedText_(std::move(selectedText)),
      aiService_(aiService),
      settings_(settings),
      onPhaseChange_(std::move(onPhaseChange)),
      markdownRenderStore_(kRenderThrottleInterval) {
    connect(&aiService_, &AIService::responseTextChanged, this, &PresetPromptModel::responseTextChanged);
    connect(&aiService_, &AIService::isLoadingChanged, this, &PresetPromptModel::isLoadingChanged);
}

void PresetPromptModel::setCustomInput(const QString& text) {
    if (customInput_ == text) return;
    customInput_ = text;
    emit customInputChanged();
}

void PresetPromptModel::setReasoningExpanded(bool expanded) {
    if (reasoningExpanded_ == expanded) return;
    reasoningExpanded_ = expanded;
    emit reasoningExpandedChanged();
}

void PresetPromptModel::responseScrolled(double distanceFromBottom) {
    if (isUserScrollingResponse_) scrollCoordinator_.userDidScroll(distanceFromBottom);
}

void PresetPromptModel::resetResponseView() {
    markdownRenderStore_.reset();
    scrollCoordinator_.setState(AutoScrollState::followingBottom);
    isUserScrollingResponse_ = false;
}

void PresetPromptModel::choosePrompt(const CustomPrompt& prompt) {
    resetResponseView();
    activePrompt_ = prompt;
    emit faceChanged();
    if (onPhaseChange_) onPhaseChange_(PanelPhase::response);
    sendChatRequest(aiService_, settings_, PromptDispatch::requestForPrompt(prompt, selectedText_));
    startResponse();
}

void PresetPromptModel::sendCustomPrompt() {
    if (customInput_.isEmpty()) return;
    resetResponseView();
    isCustomMode_ = true;
    emit faceChanged();
    if (onPhaseChange_) onPhaseChange_(PanelPhase::response);
    sendChatRequest(aiService_, settings_, PromptDispatch::requestForInstruction(customInput_, selectedText_));
    startResponse();
}

void PresetPromptModel::back() {
    // The face is leaving: what the cancellation changes in the client drives nothing.
    responseOnScreen_ = false;
    aiService_.cancel();
    resetResponseView();
    activePrompt_.reset();
    isCustomMode_ = false;
    emit faceChanged();
    if (onPhaseChange_) onPhaseChange_(PanelPhase::promptList);
}

bool PresetPromptModel::handleDigitKey(const QString& characters) {
    if (isShowingResponse() || !customInput_.isEmpty()) return false;
    const QList<CustomPrompt>& prompts = settings_.customPrompts();
    const std::optional<qsizetype> number = PromptDispatch::promptNumberForKey(characters, prompts.size());
    if (!number) return false;
    choosePrompt(prompts.at(*number - 1));
    return true;
}

// The answer face comes on screen once the request has started, with the client's texts as the
// start left them; only a text already there (when the start was refused) is rendered at once.
void PresetPromptModel::startResponse() {
    responseOnScreen_ = true;
    const QString& text = aiService_.responseText();
    lastResponseSize_ = text.size();
    lastIsLoading_ = aiService_.isLoading();
    if (!text.isEmpty()) markdownRenderStore_.update(text);
}

// The client's text only grows at its end or is cleared, and tells of every change: a longer text
// hands the store just its new end, so a fragment costs its own length, never the whole answer's.
void PresetPromptModel::responseTextChanged() {
    if (!responseOnScreen_) return;
    const QString& text = aiService_.responseText();
    if (text.size() > lastResponseSize_) {
        markdownRenderStore_.append(QStringView(text).sliced(lastResponseSize_));
    } else if (text.size() < lastResponseSize_) {
        markdownRenderStore_.update(text);
    }
    lastResponseSize_ = text.size();
}

void PresetPromptModel::isLoadingChanged() {
    if (!responseOnScreen_ || aiService_.isLoading() == lastIsLoading_) return;
    lastIsLoading_ = aiService_.isLoading();
    if (!lastIsLoading_) markdownRenderStore_.finish(aiService_.responseText());
}

}  // namespace assistant
