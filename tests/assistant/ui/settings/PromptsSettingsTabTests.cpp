/*
 * Tests for the prompts tab of the settings view and the list it shows. PromptsSettingsTabTest
 * builds a view over in-memory stores holding three prompts and checks each change three ways: the
 * settings' list, the titles decoded back from the defaults store, and the titles the rows show.
 * Rows are list items carrying widgets that are found by object name, and drops are handed
 * straight to the list's drop handler. PromptsTabOfANewWindowTest instead shows a settings window
 * first and reaches the tab with a real click on its tab bar. It then checks layout, elision and
 * selection colours as they are first drawn, using clicks delivered to the window as platform
 * input is.
 */
#include "assistant/ui/settings/PromptsSettingsTab.h"

#include "assistant/ui/settings/PromptEditorSheet.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "assistant/ui/widgets/ElidedLabel.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "tests/assistant/ui/settings/SettingsTestSupport.h"

#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace ui {
namespace {

using assistant::CustomPrompt;
using settingstest::openSheet;
using settingstest::part;
using settingstest::rowChild;

// The titles in list order, so lists compare without their ids or texts.
QStringList titles(const QList<CustomPrompt>& prompts) {
    QStringList result;
    for (const CustomPrompt& prompt : prompts) result << prompt.title;
    return result;
}

class PromptsSettingsTabTest : public ::testing::Test {
protected:
    // The view exists before the three prompts are set, so its tab must follow that change to show
    // "one", "two", "three".
    PromptsSettingsTabTest() : view(stores.settings, held.fetcher()) {
        settings().setCustomPrompts({CustomPrompt::make("1", "one", "first {{text}}"),
                                     CustomPrompt::make("2", "two", "second"),
                                     CustomPrompt::make("3", "three", "third\nline")});
    }

    assistant::SettingsManager& settings() { return stores.settings; }
    // The tab is looked up by object name on every call.
    PromptsSettingsTab& tab() { return *part<PromptsSettingsTab>(view, "promptsTab"); }
    ReorderableListWidget* list() { return part<ReorderableListWidget>(tab(), "promptList"); }
    // The prompts as stored, read back from the defaults store.
    QStringList storedTitles() {
        // With no stored value an empty string is decoded. When decoding gives nothing, a
        // one-entry list saying so is returned, so the expectation fails with a readable message.
        auto stored = CustomPrompt::decodeList(stores.defaults.data("customPrompts").value_or(""));
        return stored ? titles(*stored) : QStringList{"<nothing stored>"};
    }
    // Drops the selected row at `position` (viewport coordinates). Handed to the list's drop handler
    // directly: the application delivers drops only to the target of a drag it runs itself.
    void dropSelectionAt(QPoint position) {
        // The local subclass only serves to reach the protected dropEvent. The member pointer is
        // taken inside a derived class, where that is allowed, and the call through it dispatches
        // virtually to the list's own handler.
        struct DropHandler : ReorderableListWidget {
            static void drop(ReorderableListWidget* list, QDropEvent* event) {
                (list->*(&DropHandler::dropEvent))(event);
            }
        };
        // The MIME data is made from the selected indexes as a drag would make it. It is kept here
        // for the whole call, because the event only points at it.
        std::unique_ptr<QMimeData> mime(list()->model()->mimeData(list()->selectionModel()->selectedIndexes()));
        // A move with the left button, at the given viewport position.
        QDropEvent drop(QPointF(position), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        DropHandler::drop(list(), &drop);
    }
    QStringList shownTitles() {
        QStringList result;
        // fullText gives the unelided title, so long titles compare whole.
        for (int i = 0; i < list()->count(); ++i) result << rowChild<ElidedLabel>(list(), i, "titleLabel")->fullText();
        return result;
    }

    settingstest::TestSettings stores;
    settingstest::HeldFetcher held;
    // The view comes last, so the stores and the fetcher are built before it and destroyed after
    // it.
    SettingsView view;
};

TEST_F(PromptsSettingsTabTest, RowsShowThePromptsInStoredOrder) {
    EXPECT_EQ(shownTitles(), (QStringList{"one", "two", "three"}));
    // The prompt label keeps the line break in its full text.
    EXPECT_EQ(rowChild<ElidedLabel>(list(), 2, "promptLabel")->fullText(), "third\nline");
    EXPECT_EQ(part<QPushButton>(tab(), "addButton")->text(), "添加提示词");
    EXPECT_EQ(part<QPushButton>(tab(), "restoreDefaultsButton")->text(), "恢复默认");
}

TEST_F(PromptsSettingsTabTest, DroppingTheLastRowOnTheFirstMovesItToTheTop) {
    // The drop points come from row geometry, so the tab is made current and the view is shown
    // before any rows are measured.
    view.show();
    part<QTabWidget>(view, "tabs")->setCurrentWidget(&tab());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    list()->setCurrentRow(2);
    const QRect firstRow = list()->visualItemRect(list()->item(0));
    // 5 right and 2 down from the first row's corner lies in its upper part, so the selected row 2
    // ("three") goes before it.
    dropSelectionAt(firstRow.topLeft() + QPoint(5, 2));
    // One move must reach the settings, the store and the rows.
    EXPECT_EQ(titles(settings().customPrompts()), (QStringList{"three", "one", "two"}));
    EXPECT_EQ(storedTitles(), (QStringList{"three", "one", "two"}));
    EXPECT_EQ(shownTitles(), (QStringList{"three", "one", "two"}));

    // Dropped on the lower half of the last row: to the end.
    list()->setCurrentRow(0);
    const QRect lastRow = list()->visualItemRect(list()->item(2));
    // One pixel above the bottom of row 2 is its lower half. With row 0 ("three") selected,
    // "three" moves to the end, which restores one, two, three.
    dropSelectionAt(QPoint(lastRow.left() + 5, lastRow.bottom() - 1));
    EXPECT_EQ(storedTitles(), (QStringList{"one", "two", "three"}));
}

TEST_F(PromptsSettingsTabTest, ChangesKeepTheScrollPositionAndTheRowUnderThePointer) {
    QList<CustomPrompt> many;
    // 40 rows are more than the list shows at once; the ASSERT_GT below confirms that it can
    // scroll.
    for (int i = 0; i < 40; ++i) many << CustomPrompt::make("⭐", QStringLiteral("prompt %1").arg(i), "text");
    settings().setCustomPrompts(many);
    view.show();
    part<QTabWidget>(view, "tabs")->setCurrentWidget(&tab());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Halfway down, there are rows both above and below the viewport.
    bar->setValue(bar->maximum() / 2);

    // The pointer on a row: that row's prompt is edited and a prompt above it deleted; the edited
    // row stays under the pointer.
    const QModelIndex pointed = list()->indexAt(list()->viewport()->rect().center());
    ASSERT_TRUE(pointed.isValid());
    const int row = pointed.row();
    const QRect before = list()->visualRect(pointed);
    QCursor::setPos(list()->viewport()->mapToGlobal(before.center()));
    QList<CustomPrompt> edited = settings().customPrompts();
    edited[row].title = "edited";
    // Removing the first prompt moves the edited one from `row` to `row - 1`, for example from 20
    // to 19. The list must scroll by one row so that it stays at the same place under the pointer.
    edited.removeAt(0);
    settings().setCustomPrompts(edited);
    EXPECT_EQ(list()->indexAt(list()->viewport()->mapFromGlobal(QCursor::pos())).row(), row - 1);
    EXPECT_EQ(rowChild<ElidedLabel>(list(), row - 1, "titleLabel")->fullText(), "edited");
    EXPECT_EQ(list()->visualRect(list()->model()->index(row - 1, 0)), before);

    // With the pointer elsewhere, a change keeps the scroll position.
    QCursor::setPos(view.mapToGlobal(QPoint(-50, -50)));
    const int kept = bar->value();
    edited.removeAt(0);
    settings().setCustomPrompts(edited);
    EXPECT_EQ(bar->value(), kept);
    // A kept value of 0 would also match an unscrolled list, so the position must be above 0.
    EXPECT_GT(kept, 0);
}

TEST_F(PromptsSettingsTabTest, DeleteRemovesEveryPromptWithThatIdAndOnlyThose) {
    QList<CustomPrompt> prompts = settings().customPrompts();
    // The twin shares id "2" with the second prompt, so one delete must remove both "two" and "two
    // again".
    CustomPrompt twin = prompts[1];
    twin.title = "two again";
    prompts.append(twin);
    settings().setCustomPrompts(prompts);

    rowChild<QToolButton>(list(), 1, "deleteButton")->click();
    EXPECT_EQ(storedTitles(), (QStringList{"one", "three"}));
    EXPECT_EQ(shownTitles(), (QStringList{"one", "three"}));
}

TEST_F(PromptsSettingsTabTest, RestoreDefaultsReplacesTheWholeList) {
    part<QPushButton>(tab(), "restoreDefaultsButton")->click();
    // The whole list is replaced by the defaults, in the settings and in the store.
    EXPECT_EQ(settings().customPrompts(), CustomPrompt::defaults());
    EXPECT_EQ(storedTitles(), titles(CustomPrompt::defaults()));

    settings().setCustomPrompts({});
    EXPECT_EQ(list()->count(), 0);
    part<QPushButton>(tab(), "restoreDefaultsButton")->click();
    // Restoring also works from an empty list; 5 rows is the size of CustomPrompt::defaults() as
    // this test expects it.
    EXPECT_EQ(list()->count(), 5);
}

TEST_F(PromptsSettingsTabTest, AddingThenCancellingLeavesTheListAlone) {
    // The write count is taken before adding, to prove that cancelling writes nothing.
    const int writes = stores.defaults.writeCount();
    part<QPushButton>(tab(), "addButton")->click();
    PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(view);
    ASSERT_TRUE(sheet);
    QTest::keyClicks(part<QLineEdit>(*sheet, "titleField"), "draft");
    part<QPushButton>(*sheet, "cancelButton")->click();
    // No visible sheet remains; a closed one may still exist hidden until it is deleted.
    EXPECT_EQ(openSheet<PromptEditorSheet>(view), nullptr);
    EXPECT_EQ(stores.defaults.writeCount(), writes);
    EXPECT_EQ(shownTitles(), (QStringList{"one", "two", "three"}));
}

TEST_F(PromptsSettingsTabTest, ANewPromptSavedWithOnlyATitleIsAppended) {
    part<QPushButton>(tab(), "addButton")->click();
    PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(view);
    ASSERT_TRUE(sheet);
    // Only a title is typed, so the icon and text keep the values a new prompt starts with.
    QTest::keyClicks(part<QLineEdit>(*sheet, "titleField"), "new");
    part<QPushButton>(*sheet, "saveButton")->click();

    ASSERT_EQ(settings().customPrompts().size(), 4);
    const CustomPrompt& added = settings().customPrompts().last();
    EXPECT_EQ(added.title, "new");
    EXPECT_EQ(added.icon, "star");
    EXPECT_EQ(added.systemPrompt, "{{text}}");
    EXPECT_EQ(storedTitles(), (QStringList{"one", "two", "three", "new"}));
    EXPECT_EQ(openSheet<PromptEditorSheet>(view), nullptr);
}

TEST_F(PromptsSettingsTabTest, AnEditedPromptKeepsItsPlace) {
    // A copy taken before the edit, to compare the id and text afterwards.
    const CustomPrompt original = settings().customPrompts()[1];
    rowChild<QToolButton>(list(), 1, "editButton")->click();
    PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(view);
    ASSERT_TRUE(sheet);
    // A copy of the prompt, as it is.
    EXPECT_EQ(part<QLineEdit>(*sheet, "iconField")->text(), original.icon);
    EXPECT_EQ(part<QLineEdit>(*sheet, "titleField")->text(), "two");
    EXPECT_EQ(part<QPlainTextEdit>(*sheet, "promptField")->toPlainText(), original.systemPrompt);

    // Selecting all first makes the typed "2nd" replace "two".
    part<QLineEdit>(*sheet, "titleField")->selectAll();
    QTest::keyClicks(part<QLineEdit>(*sheet, "titleField"), "2nd");
    part<QLineEdit>(*sheet, "iconField")->setText("✌");
    part<QPushButton>(*sheet, "saveButton")->click();

    EXPECT_EQ(storedTitles(), (QStringList{"one", "2nd", "three"}));
    const CustomPrompt& saved = settings().customPrompts()[1];
    EXPECT_EQ(saved.id, original.id);
    EXPECT_EQ(saved.icon, "✌");
    // The untouched text stays "second", and the prompt stays at index 1 with its id.
    EXPECT_EQ(saved.systemPrompt, "second");
}

// A settings window shown for the first time, as after a start: the prompts tab has never been
// shown and its list was built while the window was hidden.
class PromptsTabOfANewWindowTest : public ::testing::Test {
protected:
    // The prompts are stored before the view exists, so its list is built from them while no
    // window is shown.
    void open(const QList<CustomPrompt>& prompts) {
        stores.settings.setCustomPrompts(prompts);
        view = new SettingsView(stores.settings, held.fetcher());
        window = std::make_unique<SettingsWindow>(view);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // To the tab as the user goes there: a click on its title.
        QTabBar* bar = part<QTabWidget>(*view, "tabs")->tabBar();
        // Tab 1 is the prompts tab, as the assertion below checks.
        click(*bar, bar->tabRect(1).center());
        ASSERT_TRUE(part<PromptsSettingsTab>(*view, "promptsTab")->isVisible());
    }

    ReorderableListWidget& list() { return *part<ReorderableListWidget>(*view, "promptList"); }

    /// A click of the mouse at `point` of `widget` (its middle by default), delivered to the window
    /// as the platform delivers it: to whatever stands there.
    void click(const QWidget& widget, std::optional<QPoint> point = {}) {
        // The point is mapped into window coordinates and sent to the window's handle. The event
        // reaches whatever widget stands there, so a clipped or covered button misses the click.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          widget.mapTo(window.get(), point.value_or(widget.rect().center())));
    }

    /// Where `part` of a row stands in the list's viewport.
    QRect inViewport(const QWidget& part) { return QRect(part.mapTo(list().viewport(), QPoint(0, 0)), part.size()); }

    settingstest::TestSettings stores;
    settingstest::HeldFetcher held;
    SettingsView* view = nullptr;
    std::unique_ptr<SettingsWindow> window;
};

// `name` labels the case in SCOPED_TRACE output.
struct PromptListCase {
    const char* name;
    QList<CustomPrompt> prompts;
};

// 40 prompts, more than the list shows at once, each with the same text.
QList<CustomPrompt> manyPrompts() {
    QList<CustomPrompt> prompts;
    for (int i = 0; i < 40; ++i)
        prompts << CustomPrompt::make("⭐", QStringLiteral("prompt %1").arg(i), "text {{text}}");
    return prompts;
}

TEST_F(PromptsTabOfANewWindowTest, EveryRowShowsItsButtonsInsideTheList) {
    // Repeated 20 times, the title and text are far wider than any row.
    const QString longTitle = QString::fromUtf8("一个很长的标题 ").repeated(20);
    const QString longText = QStringLiteral("Explain the following text in every detail. ").repeated(20);
    const PromptListCase cases[] = {
        {"the built-in prompts", CustomPrompt::defaults()},
        {"a long title and a long prompt text",
         {CustomPrompt::make("1", "short", "text"), CustomPrompt::make("2", longTitle, longText)}},
        {"more prompts than the list shows at once", manyPrompts()},
    };
    for (const PromptListCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case builds a new view and window; assigning the new window deletes the previous
        // one.
        open(testCase.prompts);
        const QRect visible = list().viewport()->rect();
        ASSERT_EQ(list().count(), testCase.prompts.size());
        for (int row = 0; row < list().count(); ++row) {
            SCOPED_TRACE(row);
            // Each row is scrolled into view before it is measured, so only its own layout is
            // checked.
            list().scrollToItem(list().item(row));
            auto* title = rowChild<ElidedLabel>(&list(), row, "titleLabel");
            auto* text = rowChild<ElidedLabel>(&list(), row, "promptLabel");
            for (const char* name : {"editButton", "deleteButton"}) {
                auto* button = rowChild<QToolButton>(&list(), row, name);
                ASSERT_TRUE(button);
                EXPECT_TRUE(button->isVisible()) << name;
                // Each button must lie wholly inside the viewport, not merely be visible.
                EXPECT_TRUE(visible.contains(inViewport(*button))) << name << " stands outside the list";
                // Both labels must end left of each button, so the labels and buttons never
                // overlap.
                EXPECT_LT(inViewport(*title).right(), inViewport(*button).left()) << name;
                EXPECT_LT(inViewport(*text).right(), inViewport(*button).left()) << name;
            }
            // What does not fit is cut, with "…".
            for (ElidedLabel* label : {title, text}) {
                // Only a label whose full text is wider than the label must end with "…"; a text
                // that fits is not checked.
                const bool fits = label->fontMetrics().horizontalAdvance(label->fullText()) <= label->width();
                if (!fits) {
                    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
                }
            }
        }
        // Only the long-text case has 2 prompts (the defaults have 5, the other case 40). There,
        // row 1 must be elided in both labels.
        if (testCase.prompts.size() == 2) {
            EXPECT_TRUE(rowChild<ElidedLabel>(&list(), 1, "titleLabel")->text().endsWith(QChar(0x2026)));
            EXPECT_TRUE(rowChild<ElidedLabel>(&list(), 1, "promptLabel")->text().endsWith(QChar(0x2026)));
        }
    }
}

TEST_F(PromptsTabOfANewWindowTest, ClicksOnARowsButtonsEditAndDeleteItsPrompt) {
    open({CustomPrompt::make("1", "one", "first"), CustomPrompt::make("2", "two", "second")});

    // Real clicks on a freshly shown window reach the buttons of the right rows: row 1 edits
    // "two", row 0 deletes "one".
    click(*rowChild<QToolButton>(&list(), 1, "editButton"));
    PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(*view);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(part<QLineEdit>(*sheet, "titleField")->text(), "two");
    part<QPushButton>(*sheet, "cancelButton")->click();

    click(*rowChild<QToolButton>(&list(), 0, "deleteButton"));
    EXPECT_EQ(titles(stores.settings.customPrompts()), QStringList{"two"});
}

// How far apart two colours are: the largest difference of their red, green and blue.
int distance(const QColor& a, const QColor& b) {
    // For example, (10, 20, 30) and (0, 25, 0) give max(10, 5, 30) = 30.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The colour of `image` farthest from `background`: the ink of what is drawn on it.
QColor ink(const QImage& image, const QColor& background) {
    // Starting from the background, an image of one colour returns that colour.
    QColor farthest = background;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // A strict comparison keeps the first farthest pixel in scan order.
            if (distance(colour, background) > distance(farthest, background)) farthest = colour;
        }
    }
    return farthest;
}

TEST_F(PromptsTabOfANewWindowTest, ASelectedRowDrawsItsTextsInTheSelectedTextColour) {
    open({CustomPrompt::make("1", "one", "first"), CustomPrompt::make("2", "two", "second")});
    const QColor highlight = list().palette().color(QPalette::Highlight);
    const QColor onHighlight = list().palette().color(QPalette::HighlightedText);
    const QColor text = list().palette().color(QPalette::Text);
    // What the list shows of a part of a row: its background and the colour of its ink.
    struct Shown {
        QColor background;
        QColor ink;
    };
    const auto shown = [&](int row, const char* name) {
        // The viewport is grabbed and cropped to the part, so the selection background the list
        // paints behind the row's widgets is included.
        const QImage image =
            list().viewport()->grab().toImage().copy(inViewport(*rowChild<QWidget>(&list(), row, name)));
        // The part's top-left pixel is taken as its background.
        const QColor background = image.pixelColor(0, 0);
        return Shown{background, ink(image, background)};
    };
    const char* const parts[] = {"titleLabel", "promptLabel", "editButton", "deleteButton", "dragHandle"};

    click(*rowChild<QLabel>(&list(), 1, "titleLabel"));
    ASSERT_TRUE(list().item(1)->isSelected());
    // Over the selection colour, every text and symbol of the row in the colour of selected text,
    // the less important ones fainter.
    for (const char* name : parts) {
        SCOPED_TRACE(name);
        const Shown selected = shown(1, name);
        // The background must be within 16 of the selection colour.
        EXPECT_LT(distance(selected.background, highlight), 16);
        // The ink must be nearer the selected-text colour than the normal text colour, which still
        // allows fainter ink for minor parts.
        EXPECT_LT(distance(selected.ink, onHighlight), distance(selected.ink, text));
        // More than 60 apart keeps every part readable on the selection.
        EXPECT_GT(distance(selected.ink, selected.background), 60);
    }
    // The title, unlike the fainter parts, is drawn in the selected-text colour itself.
    EXPECT_LT(distance(shown(1, "titleLabel").ink, onHighlight), 16);

    // Once it is no longer selected, the row is drawn as the others are.
    click(*rowChild<QLabel>(&list(), 0, "titleLabel"));
    for (const char* name : {"titleLabel", "promptLabel"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(distance(shown(1, name).ink, text), distance(shown(1, name).ink, onHighlight));
    }
    EXPECT_LT(distance(shown(1, "titleLabel").ink, text), 16);
}

}  // namespace
}  // namespace ui
