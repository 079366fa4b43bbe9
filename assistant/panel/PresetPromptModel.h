// The state and actions of one panel's prompt/answer view: which face shows, the custom
// instruction, the prompt choice and the back action, the digit keys, and the driving of the
// answer's render store and scroll coordinator. The widgets draw it and forward the user's input.
//
// Choosing a prompt runs, in this order: render store reset, scroll coordinator to following,
// hand-scroll flag off, active prompt set, phase handler with the response phase, the chat request.
// Back runs: cancel the request, reset the render store, following on, active prompt and custom
// mode cleared, phase handler with the prompt-list phase. Main thread only.
#pragma once

#include "assistant/panel/PanelState.h"
#include "assistant/panel/ResponseScrollCoordinator.h"
#include "assistant/render/MarkdownRenderStore.h"
#include "assistant/settings/CustomPrompt.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace assistant {

class AIService;
class SettingsManager;

class PresetPromptModel : public QObject {
    Q_OBJECT

public:
    using PhaseHandler = std::function<void(PanelPhase)>;

    /// The answer is rendered this long after its text last changed.
    static constexpr std::chrono::milliseconds kRenderThrottleInterval{75};

    /// `aiService` and `settings` must outlive the model; `onPhaseChange` is told which face
    /// shows whenever a request starts from the list or the back action runs.
    PresetPromptModel(QString selectedText, AIService& aiService, SettingsManager& settings, PhaseHandler onPhaseChange,
                      QObject* parent = nullptr);

    const QString& selectedText() const { return selectedText_; }
    AIService& aiService() const { return aiService_; }
    SettingsManager& settings() const { return settings_; }
    MarkdownRenderStore& markdownRenderStore() { return markdownRenderStore_; }
    ResponseScrollCoordinator& scrollCoordinator() { return scrollCoordinator_; }

    /// The preset prompt whose answer is on show.
    const std::optional<CustomPrompt>& activePrompt() const { return activePrompt_; }
    /// True when a custom instruction was sent and its answer is on show.
    bool isCustomMode() const { return isCustomMode_; }
    /// The answer face shows while a prompt is active or in custom mode; the prompt list otherwise.
    bool isShowingResponse() const { return activePrompt_.has_value() || isCustomMode_; }

    /// The text of the custom-instruction field; kept across faces and requests.
    const QString& customInput() const { return customInput_; }
    void setCustomInput(const QString& text);

    /// Whether the finished reasoning is unfolded; starts folded and carries over to later requests.
    bool reasoningExpanded() const { return reasoningExpanded_; }
    void setReasoningExpanded(bool expanded);

    /// Whether the user is scrolling the answer by hand.
    bool isUserScrollingResponse() const { return isUserScrollingResponse_; }
    void setUserScrollingResponse(bool scrolling) { isUserScrollingResponse_ = scrolling; }
    /// The answer area now ends `distanceFromBottom` points below its visible part. Reaches the
    /// scroll coordinator only while the user scrolls by hand.
    void responseScrolled(double distanceFromBottom);

    /// Starts the request for `prompt` and turns to the answer face.
    void choosePrompt(const CustomPrompt& prompt);
    /// Sends the custom instruction with the selection, unless the field is empty.
    void sendCustomPrompt();
    /// Stops the request and returns to the prompt list.
    void back();

    /// A key typed in this panel's window with these characters (modifiers ignored): picks prompt n
    /// for the digit n from 1 to the smaller of 9 and the prompt count, and returns true (the key is
    /// used up). Returns false, changing nothing, while the answer face shows, while the
    /// instruction field holds text, and for any other key.
    bool handleDigitKey(const QString& characters);

signals:
    /// The face to show changed.
    void faceChanged();
    void customInputChanged();
    void reasoningExpandedChanged();

private:
    /// No rendered answer, the view following the bottom, no scroll by the user under way.
    void resetResponseView();
    void startResponse();
    void responseTextChanged();
    void isLoadingChanged();

    const QString selectedText_;
    AIService& aiService_;
    SettingsManager& settings_;
    const PhaseHandler onPhaseChange_;

    MarkdownRenderStore markdownRenderStore_;
    ResponseScrollCoordinator scrollCoordinator_;

    std::optional<CustomPrompt> activePrompt_;
    QString customInput_;
    bool isCustomMode_ = false;
    bool isUserScrollingResponse_ = false;
    bool reasoningExpanded_ = false;

    /// True while the answer face is on screen: only then do the client's changes drive the store.
    bool responseOnScreen_ = false;
    /// The length of the client's answer text when it last drove the store: the client only ever
    /// appends to that text or clears it, so what lies beyond is the new fragment.
    qsizetype lastResponseSize_ = 0;
    bool lastIsLoading_ = false;
};

}  // namespace assistant
