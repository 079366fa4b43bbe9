#include "assistant/ui/settings/PromptsSettingsTab.h"

#include "assistant/ui/settings/PromptEditorSheet.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/widgets/ElidedLabel.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "tests/assistant/ui/settings/SettingsTestSupport.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ui {
namespace {

using assistant::CustomPrompt;
using settingstest::openSheet;
using settingstest::part;
using settingstest::rowChild;

QStringList titles(const QList<CustomPrompt>& prompts) {
    QStringList result;
    for (const CustomPrompt& prompt : prompts) result << prompt.title;
    return result;
}

class PromptsSettingsTabTest : public ::testing::Test {
protected:
    PromptsSettingsTabTest() : view(stores.settings, held.fetcher()) {
        settings().setCustomPrompts({CustomPrompt::make("1", "one", "first {{text}}"),
                                     CustomPrompt::make("2", "two", "second"),
                                     CustomPrompt::make("3", "three", "third\nline")});
    }

    assistant::SettingsManager& settings() { return stores.settings; }
    PromptsSettingsTab& tab() { return *part<PromptsSettingsTab>(view, "promptsTab"); }
    ReorderableListWidget* list() { return part<ReorderableListWidget>(tab(), "promptList"); }
    // The prompts as stored, read back from the defaults store.
    QStringList storedTitles() {
        auto stored = CustomPrompt::decodeList(stores.defaults.data("customPrompts").value_or(""));
        return stored ? titles(*stored) : QStringList{"<nothing stored>"};
    }
    // Drops the selected row at `position` (viewport coordinates). Handed to the list's drop handler
    // directly: the application delivers drops only to the target of a drag it runs itself.
    void dropSelectionAt(QPoint position) {
        struct DropHandler : ReorderableListWidget {
            static void drop(ReorderableListWidget* list, QDropEvent* event) {
                (list->*(&DropHandler::dropEvent))(event);
            }
        };
        std::unique_ptr<QMimeData> mime(list()->model()->mimeData(list()->selectionModel()->selectedIndexes()));
        QDropEvent drop(QPointF(position), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        DropHandler::drop(list(), &drop);
    }
    QStringList shownTitles() {
        QStringList result;
        for (int i = 0; i < list()->count(); ++i) result << rowChild<ElidedLabel>(list(), i, "titleLabel")->fullText();
        return result;
    }

    settingstest::TestSettings stores;
    settingstest::HeldFetcher held;
    SettingsView view;
};

TEST_F(PromptsSettingsTabTest, RowsShowThePromptsInStoredOrder) {
    EXPECT_EQ(shownTitles(), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(rowChild<ElidedLabel>(list(), 2, "promptLabel")->fullText(), "third\nline");
    EXPECT_EQ(part<QPushButton>(tab(), "addButton")->text(), "添加提示词");
    EXPECT_EQ(part<QPushButton>(tab(), "restoreDefaultsButton")->text(), "恢复默认");
}

TEST_F(PromptsSettingsTabTest, DroppingTheLastRowOnTheFirstMovesItToTheTop) {
    view.show();
    part<QTabWidget>(view, "tabs")->setCurrentWidget(&tab());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    list()->setCurrentRow(2);
    const QRect firstRow = list()->visualItemRect(list()->item(0));
    dropSelectionAt(firstRow.topLeft() + QPoint(5, 2));
    EXPECT_EQ(titles(settings().customPrompts()), (QStringList{"three", "one", "two"}));
    EXPECT_EQ(storedTitles(), (QStringList{"three", "one", "two"}));
    EXPECT_EQ(shownTitles(), (QStringList{"three", "one", "two"}));

    // Dropped on the lower half of the last row: to the end.
    list()->setCurrentRow(0);
    const QRect lastRow = list()->visualItemRect(list()->item(2));
    dropSelectionAt(QPoint(lastRow.left() + 5, lastRow.bottom() - 1));
    EXPECT_EQ(storedTitles(), (QStringList{"one", "two", "three"}));
}

TEST_F(PromptsSettingsTabTest, ChangesKeepTheScrollPositionAndTheRowUnderThePointer) {
    QList<CustomPrompt> many;
    for (int i = 0; i < 40; ++i) many << CustomPrompt::make("⭐", QStringLiteral("prompt %1").arg(i), "text");
    settings().setCustomPrompts(many);
    view.show();
    part<QTabWidget>(view, "tabs")->setCurrentWidget(&tab());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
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
    EXPECT_GT(kept, 0);
}

TEST_F(PromptsSettingsTabTest, DeleteRemovesEveryPromptWithThatIdAndOnlyThose) {
    QList<CustomPrompt> prompts = settings().customPrompts();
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
    EXPECT_EQ(settings().customPrompts(), CustomPrompt::defaults());
    EXPECT_EQ(storedTitles(), titles(CustomPrompt::defaults()));

    settings().setCustomPrompts({});
    EXPECT_EQ(list()->count(), 0);
    part<QPushButton>(tab(), "restoreDefaultsButton")->click();
    EXPECT_EQ(list()->count(), 5);
}

TEST_F(PromptsSettingsTabTest, AddingThenCancellingLeavesTheListAlone) {
    const int writes = stores.defaults.writeCount();
    part<QPushButton>(tab(), "addButton")->click();
    PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(view);
    ASSERT_TRUE(sheet);
    QTest::keyClicks(part<QLineEdit>(*sheet, "titleField"), "draft");
    part<QPushButton>(*sheet, "cancelButton")->click();
    EXPECT_EQ(openSheet<PromptEditorSheet>(view), nullptr);
    EXPECT_EQ(stores.defaults.writeCount(), writes);
    EXPECT_EQ(shownTitles(), (QStringList{"one", "two", "three"}));
}

TEST_F(PromptsSettingsTabTest, ANewPromptSavedWithOnlyATitleIsAppended) {
    part<QPushButton>(tab(), "addButton")->click();
    PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(view);
    ASSERT_TRUE(sheet);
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
    const CustomPrompt original = settings().customPrompts()[1];
    rowChild<QToolButton>(list(), 1, "editButton")->click();
    PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(view);
    ASSERT_TRUE(sheet);
    // A copy of the prompt, as it is.
    EXPECT_EQ(part<QLineEdit>(*sheet, "iconField")->text(), original.icon);
    EXPECT_EQ(part<QLineEdit>(*sheet, "titleField")->text(), "two");
    EXPECT_EQ(part<QPlainTextEdit>(*sheet, "promptField")->toPlainText(), original.systemPrompt);

    part<QLineEdit>(*sheet, "titleField")->selectAll();
    QTest::keyClicks(part<QLineEdit>(*sheet, "titleField"), "2nd");
    part<QLineEdit>(*sheet, "iconField")->setText("✌");
    part<QPushButton>(*sheet, "saveButton")->click();

    EXPECT_EQ(storedTitles(), (QStringList{"one", "2nd", "three"}));
    const CustomPrompt& saved = settings().customPrompts()[1];
    EXPECT_EQ(saved.id, original.id);
    EXPECT_EQ(saved.icon, "✌");
    EXPECT_EQ(saved.systemPrompt, "second");
}

}  // namespace
}  // namespace ui
