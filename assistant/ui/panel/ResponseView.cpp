/*
 * Builds the answer face and keeps it in step with the chat service and the panel model. Changes
 * to the service's texts, loading, reasoning or error, and to the model's face or fold state, land
 * in refresh(). refresh() sets what is visible and feeds the reasoning section directly. The
 * answer view is fed one event-loop turn later through scheduleAnswer(), or at once when the
 * render store publishes a snapshot. Scrolling is shared with the model: user actions on the bar
 * mark hand scrolling and clear keepAtEnd_, and every bar move reports the distance to the bottom.
 */
#include "assistant/ui/panel/ResponseView.h"

#include "assistant/chat/AIService.h"
#include "assistant/panel/PresetPromptModel.h"
#include "assistant/settings/ModelDisplayName.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/PanelPinButton.h"
#include "assistant/ui/panel/PanelStyle.h"
#include "assistant/ui/panel/ReasoningSection.h"
#include "assistant/ui/render/StreamingMarkdownContentView.h"
#include "assistant/ui/widgets/CapsuleButton.h"
#include "assistant/ui/widgets/ProgressSpinner.h"
#include "assistant/ui/widgets/SelectableTextView.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr int kFadeMSecs = 150;

// Plain-text format, so messages and names are never read as rich text; the colour goes through
// the palette's WindowText role.
QLabel* textLabel(const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// Widgets must exist before the signals are wired; the closing refresh() fills the view from the
// state the service already holds, since its signals only report later changes.
ResponseView::ResponseView(assistant::PresetPromptModel& model, assistant::PinState pinState, QWidget* parent)
    : QWidget(parent), model_(model) {
    buildWidgets(pinState);
    connectSignals();
    showModelName();
    refresh();
}

void ResponseView::buildWidgets(assistant::PinState pinState) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // The header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 0);
    header->setSpacing(8);
    backButton_ = new CapsuleButton(this);
    backButton_->setObjectName(QStringLiteral("backButton"));
    backButton_->setSymbol(Symbol::chevronLeft);
    backButton_->setToolTip(QStringLiteral("返回"));
    header->addWidget(backButton_, 0, Qt::AlignVCenter);
    modelName_ = textLabel(panel::caption2Font(), panel::dimLabel(), this);
    modelName_->setObjectName(QStringLiteral("modelNameLabel"));
    modelName_->setContentsMargins(4, 0, 0, 0);
    header->addWidget(modelName_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(6);
    copyButton_ = new CapsuleButton(this);
    copyButton_->setObjectName(QStringLiteral("copyButton"));
    copyButton_->setSymbol(Symbol::docOnDoc);
    copyButton_->setTitle(QString::fromUtf8(kCopyTitle));
    // The fade animates this effect's opacity; the button starts hidden and appears only once an
    // answer has text (see setCopyButtonPresent).
    auto* copyOpacity = new QGraphicsOpacityEffect(copyButton_);
    copyButton_->setGraphicsEffect(copyOpacity);
    copyFade_ = new QPropertyAnimation(copyOpacity, "opacity", this);
    copyFade_->setDuration(kFadeMSecs);
    copyButton_->hide();
    trailing->addWidget(copyButton_, 0, Qt::AlignVCenter);
    pinButton_ = new PanelPinButton(pinState, this);
    pinButton_->setObjectName(QStringLiteral("pinButton"));
    trailing->addWidget(pinButton_, 0, Qt::AlignVCenter);
    header->addLayout(trailing);
    layout->addLayout(header);

    // The scroll area.
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("scrollArea"));
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 0, 12, 0);
    stack->setSpacing(8);

    reasoning_ = new ReasoningSection(content);
    reasoning_->setObjectName(QStringLiteral("reasoningSection"));
    stack->addWidget(reasoning_);

    placeholder_ = new QWidget(content);
    placeholder_->setObjectName(QStringLiteral("placeholder"));
    auto* placeholderRow = new QHBoxLayout(placeholder_);
    placeholderRow->setContentsMargins(0, 0, 0, 0);
    placeholderRow->setSpacing(6);
    placeholderRow->addWidget(new ProgressSpinner(ProgressSpinner::ControlSize::small, placeholder_), 0,
                              Qt::AlignVCenter);
    placeholderRow->addWidget(textLabel(panel::captionFont(), panel::secondaryText(), placeholder_), 0,
                              Qt::AlignVCenter);
    placeholder_->findChild<QLabel*>()->setText(QString::fromUtf8(kProcessingTitle));
    placeholderRow->addStretch();
    stack->addWidget(placeholder_);

    // Starts from the store's current snapshot with no text, matching shownAnswerSize_ of 0.
    answer_ = new StreamingMarkdownContentView(model_.markdownRenderStore().snapshot(), QString(), content);
    answer_->setObjectName(QStringLiteral("answerView"));
    stack->addWidget(answer_);

    // Alone when nothing arrived; under the partial answer when the request failed after some.
    error_ = new SelectableTextView(content);
    error_->setObjectName(QStringLiteral("errorLabel"));
    error_->setBaseFont(panel::calloutFont());
    error_->setTextColor(panel::red());
    stack->addWidget(error_);

    bottomAnchor_ = new QWidget(content);
    bottomAnchor_->setObjectName(QStringLiteral("bottom"));
    bottomAnchor_->setFixedHeight(1);
    stack->addWidget(bottomAnchor_);
    // The stretch takes the spare height, so short content stays at the top of the area.
    stack->addStretch(1);

    scrollArea_->setWidget(content);
    panel::makeTransparent(*scrollArea_);
    layout->addWidget(scrollArea_, 1);
}

void ResponseView::connectSignals() {
    // Actions.
    connect(backButton_, &QAbstractButton::clicked, &model_, &assistant::PresetPromptModel::back);
    connect(copyButton_, &QAbstractButton::clicked, this, &ResponseView::copyAll);
    connect(reasoning_, &ReasoningSection::expandedToggled, &model_,
            &assistant::PresetPromptModel::setReasoningExpanded);
    // A finished fade-out hides the button, so it takes no room in the header and no clicks.
    connect(copyFade_, &QPropertyAnimation::finished, this, [this] {
        if (!copyButtonPresent_) copyButton_->hide();
        // Fully shown, the button draws itself directly, as sharp as its neighbours.
        copyButton_->graphicsEffect()->setEnabled(!copyButtonPresent_);
    });

    // What the view shows.
    assistant::AIService& service = model_.aiService();
    // Each of these re-reads the whole state through refresh(), so the order in which they fire
    // does not matter.
    connect(&service, &assistant::AIService::responseTextChanged, this, &ResponseView::refresh);
    connect(&service, &assistant::AIService::reasoningTextChanged, this, &ResponseView::refresh);
    connect(&service, &assistant::AIService::isLoadingChanged, this, &ResponseView::refresh);
    connect(&service, &assistant::AIService::isReasoningChanged, this, &ResponseView::refresh);
    connect(&service, &assistant::AIService::errorMessageChanged, this, &ResponseView::refresh);
    connect(&model_, &assistant::PresetPromptModel::reasoningExpandedChanged, this, &ResponseView::refresh);
    connect(&model_, &assistant::PresetPromptModel::faceChanged, this, &ResponseView::refresh);
    // A new snapshot feeds the answer at once, without the one-turn delay of scheduleAnswer().
    connect(&model_.markdownRenderStore(), &assistant::MarkdownRenderStore::snapshotChanged, this,
            &ResponseView::showAnswer);
    connect(&model_.settings(), &assistant::SettingsManager::modelNameChanged, this, &ResponseView::showModelName);

    // Following the end: the snapshot and the reasoning move it, the user's scrolling may stop it.
    connect(&service, &assistant::AIService::reasoningTextChanged, this, &ResponseView::followEnd);
    connect(&model_.markdownRenderStore(), &assistant::MarkdownRenderStore::snapshotChanged, this,
            &ResponseView::followEnd);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    // A wheel turn, a key or a click on the bar is one step of the user's scrolling, over when the
    // event loop next turns; a drag lasts until the slider is let go.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] {
        keepAtEnd_ = false;
        model_.setUserScrollingResponse(true);
        // Cleared on the next turn unless a drag began meanwhile; sliderReleased then clears it.
        QTimer::singleShot(0, this, [this] {
            if (!scrollArea_->verticalScrollBar()->isSliderDown()) model_.setUserScrollingResponse(false);
        });
    });
    connect(bar, &QAbstractSlider::sliderPressed, this, [this] {
        keepAtEnd_ = false;
        model_.setUserScrollingResponse(true);
    });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this] { model_.setUserScrollingResponse(false); });
    // Every move, by the user or by scrollToEnd(), reports the new distance.
    connect(bar, &QAbstractSlider::valueChanged, this, &ResponseView::reportDistance);
    // Once the coordinator stops following the bottom, the next range change must not pull the
    // area back down.
    connect(&model_.scrollCoordinator(), &assistant::ResponseScrollCoordinator::stateChanged, this, [this] {
        if (model_.scrollCoordinator().state() != assistant::AutoScrollState::followingBottom) keepAtEnd_ = false;
    });
    connect(&model_, &assistant::PresetPromptModel::faceChanged, this, [this] { keepAtEnd_ = false; });
    // Growing content raises the bar's maximum. While pinned, the value moves to the new maximum
    // before the distance is reported, so the model sees 0 rather than the growth.
    connect(bar, &QAbstractSlider::rangeChanged, this, [this] {
        if (keepAtEnd_) scrollToEnd();
        reportDistance();
    });
}

void ResponseView::copyAll() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(model_.aiService().responseText());
}

void ResponseView::refresh() {
    const assistant::AIService& service = model_.aiService();
    const bool hasAnswer = !service.responseText().isEmpty();
    const bool hasReasoning = !service.reasoningText().isEmpty();
    setCopyButtonPresent(hasAnswer);

    // The error text is replaced only when it differs; an error hides the answer and the reasoning
    // unless the service keeps the partial answer.
    const bool failed = service.errorMessage().has_value();
    error_->setVisible(failed);
    if (failed && error_->text() != *service.errorMessage()) error_->setText(*service.errorMessage());

    const bool showsAnswer = !failed || service.keepsPartialAnswer();
    reasoning_->setVisible(showsAnswer && hasReasoning);
    // Like the answer, the reasoning only grows between requests, and a request's start clears it.
    const QString& reasoning = service.reasoningText();
    // E.g. 200 characters shown, then a new request starts with 15: the size drops to 0, so the
    // section gets a prefix of 0 and replaces its whole text instead of appending past character
    // 200.
    if (reasoning.size() < shownReasoningSize_) shownReasoningSize_ = 0;
    if (showsAnswer && hasReasoning) {
        reasoning_->display(reasoning, shownReasoningSize_, service.isReasoning(), model_.reasoningExpanded());
        shownReasoningSize_ = reasoning.size();
    }
    // The spinner row shows only while loading without an error, before either text has a
    // character.
    placeholder_->setVisible(!failed && service.isLoading() && !hasAnswer && !hasReasoning);
    answer_->setVisible(showsAnswer && hasAnswer);
    // A new request cleared the text: what the view shows is no start of the next one.
    if (service.responseText().size() < shownAnswerSize_) shownAnswerSize_ = 0;
    scheduleAnswer();
}

void ResponseView::scheduleAnswer() {
    // The flag keeps one pending call however many signals arrive before the loop turns.
    if (answerScheduled_) return;
    answerScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        answerScheduled_ = false;
        showAnswer();
    });
}

void ResponseView::showAnswer() {
    // A hidden answer view is not fed; refresh() shows it and schedules the update that catches
    // up.
    if (!answer_->isVisibleTo(this)) return;
    // The client's answer text only grows between requests: what the view was given stays.
    const QString& text = model_.aiService().responseText();
    // The earlier length is passed as the unchanged prefix only if the text did not shrink; a
    // shorter text starts over from 0.
    const qsizetype unchanged = text.size() >= shownAnswerSize_ ? shownAnswerSize_ : 0;
    answer_->setContent(model_.markdownRenderStore().snapshot(), text, unchanged);
    shownAnswerSize_ = text.size();
}

void ResponseView::setCopyButtonPresent(bool present) {
    // A repeated call with the same value leaves a running fade alone.
    if (present == copyButtonPresent_) return;
    copyButtonPresent_ = present;
    copyButton_->setEnabled(present);
    // A fade in progress is stopped and the new one starts from the opacity it reached: a fade-out
    // halted at 0.5 fades back in from 0.5.
    copyFade_->stop();
    auto* opacity = static_cast<QGraphicsOpacityEffect*>(copyButton_->graphicsEffect());
    copyFade_->setStartValue(opacity->opacity());
    copyFade_->setEndValue(present ? 1.0 : 0.0);
    // The effect is on for the whole fade; the finished handler turns it off once the button is
    // fully shown.
    opacity->setEnabled(true);
    if (present) {
        // A hidden button fades in from fully transparent; the start value is read again because
        // the opacity just changed.
        if (copyButton_->isHidden()) opacity->setOpacity(0);
        copyFade_->setStartValue(opacity->opacity());
        copyButton_->show();
    }
    copyFade_->start();
}

void ResponseView::followEnd() {
    // Only while the answer face is shown and the coordinator follows the bottom.
    if (!model_.isShowingResponse()) return;
    if (model_.scrollCoordinator().state() != assistant::AutoScrollState::followingBottom) return;
    // The content takes its new height over later turns of the event loop (nested layouts settle
    // one after another): the area stays at the end through every change of the scroll range
    // until the user scrolls or the following stops.
    keepAtEnd_ = true;
    scrollToEnd();
}

void ResponseView::scrollToEnd() {
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ResponseView::reportDistance() {
    if (!model_.isShowingResponse()) return;
    const QScrollBar* bar = scrollArea_->verticalScrollBar();
    // The distance is the bar's maximum minus its value, clamped at 0, sent only while the answer
    // face is shown.
    model_.responseScrolled(std::max(0, bar->maximum() - bar->value()));
}

void ResponseView::showModelName() { modelName_->setText(assistant::modelDisplayText(model_.settings().modelName())); }

}  // namespace ui
