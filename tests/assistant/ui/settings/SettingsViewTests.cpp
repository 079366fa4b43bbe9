/*
 * Tests that SettingsView's state and its sheets stay in step. Setting the editing prompt opens an
 * editor sheet on that prompt, and the library flag shows the model library sheet. Each way a
 * sheet ends clears the matching state. The fixture stores an API key and two prompts and shows
 * the view, and the held fetcher records fetch calls, so presenting the library can be told apart
 * from fetching for it.
 */
#include "assistant/ui/settings/SettingsView.h"

#include "assistant/ui/settings/ModelLibrarySheet.h"
#include "assistant/ui/settings/PromptEditorSheet.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "tests/assistant/ui/settings/SettingsTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace ui {
namespace {

using assistant::CustomPrompt;
using settingstest::openSheet;
using settingstest::part;

class SettingsViewStateTest : public ::testing::Test {
protected:
    SettingsViewStateTest() : view(stores.settings, held.fetcher()) {
        stores.settings.setApiKey("sk-test");
        stores.settings.setCustomPrompts({one, two});
        view.show();
    }

    /// The title the open editor shows, or "<closed>".
    QString editorTitle() {
        // Only a visible sheet counts, and the title is read from its title field.
        const PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(view);
        return sheet ? part<QLineEdit>(*sheet, "titleField")->text() : QString("<closed>");
    }

    // These are declared before the stores, so they exist when the constructor stores them.
    const CustomPrompt one = CustomPrompt::make("1", "one", "first");
    const CustomPrompt two = CustomPrompt::make("2", "two", "second");
    settingstest::TestSettings stores;
    settingstest::HeldFetcher held;
    SettingsView view;
};

TEST_F(SettingsViewStateTest, TheEditingPromptOpensTheEditorAndClosingItClearsThePrompt) {
    EXPECT_EQ(view.editingPrompt(), std::nullopt);
    EXPECT_EQ(editorTitle(), "<closed>");

    view.setEditingPrompt(one);
    EXPECT_EQ(view.editingPrompt(), one);
    EXPECT_EQ(editorTitle(), "one");
    // Another prompt takes the place of the first: one editor, on the new prompt.
    view.setEditingPrompt(two);
    EXPECT_EQ(editorTitle(), "two");
    // Deferred deletions are run first, so a replaced sheet scheduled for deletion no longer
    // counts; exactly one sheet must remain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.findChildren<PromptEditorSheet*>().size(), 1);
    view.setEditingPrompt(std::nullopt);
    EXPECT_EQ(editorTitle(), "<closed>");

    // Every way the sheet ends clears the state, and the row's pencil sets it.
    const std::pair<const char*, std::function<void(PromptEditorSheet&)>> endings[] = {
        {"取消", [](PromptEditorSheet& sheet) { part<QPushButton>(sheet, "cancelButton")->click(); }},
        {"保存", [](PromptEditorSheet& sheet) { part<QPushButton>(sheet, "saveButton")->click(); }},
        {"Escape", [](PromptEditorSheet& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"the window's close button", [](PromptEditorSheet& sheet) { sheet.close(); }},
    };
    // Each ending is tried on a sheet opened by row 1's edit button, so the button must set the
    // state every time.
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        QListWidget* rows = part<ReorderableListWidget>(view, "promptList");
        settingstest::rowChild<QToolButton>(rows, 1, "editButton")->click();
        EXPECT_EQ(view.editingPrompt(), two);
        PromptEditorSheet* sheet = openSheet<PromptEditorSheet>(view);
        ASSERT_TRUE(sheet);
        end(*sheet);
        EXPECT_EQ(view.editingPrompt(), std::nullopt);
        EXPECT_EQ(editorTitle(), "<closed>");
    }
    // Saving the unchanged prompt and the other endings leave the stored list as it was.
    EXPECT_EQ(stores.settings.customPrompts(), (QList<CustomPrompt>{one, two}));
}

TEST_F(SettingsViewStateTest, TheLibraryFlagPresentsTheLibraryAndClosingItClearsTheFlag) {
    EXPECT_FALSE(view.isModelLibraryPresented());
    view.setModelLibraryPresented(true);
    EXPECT_TRUE(view.isModelLibraryPresented());
    EXPECT_NE(openSheet<ModelLibrarySheet>(view), nullptr);
    // Presenting the library through the flag alone must not call the fetcher.
    EXPECT_TRUE(held.calls.empty()) << "presenting the library alone fetches nothing";
    view.setModelLibraryPresented(false);
    EXPECT_EQ(openSheet<ModelLibrarySheet>(view), nullptr);

    // "添加模型" presents it and fetches; "关闭" ends it.
    part<QPushButton>(view, "addModelButton")->click();
    EXPECT_TRUE(view.isModelLibraryPresented());
    // The button both presents the library and makes exactly one fetch.
    EXPECT_EQ(held.calls.size(), 1u);
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    part<QPushButton>(*sheet, "closeButton")->click();
    EXPECT_FALSE(view.isModelLibraryPresented());
    EXPECT_EQ(openSheet<ModelLibrarySheet>(view), nullptr);
}

TEST_F(SettingsViewStateTest, ClosingTheWindowEndsBothSheetsAndTheirState) {
    view.setEditingPrompt(one);
    view.openModelLibrary();
    // A single close of the view must end both sheets and clear both pieces of state.
    view.close();
    EXPECT_EQ(view.editingPrompt(), std::nullopt);
    EXPECT_FALSE(view.isModelLibraryPresented());
    EXPECT_EQ(openSheet<PromptEditorSheet>(view), nullptr);
    EXPECT_EQ(openSheet<ModelLibrarySheet>(view), nullptr);
}

}  // namespace
}  // namespace ui
