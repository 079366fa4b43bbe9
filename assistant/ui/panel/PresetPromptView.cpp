/*
 * Hosts a PresetPromptModel and shows one of two faces in a stacked widget: the prompt list or the
 * response view. showFace switches between them whenever the model emits faceChanged. A
 * translucent background fills the view behind the faces, and an outline is kept above them;
 * resizeEvent sizes both to the whole view. While the list shows, a DigitKeyMonitor filters key
 * presses in this view's window and hands them to the model. It is removed when the answer shows
 * and when the view is destroyed.
 */
#include "assistant/ui/panel/PresetPromptView.h"

#include "assistant/panel/PanelGeometryService.h"
#include "assistant/panel/PanelPreferencesStore.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/PanelPinButton.h"
#include "assistant/ui/panel/PanelStyle.h"
#include "assistant/ui/panel/PromptListView.h"
#include "assistant/ui/panel/ResponseView.h"
#include "assistant/ui/panel/VisualEffectBackground.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

QPainterPath panelShape(const QRectF& rect) {
    QPainterPath path;
    // Uses the same radius as the background, so the hairline follows the backdrop's rounded edge.
    path.addRoundedRect(rect, PresetPromptView::kCornerRadius, PresetPromptView::kCornerRadius);
    return path;
}

// The characters of a key without its modifiers: a digit key (keypad or not, with or without
// Command, Control or Option) gives its digit.
QString charactersIgnoringModifiers(const QKeyEvent& event) {
    const int key = event.key();
    // Qt::Key_0 to Key_9 are consecutive codes, so Key_7 gives "7" whatever modifiers are held.
    // event.text() for the same key could be empty or another character when a modifier is held.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar(u'0' + (key - Qt::Key_0)));
    // Any other key gives its text as typed, with modifiers applied.
    return event.text();
}

}  // namespace

// Sees the key presses of the application before their widgets do and offers those of this
// panel's window to the model; a key the model uses goes no further.
class PresetPromptView::DigitKeyMonitor : public QObject {
public:
    explicit DigitKeyMonitor(PresetPromptView& view) : QObject(&view), view_(view) {
        setObjectName(QStringLiteral("digitKeyMonitor"));
        // Installed on the application, so it sees events of every widget before those widgets do.
        // The destructor removes it again.
        qApp->installEventFilter(this);
    }
    ~DigitKeyMonitor() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* target = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets, and widgets in other windows, pass untouched, so another
        // panel's keys are never taken.
        if (!target || target->window() != view_.window()) return false;
        // The model's answer becomes the filter's result: true consumes the key, false lets it
        // reach its widget.
        return view_.model_.handleDigitKey(charactersIgnoringModifiers(*static_cast<QKeyEvent*>(event)));
    }

private:
    PresetPromptView& view_;
};

// The hairline round the panel, over everything.
class PresetPromptView::Outline : public QWidget {
public:
    // Mouse events pass through to the faces beneath.
    explicit Outline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the pen width so the whole stroke lies inside the widget; a stroke centred
        // on the edge would lose its outer half to clipping.
        const double inset = panel::kHairlineWidth / 2;
        painter.setPen(QPen(panel::hairline(), panel::kHairlineWidth));
        painter.drawPath(panelShape(QRectF(rect()).adjusted(inset, inset, -inset, -inset)));
    }
};

PresetPromptView::PresetPromptView(const QString& selectedText, assistant::AIService& aiService,
                                   assistant::SettingsManager& settings, assistant::PinState pinState,
                                   assistant::PresetPromptModel::PhaseHandler onPhaseChange, QWidget* parent)
    : QWidget(parent), model_(selectedText, aiService, settings, std::move(onPhaseChange)) {
    // A translucent background lets the rounded backdrop's corners show what lies behind the
    // window.
    setAttribute(Qt::WA_TranslucentBackground);

    background_ = new VisualEffectBackground(VisualEffectBackground::Material::hudWindow, this);
    background_->setCornerRadius(kCornerRadius);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    faces_ = new QStackedWidget(this);
    promptList_ = new PromptListView(model_, faces_);
    promptList_->setObjectName(QStringLiteral("promptList"));
    response_ = new ResponseView(model_, pinState, faces_);
    response_->setObjectName(QStringLiteral("responseView"));
    faces_->addWidget(promptList_);
    faces_->addWidget(response_);
    layout->addWidget(faces_);

    // Created last so that it stacks above the faces; resizeEvent raises it again.
    outline_ = new Outline(this);

    // The response view's pin button signal is forwarded as the view's own signal.
    connect(&response_->pinButton(), &PanelPinButton::pinStateChanged, this, &PresetPromptView::pinStateChanged);
    connect(&model_, &assistant::PresetPromptModel::faceChanged, this, &PresetPromptView::showFace);
    // Run once to pick the starting face and, for the list, install the key monitor.
    showFace();
}

// Defined here, where DigitKeyMonitor is a complete type, because the unique_ptr member needs it
// to delete the monitor.
PresetPromptView::~PresetPromptView() = default;

// The pin state lives only in the response view's pin button; the view keeps no copy.
assistant::PinState PresetPromptView::pinState() const { return response_->pinButton().pinState(); }

void PresetPromptView::setPinState(assistant::PinState state) { response_->pinButton().setPinState(state); }

QSize PresetPromptView::sizeHint() const {
    // The answer face uses the default response size. The list face takes its size from the number
    // of custom prompts, so the panel fits the rows.
    const assistant::ResponsePanelSize size =
        model_.isShowingResponse()
            ? assistant::PanelPreferencesStore::kDefaultResponsePanelSize
            : assistant::PanelGeometryService::promptListSize(model_.settings().customPrompts().size());
    return {static_cast<int>(size.width), static_cast<int>(size.height)};
}

void PresetPromptView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    background_->setGeometry(rect());
    outline_->setGeometry(rect());
    // Raised after every resize so the hairline stays above the faces.
    outline_->raise();
}

void PresetPromptView::showFace() {
    if (model_.isShowingResponse()) {
        removeKeyboardMonitor();
        faces_->setCurrentWidget(response_);
    } else {
        faces_->setCurrentWidget(promptList_);
        setupKeyboardMonitor();
    }
}

void PresetPromptView::setupKeyboardMonitor() {
    // Removing first means at most one filter is installed, even when showFace picks the list
    // twice in a row.
    removeKeyboardMonitor();
    digitKeyMonitor_ = std::make_unique<DigitKeyMonitor>(*this);
}

// Resetting destroys the monitor, and its destructor takes the filter off the application.
void PresetPromptView::removeKeyboardMonitor() { digitKeyMonitor_.reset(); }

}  // namespace ui
