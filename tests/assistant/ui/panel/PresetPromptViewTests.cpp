/*
 * Drives a PresetPromptView end to end against a loopback HTTP server. The list face shows
 * numbered prompt rows, an instruction field and the model switcher. A chosen prompt or a typed
 * instruction opens the answer face, where reasoning, the answer and errors stream in. The fixture
 * builds settings over in-memory stores pointing at the server, an AIService on a proxy-free
 * network manager, five prompts, and a list of the PanelPhase values the view reports. Each test
 * scripts the server's replies, builds the view with makeView and finds its parts by object name.
 * Streaming waits poll the service's loading flag or the server's request count, up to kWaitMSecs.
 */
#include "assistant/ui/panel/PresetPromptView.h"

#include "assistant/chat/AIService.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/ModelSwitcher.h"
#include "assistant/ui/panel/PanelPinButton.h"
#include "assistant/ui/panel/PromptListView.h"
#include "assistant/ui/panel/ReasoningSection.h"
#include "assistant/ui/panel/ResponseView.h"
#include "assistant/ui/render/MarkdownBlockView.h"
#include "assistant/ui/render/StreamingMarkdownContentView.h"
#include "assistant/ui/widgets/CapsuleButton.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "tests/support/ChatStreamDelta.h"
#include "tests/support/GzipBomb.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/StallMeter.h"
#include "tests/support/WidgetParts.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ui {
namespace {

using assistant::AIService;
using assistant::AutoScrollState;
using assistant::CustomPrompt;
using assistant::PanelPhase;
using assistant::PinState;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;
using Json = nlohmann::json;

// This is the upper bound, in milliseconds, for each wait on network work; a wait ends as soon as
// its condition holds.
constexpr int kWaitMSecs = 15000;

using testsupport::delta;

// Builds count prompts with one icon, numbered from 1; for example, prompts(2) gives "Prompt
// 1"/"Instruction 1" and "Prompt 2"/"Instruction 2".
QList<CustomPrompt> prompts(int count) {
    QList<CustomPrompt> list;
    for (int i = 1; i <= count; ++i) {
        list.append(CustomPrompt::make("🔹", "Prompt " + QString::number(i), "Instruction " + QString::number(i)));
    }
    return list;
}

class PresetPromptViewTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the server and the network manager exist before
    // settings and service use them. The model name carries a vendor prefix so tests can see the
    // chip cut it.
    PresetPromptViewTest() : settings(defaults, keychain), service(network) {
        network.setProxy(QNetworkProxy::NoProxy);
        settings.setApiBaseURL(server.baseUrl());
        settings.setApiKey("sk-test");
        settings.setModelName("vendor/model-x");
        settings.setCustomPrompts(prompts(5));
    }

    // Replaces any earlier view, so a test may call it once per case. The phase callback appends
    // to phases. "SELECTED" is the text each request carries as its last user message. The view is
    // shown and exposed before it is returned, so geometry and visibility checks hold.
    PresetPromptView& makeView(QSize size = {380, 360}) {
        view = std::make_unique<PresetPromptView>("SELECTED", service, settings, PinState::unpinned,
                                                  [this](PanelPhase phase) { phases.append(phase); });
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    // Parts are looked up by object name on every call, so they follow the view that makeView last
    // built.
    ResponseView& response() { return *testsupport::part<ResponseView>(*view, "responseView"); }
    /// The parts of the answer face, by their names.
    template <typename T>
    T& responsePart(const char* name) {
        return *testsupport::part<T>(response(), name);
    }
    CapsuleButton& backButton() { return responsePart<CapsuleButton>("backButton"); }
    CapsuleButton& copyButton() { return responsePart<CapsuleButton>("copyButton"); }
    /// The copy button is there: shown, and not fading out.
    bool hasCopyButton() { return copyButton().isEnabled() && !copyButton().isHidden(); }
    QLabel& modelNameLabel() { return responsePart<QLabel>("modelNameLabel"); }
    SelectableTextView& errorLabel() { return responsePart<SelectableTextView>("errorLabel"); }
    ReasoningSection& reasoningSection() { return responsePart<ReasoningSection>("reasoningSection"); }
    QWidget& thinkingRow() { return responsePart<QWidget>("thinkingRow"); }
    DisclosureButton& disclosure() { return responsePart<DisclosureButton>("disclosure"); }
    SelectableTextView& reasoningText() { return responsePart<SelectableTextView>("reasoningText"); }
    QWidget& placeholder() { return responsePart<QWidget>("placeholder"); }
    StreamingMarkdownContentView& answerView() { return responsePart<StreamingMarkdownContentView>("answerView"); }
    QScrollArea& scrollArea() { return responsePart<QScrollArea>("scrollArea"); }
    // The prompt list is found from the view itself, not from the answer face.
    PromptListView& list() { return *testsupport::part<PromptListView>(*view, "promptList"); }
    /// The parts of the prompt list, by their names; the rows in order.
    QList<PromptRowButton*> rows() { return list().findChildren<PromptRowButton*>(); }
    QScrollArea& rowScrollArea() { return *testsupport::part<QScrollArea>(list(), "rowScrollArea"); }
    QLineEdit& instructionField() { return *testsupport::part<QLineEdit>(list(), "instructionField"); }
    SendButton& sendButton() { return *testsupport::part<SendButton>(list(), "sendButton"); }
    ModelSwitcher& modelSwitcher() { return *testsupport::part<ModelSwitcher>(list(), "modelSwitcher"); }
    static ModelChip& chipOf(ModelSwitcher& switcher) { return *testsupport::part<ModelChip>(switcher, "modelChip"); }
    bool showsResponse() const { return testsupport::part<ResponseView>(*view, "responseView")->isVisible(); }
    /// How many monitors watch the digit keys for this panel.
    qsizetype digitKeyMonitors() const { return view->findChildren<QObject*>("digitKeyMonitor").size(); }

    // Parses the JSON body of the most recent request and returns the content of the last entry in
    // its messages array. It needs at least one request to have arrived.
    QString lastUserMessage() const {
        const Json body = Json::parse(server.requests().back().body.toStdString());
        return QString::fromStdString(body["messages"].back()["content"].get<std::string>());
    }

    // The view is declared last, so it is destroyed first, before the service and settings it was
    // built with.
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryKeychainStore keychain;
    assistant::SettingsManager settings;
    AIService service;
    QList<PanelPhase> phases;
    std::unique_ptr<PresetPromptView> view;
};

// At 210 × 244 the list fills the view's width. Rows are hinted 1 to 5 for the digit keys, and the
// send button stays disabled while the field is empty. The chip drops the "vendor/" prefix, and
// with no favourites there is no menu. One digit-key monitor exists on the list face.
TEST_F(PresetPromptViewTest, ListShowsNumberedRowsTheFieldAndTheModel) {
    makeView(QSize(210, 244));
    EXPECT_TRUE(list().isVisible());
    EXPECT_EQ(list().width(), 210);
    ASSERT_EQ(rows().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows()[i]->hint(), QString::number(i + 1));
        EXPECT_EQ(rows()[i]->text(), "Prompt " + QString::number(i + 1));
        EXPECT_EQ(rows()[i]->iconText(), "🔹");
    }
    EXPECT_EQ(instructionField().placeholderText(), "输入自定义指令…");
    EXPECT_FALSE(sendButton().isEnabled());
    EXPECT_EQ(chipOf(modelSwitcher()).text(), "model-x");
    EXPECT_FALSE(modelSwitcher().hasMenu());
    EXPECT_EQ(digitKeyMonitors(), 1);
}

TEST_F(PresetPromptViewTest, FivePromptsFitTheListPanelWithoutScrolling) {
    // The list panel's height allots 30 points to every prompt and 94 to the rest.
    makeView(QSize(210, 244));
    QScrollArea& rowArea = rowScrollArea();
    // 5 × 30 + 94 = 244, the view's height, so the row area gets no scroll range and the field's
    // bottom edge lands at y ≤ 244.
    EXPECT_EQ(rowArea.verticalScrollBar()->maximum(), 0);
    for (PromptRowButton* row : rows()) {
        EXPECT_LE(row->height(), 30);
        EXPECT_GE(row->height(), row->minimumSizeHint().height());
    }
    EXPECT_LE(instructionField().mapTo(view.get(), QPoint(0, instructionField().height())).y(), 244);
}

// Twelve prompts would need 12 × 30 + 94 = 454 points, more than the 300 given, so the rows must
// scroll while the field stays inside the panel.
TEST_F(PresetPromptViewTest, ALongListScrollsInsideThePanelHeight) {
    settings.setCustomPrompts(prompts(12));
    makeView(QSize(210, 300));
    ASSERT_EQ(rows().size(), 12);
    EXPECT_EQ(rows().back()->hint(), "12");
    // The field stays in the panel, and the last row can be scrolled into view.
    EXPECT_LE(instructionField().mapTo(view.get(), QPoint(0, instructionField().height())).y(), 300);
    QScrollArea& rowArea = rowScrollArea();
    EXPECT_GT(rowArea.verticalScrollBar()->maximum(), 0);
    PromptRowButton* last = rows().back();
    // Zero margins ask only for the whole row to enter the viewport, which the containment check
    // then requires.
    rowArea.ensureWidgetVisible(last, 0, 0);
    const QRect lastInViewport(last->mapTo(rowArea.viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(rowArea.viewport()->rect().contains(lastInViewport));

    // A click on it picks the twelfth prompt.
    QTest::mouseClick(last, Qt::LeftButton);
    // Index 11 is the twelfth prompt, because the rows follow the settings' order.
    EXPECT_EQ(view->model().activePrompt(), settings.customPrompts().at(11));
}

// The empty favourite is dropped, leaving three items. Each title shows what follows the first
// slash of the trimmed id, so " other/b/c " shows "b/c" and "plain" shows as is. Triggering an
// item stores the id exactly as written, spaces included.
TEST_F(PresetPromptViewTest, FavouriteModelsMenuSwitchesTheModel) {
    settings.setFavoriteModels({"", "vendor/model-x", " other/b/c ", "plain"});
    makeView();
    ModelSwitcher& switcher = modelSwitcher();
    ASSERT_TRUE(switcher.hasMenu());
    QMenu* menu = switcher.menu();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "model-x");
    EXPECT_EQ(items[1]->text(), "b/c");
    EXPECT_EQ(items[2]->text(), "plain");
    EXPECT_FALSE(items[0]->icon().isNull());  // the check mark of the current model
    EXPECT_TRUE(items[1]->icon().isNull());
    EXPECT_TRUE(items[2]->icon().isNull());

    items[1]->trigger();
    // The chip shows the short form, while settings keep the raw id.
    EXPECT_EQ(settings.modelName(), " other/b/c ");
    EXPECT_EQ(chipOf(switcher).text(), "b/c");
    // Reads the actions again: the check mark has moved to the chosen second item.
    const QList<QAction*> rebuilt = switcher.menu()->actions();
    EXPECT_TRUE(rebuilt[0]->icon().isNull());
    EXPECT_FALSE(rebuilt[1]->icon().isNull());

    // Only empty favourites: the plain chip.
    settings.setFavoriteModels({"", ""});
    // With only empty ids there is nothing to list, so the switcher has no menu.
    EXPECT_FALSE(switcher.hasMenu());
}

// A menu takes "&" for a mnemonic and a tab for the start of a shortcut column; an id is shown as it
// is written, with no mnemonic, no shortcut and no character that reorders what it shows.
TEST_F(PresetPromptViewTest, ModelMenuAndChipShowIdsAsWritten) {
    // What a menu item shows of its text: the title before a tab, "&&" as "&" and a lone "&" gone.
    const auto asMenuShowsIt = [](const QString& text) {
        // Text after a tab would go to the shortcut column, so only the first section counts as
        // the title.
        const QString title = text.section(u'\t', 0, 0);
        QString shown;
        for (qsizetype i = 0; i < title.size(); ++i) {
            if (title[i] != u'&') {
                shown += title[i];
            } else if (i + 1 < title.size() && title[i + 1] == u'&') {
                // A doubled ampersand shows as one, and the index skips the second so it is not
                // read again. A lone ampersand matches neither branch and is dropped.
                shown += title[++i];
            }
        }
        return shown;
    };
    // Each pair is an id and what both the menu title and the chip must show of it. Ampersands
    // stay as written, and the tab and U+202E show as visible escapes. The tag-like name stays
    // literal text once the vendor prefix is cut.
    const std::pair<QString, QString> cases[] = {
        {"a&b&&c", "a&b&&c"},
        {"vendor/name\tCtrl+Q", "name[U+0009]Ctrl+Q"},
        {"\u202Eevil-id", "[U+202E]evil-id"},
        {"vendor/<b>bold</b>", "<b>bold</b>"},
    };
    QStringList favorites;
    for (const auto& [id, shown] : cases) favorites << id;
    settings.setFavoriteModels(favorites);
    settings.setModelName("a&b&&c");
    makeView();

    const QList<QAction*> items = modelSwitcher().menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(cases)));
    ModelChip& chip = chipOf(modelSwitcher());
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].first.toStdString());
        EXPECT_EQ(asMenuShowsIt(items[i]->text()), cases[i].second);
        EXPECT_FALSE(items[i]->text().contains(u'\t'));
        EXPECT_TRUE(QKeySequence::mnemonic(items[i]->text()).isEmpty()) << "gains an Alt shortcut";
        EXPECT_TRUE(items[i]->shortcut().isEmpty());
        // Triggering each item makes it the current model, so the chip is checked against every
        // case once its width settles to its size hint.
        items[i]->trigger();
        EXPECT_EQ(settings.modelName(), cases[i].first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chip.width() == chip.sizeHint().width(); }));
        EXPECT_EQ(chip.shownText(), cases[i].second);
        EXPECT_TRUE(chip.shortcut().isEmpty()) << "the chip gains an Alt shortcut";
    }
}

// The check mark must differ in lightness by more than 100 from the palette's Window colour in
// Normal mode and from its Highlight colour in Selected mode.
TEST_F(PresetPromptViewTest, CheckMarkShowsOnTheMenusOwnColours) {
    settings.setFavoriteModels({"vendor/model-x", "plain"});
    settings.setModelName("vendor/model-x");
    makeView();
    QMenu* menu = modelSwitcher().menu();
    const QIcon mark = menu->actions()[0]->icon();

    // The mark's ink, in the normal and the highlighted row, against what lies behind it there.
    const auto ink = [&](QIcon::Mode mode) {
        // Scans rows top to bottom and takes the first pixel with alpha above 200 as the mark's
        // ink. An invalid colour means no such pixel was found.
        const QImage image = mark.pixmap(32, mode).toImage();
        QColor none;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.alpha() > 200) return colour;
            }
        }
        return none;
    };
    const QPalette palette = menu->palette();
    for (const auto& [mode, background] : {std::pair{QIcon::Normal, palette.color(QPalette::Window)},
                                           std::pair{QIcon::Selected, palette.color(QPalette::Highlight)}}) {
        const QColor colour = ink(mode);
        ASSERT_TRUE(colour.isValid());
        EXPECT_GT(std::abs(colour.lightness() - background.lightness()), 100)
            << "mark " << colour.name().toStdString() << " on " << background.name().toStdString();
    }
}

// Short ids show whole, a vendor prefix is cut, and elision starts only beyond
// ModelChip::kMaximumWidth. Each case waits for the chip's width to match its size hint, then
// compares both the full text and the drawn text.
TEST_F(PresetPromptViewTest, ModelChipShowsShortIdsWholeAndElidesOnlyWhatDoesNotFit) {
    const QString tooLong = "vendor/a-model-name-far-too-long-for-the-chip-of-a-panel";
    settings.setFavoriteModels({"gpt-4o", "openai/gpt-4o", tooLong});
    makeView(QSize(210, 244));
    ModelSwitcher& switcher = modelSwitcher();
    ModelChip& chip = chipOf(switcher);
    const auto laidOut = [&] { return QTest::qWaitFor([&] { return chip.width() == chip.sizeHint().width(); }); };

    struct Case {
        std::function<void()> choose;
        QString shown;
    };
    // The menu's second favourite, "openai/gpt-4o", shows as "gpt-4o", and the spaced "
    // qwen/qwen3-coder " is trimmed before its prefix is cut.
    const Case cases[] = {
        {[&] { settings.setModelName("gpt-4o"); }, "gpt-4o"},
        {[&] { settings.setModelName("deepseek-reasoner"); }, "deepseek-reasoner"},
        {[&] { settings.setModelName("o1"); }, "o1"},
        {[&] { switcher.menu()->actions().at(1)->trigger(); }, "gpt-4o"},
        {[&] { settings.setModelName(" qwen/qwen3-coder "); }, "qwen3-coder"},
    };
    for (const Case& c : cases) {
        c.choose();
        ASSERT_TRUE(laidOut());
        EXPECT_EQ(chip.text(), c.shown);
        EXPECT_EQ(chip.shownText(), c.shown);
        EXPECT_LE(chip.width(), ModelChip::kMaximumWidth);
    }
    // The stored name keeps its surrounding spaces; only the chip trims them.
    EXPECT_EQ(settings.modelName(), " qwen/qwen3-coder ");

    // Only what does not fit in 140 points is cut.
    switcher.menu()->actions().at(2)->trigger();
    // The third favourite overflows, so the chip sits at kMaximumWidth and ends in U+2026. What
    // comes before the ellipsis must be a piece of the id.
    ASSERT_TRUE(laidOut());
    EXPECT_EQ(chip.width(), ModelChip::kMaximumWidth);
    EXPECT_TRUE(chip.shownText().endsWith(QChar(0x2026))) << chip.shownText().toStdString();
    EXPECT_TRUE(tooLong.contains(chip.shownText().chopped(1))) << chip.shownText().toStdString();
}

// Pops up the menu, grabs it and counts pixels. More than 80% must have lightness below 70, for a
// dark surface, and at least one must be above 170, for the light titles.
TEST_F(PresetPromptViewTest, ModelMenuIsDrawnInThePanelsDarkLook) {
    settings.setFavoriteModels({"gpt-4o", "deepseek-reasoner", "vendor/model-x"});
    makeView();
    QMenu* menu = modelSwitcher().menu();
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QImage image = menu->grab().toImage();
    menu->hide();

    int dark = 0;
    int light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            dark += lightness < 70;
            light += lightness > 170;
        }
    }
    const int all = image.width() * image.height();
    EXPECT_GT(dark, all * 8 / 10) << "the menu's surface is dark";
    EXPECT_GT(light, 0) << "its item titles are light";
}

// Two panels share one settings manager but each has its own service, so a digit must reach only
// the panel it was typed in.
TEST_F(PresetPromptViewTest, DigitKeysPickPromptsOfThisWindowOnly) {
    server.enqueue(ScriptedResponse::eventStream().done());
    makeView();
    assistant::SettingsManager& sameSettings = settings;
    AIService otherService(network);
    PresetPromptView other("OTHER", otherService, sameSettings, PinState::unpinned, nullptr);
    other.resize(210, 244);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    // A digit typed in the other panel picks that panel's prompt only.
    QTest::keyClick(&other, Qt::Key_4);
    EXPECT_TRUE(other.model().isShowingResponse());
    EXPECT_FALSE(view->model().isShowingResponse());
    otherService.cancel();

    // Beyond the list, or zero: the key goes on.
    QTest::keyClick(view.get(), Qt::Key_6);
    QTest::keyClick(view.get(), Qt::Key_0);
    // Neither 6, beyond the five rows, nor 0, which names no row, opened the answer face.
    EXPECT_FALSE(view->model().isShowingResponse());

    // While the field holds text, digits are typed into it.
    QLineEdit& field = instructionField();
    QTest::keyClicks(&field, "a");
    // Once the field holds text, a digit is ordinary input.
    QTest::keyClick(&field, Qt::Key_2);
    EXPECT_EQ(field.text(), "a2");
    EXPECT_FALSE(view->model().isShowingResponse());
    field.clear();

    // Keypad digits and digits with Control pick prompts like plain ones.
    QTest::keyClick(&field, Qt::Key_3, Qt::KeypadModifier | Qt::ControlModifier);
    // The keypad-and-Control 3 picked the third prompt and did not land in the field. While the
    // answer face shows, no digit-key monitor exists.
    EXPECT_EQ(field.text(), "");
    ASSERT_TRUE(view->model().isShowingResponse());
    EXPECT_EQ(view->model().activePrompt(), settings.customPrompts().at(2));
    EXPECT_EQ(digitKeyMonitors(), 0);
    // A preset prompt's request carries only the selected text as its last user message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1 && !service.isLoading(); }, kWaitMSecs));
    EXPECT_EQ(lastUserMessage(), "SELECTED");

    // On the answer face digits reach their widgets; back brings the monitor back, once.
    QTest::keyClick(view.get(), Qt::Key_1);
    // The digit 1 on the answer face left the active prompt unchanged. Back then restores exactly
    // one monitor, not a second.
    EXPECT_EQ(view->model().activePrompt(), settings.customPrompts().at(2));
    QTest::mouseClick(&backButton(), Qt::LeftButton);
    EXPECT_EQ(digitKeyMonitors(), 1);
}

// Return in an empty field sends nothing. With text, Return sends, reports the response phase, and
// puts the instruction, a blank line and then the selected text in the last user message. After
// back, the field still holds the instruction.
TEST_F(PresetPromptViewTest, CustomInstructionIsSentByReturnAndKeptForLater) {
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "ok")).done());
    makeView();
    QLineEdit& field = instructionField();
    QTest::keyClick(&field, Qt::Key_Return);  // empty: nothing
    EXPECT_FALSE(showsResponse());

    QTest::keyClicks(&field, "Shorter");
    EXPECT_TRUE(sendButton().isEnabled());
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_TRUE(showsResponse());
    EXPECT_EQ(phases, QList<PanelPhase>{PanelPhase::response});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1 && !service.isLoading(); }, kWaitMSecs));
    EXPECT_EQ(lastUserMessage(), "Shorter\n\nSELECTED");

    QTest::mouseClick(&backButton(), Qt::LeftButton);
    EXPECT_FALSE(showsResponse());
    EXPECT_EQ(field.text(), "Shorter");
}

// The server holds before each part of the stream. Each release lets the test see one stage: the
// placeholder, live reasoning, the start of the answer, and the final render.
TEST_F(PresetPromptViewTest, ReasoningThenAnswerStreamsIntoTheAnswerFace) {
    server.enqueue(ScriptedResponse::eventStream()
                       .hold()
                       .data(delta("reasoning", "Let me think."))
                       .hold()
                       .data(delta("content", "# Answer\n\nThe **result**."))
                       .hold()
                       .done());
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    ASSERT_TRUE(showsResponse());
    EXPECT_EQ(phases, QList<PanelPhase>{PanelPhase::response});
    EXPECT_EQ(modelNameLabel().text(), "model-x");

    // Nothing yet: the placeholder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    EXPECT_TRUE(placeholder().isVisible());
    EXPECT_EQ(placeholder().findChild<QLabel*>()->text(), "处理中...");
    EXPECT_FALSE(hasCopyButton());

    // Reasoning arrives: "思考中..." above the growing text.
    server.release();
    ReasoningSection& reasoning = reasoningSection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reasoning.isVisible(); }, kWaitMSecs));
    EXPECT_FALSE(placeholder().isVisible());
    EXPECT_TRUE(thinkingRow().isVisible());
    EXPECT_EQ(thinkingRow().findChild<QLabel*>()->text(), "思考中...");
    EXPECT_EQ(reasoningText().text(), "Let me think.");
    EXPECT_FALSE(disclosure().isVisible());

    // The answer begins: the reasoning folds into "思考过程", the answer shows, the copy button comes.
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerView().isVisible(); }, kWaitMSecs));
    EXPECT_FALSE(thinkingRow().isVisible());
    EXPECT_TRUE(disclosure().isVisible());
    EXPECT_EQ(disclosure().text(), "思考过程");
    EXPECT_FALSE(reasoningText().isVisible());
    EXPECT_TRUE(hasCopyButton());
    EXPECT_EQ(copyButton().title(), "复制全部");
    // The live text as plain text, until a snapshot renders it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Depending on timing, the live text is still a plain-text view or already a rendered
            // snapshot; either form with the full source passes.
            const StreamingMarkdownContentView& answer = answerView();
            return (answer.plainTextView() && answer.plainTextView()->text() == "# Answer\n\nThe **result**.") ||
                   (answer.blockView() && answer.snapshot().source == "# Answer\n\nThe **result**.");
        },
        kWaitMSecs));

    // The end: the final render.
    server.release();
    // The final snapshot is read from the model's render store, then checked again in the answer
    // view, which must show it as blocks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().markdownRenderStore().snapshot().isFinal; }, kWaitMSecs));
    EXPECT_EQ(view->model().markdownRenderStore().snapshot().source, "# Answer\n\nThe **result**.");
    // Shown as rendered blocks.
    EXPECT_TRUE(answerView().snapshot().isFinal);
    ASSERT_NE(answerView().blockView(), nullptr);

    // Unfolding shows the whole reasoning.
    QTest::mouseClick(&disclosure(), Qt::LeftButton);
    EXPECT_TRUE(view->model().reasoningExpanded());
    EXPECT_TRUE(reasoningText().isVisible());
    EXPECT_EQ(reasoningText().text(), "Let me think.");

    // Copy all puts the answer's source on the clipboard.
    QGuiApplication::clipboard()->setText("something else");
    // The clipboard was set to other text first, so the check proves the click copied.
    QTest::mouseClick(&copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "# Answer\n\nThe **result**.");

    // Back: the list again, the store empty, the phase told.
    QTest::mouseClick(&backButton(), Qt::LeftButton);
    EXPECT_FALSE(showsResponse());
    EXPECT_EQ(phases, (QList<PanelPhase>{PanelPhase::response, PanelPhase::promptList}));
    // Going back resets the render store to the empty snapshot.
    EXPECT_EQ(view->model().markdownRenderStore().snapshot(), assistant::MarkdownRenderSnapshot::empty());

    // A second request in the same panel finds the reasoning still unfolded.
    server.enqueue(
        ScriptedResponse::eventStream().data(delta("reasoning", "Again.")).data(delta("content", "Second.")).done());
    // The unfolded state lives in the view's model, so the second answer opens with the disclosure
    // still checked.
    QTest::mouseClick(rows()[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 2 && !service.isLoading(); }, kWaitMSecs));
    EXPECT_TRUE(disclosure().isChecked());
    EXPECT_TRUE(reasoningText().isVisible());
    EXPECT_EQ(reasoningText().text(), "Again.");
}

// Each reasoning fragment costs what it adds, not what came before it: the panel answers all along.
TEST_F(PresetPromptViewTest, ALongReasoningCostsEachFragmentOnlyItsOwnLength) {
    // There are 200 000 fragments of the nine-character "thinking.", which must add up to 9 × 200
    // 000 = 1 800 000 characters with no error. A plain QEventLoop, quit when loading ends or
    // after 120 s, keeps events flowing. The time and stall limits apply only when kSanitizedBuild
    // is false.
    constexpr int kFragments = 200'000;
    server.enqueue(ScriptedResponse::eventStream()
                       .repeat("data: " + delta("reasoning", "thinking.") + "\n\n", kFragments)
                       .data(delta("content", "Done."))
                       .done());
    makeView();
    testsupport::StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    // The event loop turns without pause, as the program's does.
    QEventLoop loop;
    QObject::connect(&service, &AIService::isLoadingChanged, &loop, [&] {
        if (!service.isLoading()) loop.quit();
    });
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    loop.exec();
    ASSERT_FALSE(service.isLoading());
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(service.reasoningText().size(), 9 * kFragments);
    EXPECT_FALSE(service.errorMessage());
    // Before: 33 s in all, the last fragments costing the most.
    if (!testsupport::kSanitizedBuild) {
        EXPECT_LT(elapsed, 15'000);
        EXPECT_LT(stalls.longestMs(), 1000);
    }
    // Unfolded, the section shows all of it.
    disclosure().click();
    // The unfolded section holds the very text the service gathered.
    EXPECT_EQ(reasoningText().text(), service.reasoningText());
}

// Unfolding a long reasoning lays it out a piece per turn of the event loop, as it was laid out
// while it streamed: the panel keeps answering. Before, unfolding 8 MB of short lines measured the
// unwrapped width of each line at once: 5.8 to 8.3 s (17 ms since).
TEST_F(PresetPromptViewTest, UnfoldingALongReasoningKeepsThePanelAnswering) {
    // Each fragment is 32 768 lines of "a\n", which is 65 536 characters. The fragment count fills
    // AIService::kMaxAnswerLength, cut to a tenth when kSanitizedBuild is set. Stalls are measured
    // only across the click that unfolds the section and the second after it.
    const QString fragment = QStringLiteral("a\n").repeated(32 * 1024);
    // The stall is measured without the sanitizers only; with them, a tenth does for the rest.
    const int fragments = int(AIService::kMaxAnswerLength / fragment.size()) / (testsupport::kSanitizedBuild ? 10 : 1);
    server.enqueue(ScriptedResponse::eventStream()
                       .repeat("data: " + delta("reasoning", fragment) + "\n\n", fragments)
                       .data(delta("content", "Done."))
                       .done());
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isLoading(); }, 120'000));
    // The reasoning arrived whole and is still folded, so unfolding it is the first time it is
    // laid out open.
    ASSERT_EQ(service.reasoningText().size(), fragments * fragment.size());
    ASSERT_FALSE(reasoningText().isVisible());
    QTest::qWait(100);

    testsupport::StallMeter stalls;
    QTest::mouseClick(&disclosure(), Qt::LeftButton);
    QTest::qWait(1000);
    EXPECT_TRUE(reasoningText().isVisible());
    EXPECT_EQ(reasoningText().text(), service.reasoningText());
    if (!testsupport::kSanitizedBuild) {
        EXPECT_LT(stalls.longestMs(), 1000);
    }
}

// Back during a held stream stops loading at once. The release afterwards only lets the server
// finish the abandoned reply.
TEST_F(PresetPromptViewTest, BackWhileStreamingStopsTheRequest) {
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "Partial")).hold().done());
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.responseText() == "Partial"; }, kWaitMSecs));
    QTest::mouseClick(&backButton(), Qt::LeftButton);
    EXPECT_FALSE(service.isLoading());
    EXPECT_FALSE(showsResponse());
    // The next request must start clean: no answer text, no answer view, no copy button, and
    // scrolling set to follow the bottom.
    server.release();

    // Choosing again starts from an empty answer.
    server.enqueue(ScriptedResponse::eventStream().hold().done());
    QTest::mouseClick(rows()[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 2; }, kWaitMSecs));
    EXPECT_TRUE(service.responseText().isEmpty());
    EXPECT_FALSE(answerView().isVisible());
    EXPECT_FALSE(hasCopyButton());
    EXPECT_EQ(view->model().scrollCoordinator().state(), AutoScrollState::followingBottom);
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isLoading(); }, kWaitMSecs));
}

// The connection closes mid-stream after reasoning and some content. The error label sits at or
// below the answer's bottom edge, reasoning and the partial answer stay, and copy yields the
// partial text.
TEST_F(PresetPromptViewTest, AFailureAfterSomeTextShowsThePartialAnswerWithTheErrorUnderIt) {
    server.enqueue(ScriptedResponse::eventStream()
                       .data(delta("reasoning", "Hmm."))
                       .data(delta("content", "Half an answer"))
                       .closeMidStream());
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.errorMessage().has_value(); }, kWaitMSecs));
    EXPECT_TRUE(errorLabel().isVisible());
    EXPECT_EQ(errorLabel().text(), *service.errorMessage());
    EXPECT_TRUE(reasoningSection().isVisible());
    ASSERT_TRUE(answerView().isVisible());
    EXPECT_FALSE(placeholder().isVisible());
    EXPECT_GE(errorLabel().geometry().top(), answerView().geometry().bottom());
    ASSERT_TRUE(hasCopyButton());
    QTest::mouseClick(&copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Half an answer");
}

// An error object arriving after reasoning but before any content hides both reasoning and answer,
// leaving the server's message alone.
TEST_F(PresetPromptViewTest, AnErrorWithoutAnswerTextIsShownAlone) {
    server.enqueue(ScriptedResponse::eventStream()
                       .data(delta("reasoning", "Hmm."))
                       .data(R"({"error":{"message":"Rate limit exceeded"}})")
                       .done());
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.errorMessage().has_value(); }, kWaitMSecs));
    EXPECT_EQ(errorLabel().text(), "Rate limit exceeded");
    EXPECT_FALSE(reasoningSection().isVisible());
    EXPECT_FALSE(answerView().isVisible());
}

// A good status over a body that is no event stream: what the server said shows as the error, not
// as an empty answer.
TEST_F(PresetPromptViewTest, AReplyThatIsNoEventStreamShowsTheServersWordsAsTheError) {
    // Each case builds a fresh view, but the server's request count is cumulative, so the wait
    // needs only a count above zero and loading finished.
    struct Case {
        ScriptedResponse reply;
        QString error;
    };
    const Case cases[] = {
        {ScriptedResponse::withStatus(200, R"({"error":{"message":"You exceeded your current quota"}})"),
         "You exceeded your current quota"},
        {ScriptedResponse::withStatus(200, "Upstream unavailable", "text/plain"), "Upstream unavailable"},
    };
    for (const Case& c : cases) {
        server.enqueue(c.reply);
        makeView();
        QTest::mouseClick(rows()[0], Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() > 0 && !service.isLoading(); }, kWaitMSecs));
        EXPECT_TRUE(errorLabel().isVisible()) << c.error.toStdString();
        EXPECT_EQ(errorLabel().text(), c.error);
        EXPECT_FALSE(answerView().isVisible());
        EXPECT_FALSE(placeholder().isVisible());
    }
}

// What a sloppy or hostile server sends shows as it meant it: keep-alives alone end as an empty
// answer, a completion sent whole is the answer, and bytes that are no text or an event cut short are
// told in a sentence.
TEST_F(PresetPromptViewTest, ServerRepliesShowAsTheyWereMeant) {
    // A single event carrying the content "Hi", reused by the two malformed cases.
    const QByteArray event = "data: " + delta("content", "Hi") + "\n\n";
    struct Case {
        const char* shape;
        ScriptedResponse reply;
        QString answer;
        QString reasoning;
        std::optional<QString> error;
    };
    // A non-JSON data line and a padded [DONE] end with no answer and no error. A whole completion
    // object yields both answer and reasoning. A body declared gzip twice and a Content-Length of
    // 20 over a longer close-delimited body each give their own fixed error sentence.
    const Case cases[] = {
        {"keep-alives", ScriptedResponse::eventStream().data("ping").data("[DONE] "), "", "", std::nullopt},
        {"completion sent whole",
         ScriptedResponse::withStatus(200, R"({"choices":[{"message":{"reasoning":"Hmm.","content":"**Hello**"}}]})"),
         "**Hello**", "Hmm.", std::nullopt},
        {"gzip, gzip",
         ScriptedResponse::eventStream()
             .header("Content-Encoding", "gzip, gzip")
             .send(testsupport::gzipBomb(testsupport::gzipBomb(event, event.size()), 1)),
         "", "", QString::fromUtf8("服务器发送的内容不是有效的 UTF-8 文本，未能读取。")},
        {"cut first event",
         ScriptedResponse::eventStream()
             .framing(ScriptedResponse::Framing::closeDelimited)
             .header("Content-Length", "20")
             .send(event),
         "", "", QString::fromUtf8("服务器发送的事件在中途被截断，未能读取。")},
    };
    for (const Case& c : cases) {
        server.enqueue(c.reply);
        makeView();
        QTest::mouseClick(rows()[0], Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() > 0 && !service.isLoading(); }, kWaitMSecs));
        EXPECT_EQ(errorLabel().isVisible(), c.error.has_value()) << c.shape;
        if (c.error) {
            EXPECT_EQ(errorLabel().text(), *c.error) << c.shape;
        }
        EXPECT_FALSE(placeholder().isVisible()) << c.shape;
        EXPECT_EQ(answerView().isVisible(), !c.answer.isEmpty()) << c.shape;
        EXPECT_EQ(reasoningSection().isVisible(), !c.reasoning.isEmpty()) << c.shape;
        // When an answer shows, its final snapshot must match the expected source, and unfolding
        // the disclosure shows the expected reasoning.
        if (!c.answer.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return answerView().snapshot().isFinal; }, kWaitMSecs)) << c.shape;
            EXPECT_EQ(answerView().snapshot().source, c.answer) << c.shape;
            EXPECT_TRUE(disclosure().isVisible()) << c.shape;
            QTest::mouseClick(&disclosure(), Qt::LeftButton);
            EXPECT_EQ(reasoningText().text(), c.reasoning) << c.shape;
        }
    }
}

// With an empty key, the answer face opens with the error and no request reaches the server.
TEST_F(PresetPromptViewTest, WithoutAKeyTheAnswerFaceShowsWhatToDo) {
    settings.setApiKey("");
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    EXPECT_TRUE(showsResponse());
    EXPECT_TRUE(errorLabel().isVisible());
    EXPECT_EQ(errorLabel().text(), "请先在设置中填写 API Key。");
    EXPECT_EQ(server.requestCount(), 0);
}

// Changing the model during a held request relabels the answer face at once, with the prefix cut.
TEST_F(PresetPromptViewTest, TheModelNameFollowsTheSettings) {
    server.enqueue(ScriptedResponse::eventStream().hold().done());
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    settings.setModelName("another/one");
    EXPECT_EQ(modelNameLabel().text(), "one");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isLoading(); }, kWaitMSecs));
}

// A click on the pin button is reported through the view's pinStateChanged. Setting the state from
// code changes it without a second report.
TEST_F(PresetPromptViewTest, PinButtonIsBoundBothWays) {
    makeView();
    QList<PinState> reported;
    QObject::connect(view.get(), &PresetPromptView::pinStateChanged, [&](PinState state) { reported.append(state); });
    QTest::mouseClick(&response().pinButton(), Qt::LeftButton);
    EXPECT_EQ(reported, QList<PinState>{PinState::pinned});
    view->setPinState(PinState::unpinned);
    EXPECT_EQ(view->pinState(), PinState::unpinned);
    EXPECT_EQ(reported.size(), 1);
}

// Adds access to the answer's scroll bar, synthetic wheel events on its viewport, and a wait for a
// shown snapshot.
class ScrollFollowingTest : public PresetPromptViewTest {
protected:
    QScrollBar& bar() { return *scrollArea().verticalScrollBar(); }

    void wheel(int angleDelta) {
        QWidget* viewport = scrollArea().viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // A positive angle delta scrolls up, and 120 is one notch. The event goes straight to the
        // viewport, with no scroll phase and not inverted.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }

    // Waits until a snapshot of the text is shown and its layout has settled.
    bool waitForSnapshotOf(const QString& text) {
        const bool shown = QTest::qWaitFor(
            [&] {
                return view->model().markdownRenderStore().snapshot().source == text &&
                       answerView().snapshot().source == text;
            },
            kWaitMSecs);
        // Polls every 20 ms, for at most 100 turns, until two reads of the scroll range agree. It
        // returns only whether the snapshot showed.
        int range = -1;
        for (int turns = 0; turns < 100 && range != bar().maximum(); ++turns) {
            range = bar().maximum();
            QTest::qWait(20);
        }
        return shown;
    }
};

// Sixty paragraphs overflow the default 380 × 360 view, so the answer gets a scroll range.
TEST_F(ScrollFollowingTest, FollowsTheEndUntilTheUserScrollsAwayAndAgainWhenBack) {
    QString text;
    for (int i = 1; i <= 60; ++i) text += "Line " + QString::number(i) + "\n\n";
    ScriptedResponse stream = ScriptedResponse::eventStream();
    stream.data(delta("content", text)).hold().data(delta("content", "More.\n\nAnd more.\n\nAnd more.")).hold().done();
    server.enqueue(stream);
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);

    ASSERT_TRUE(waitForSnapshotOf(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar().maximum() > 0 && bar().value() == bar().maximum(); }, kWaitMSecs));

    // The user scrolls up: following stops, and the answer grows without moving the view.
    wheel(120 * 5);
    QTest::qWait(10);
    // Five notches up must leave the bar at least 24 points from the end. After that, the growing
    // text must not move the value.
    ASSERT_GE(bar().maximum() - bar().value(), 24);
    EXPECT_EQ(view->model().scrollCoordinator().state(), AutoScrollState::userBrowsing);
    const int browsedTo = bar().value();
    server.release();
    const QString grown = text + "More.\n\nAnd more.\n\nAnd more.";
    ASSERT_TRUE(waitForSnapshotOf(grown));
    QTest::qWait(20);
    EXPECT_EQ(bar().value(), browsedTo);
    // Expected false here, after the wheel events, while the view keeps its place.
    EXPECT_FALSE(view->model().isUserScrollingResponse());

    // Back to the end by hand: following again, and the next snapshot scrolls to the end.
    while (bar().value() < bar().maximum()) {
        // Each pass scrolls one notch down. A notch that leaves the value unchanged ends the loop,
        // so the loop cannot spin if the end is out of reach.
        const int before = bar().value();
        wheel(-120);
        if (bar().value() == before) break;
    }
    EXPECT_EQ(view->model().scrollCoordinator().state(), AutoScrollState::followingBottom);
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().markdownRenderStore().snapshot().isFinal; }, kWaitMSecs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar().value() == bar().maximum(); }, kWaitMSecs));
}

// Setting the bar's value from code, unlike a wheel event, leaves the coordinator following the
// bottom.
TEST_F(ScrollFollowingTest, ScrollingByTheProgramIsNotTheUsers) {
    QString text;
    for (int i = 1; i <= 60; ++i) text += "Line " + QString::number(i) + "\n\n";
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", text)).done());
    makeView();
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    ASSERT_TRUE(waitForSnapshotOf(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar().maximum() > 0; }, kWaitMSecs));
    bar().setValue(0);
    EXPECT_EQ(view->model().scrollCoordinator().state(), AutoScrollState::followingBottom);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isLoading(); }, kWaitMSecs));
}

}  // namespace
}  // namespace ui
