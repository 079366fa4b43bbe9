/*
 * Tests for the prompt editor sheet: each test opens a sheet on a prompt through the fixture,
 * drives its fields and keys, and checks the header, the save button, the signals and whether the
 * sheet is still shown. Together they show that the header reads "新建提示词" while the title is empty
 * and "编辑提示词" once it holds any text, that saving needs both a title and a prompt text, and that a
 * saved prompt keeps the original's id.
 */
#include "assistant/ui/settings/PromptEditorSheet.h"

#include "tests/assistant/ui/settings/SettingsTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ui {
namespace {

using assistant::CustomPrompt;
using settingstest::part;

class PromptEditorSheetTest : public ::testing::Test {
protected:
    // Builds a fresh sheet on each call and attaches both spies before open(), so every signal the
    // shown sheet sends is counted.
    void open(const CustomPrompt& prompt) {
        sheet = std::make_unique<PromptEditorSheet>(prompt);
        saved = std::make_unique<QSignalSpy>(sheet.get(), &PromptEditorSheet::saveRequested);
        cancelled = std::make_unique<QSignalSpy>(sheet.get(), &PromptEditorSheet::cancelRequested);
        sheet->open();
    }

    std::unique_ptr<PromptEditorSheet> sheet;
    std::unique_ptr<QSignalSpy> saved;
    std::unique_ptr<QSignalSpy> cancelled;
};

TEST_F(PromptEditorSheetTest, ANewPromptStartsEmptyAndCannotBeSavedUntilTitled) {
    // A new prompt as the tab makes it: icon "star", no title and "{{text}}" as its text.
    open(CustomPrompt::make("star", "", "{{text}}"));
    EXPECT_EQ(sheet->size(), QSize(420, 380));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(part<QLabel>(*sheet, "headerLabel")->text(), "新建提示词");
    EXPECT_EQ(part<QLineEdit>(*sheet, "iconField")->text(), "star");
    EXPECT_EQ(part<QLineEdit>(*sheet, "titleField")->text(), "");
    EXPECT_EQ(part<QPlainTextEdit>(*sheet, "promptField")->toPlainText(), "{{text}}");
    EXPECT_FALSE(part<QPushButton>(*sheet, "saveButton")->isEnabled());

    // A single typed character is enough to switch the header and enable saving.
    QTest::keyClicks(part<QLineEdit>(*sheet, "titleField"), "T");
    EXPECT_EQ(part<QLabel>(*sheet, "headerLabel")->text(), "编辑提示词");
    EXPECT_TRUE(part<QPushButton>(*sheet, "saveButton")->isEnabled());
}

TEST_F(PromptEditorSheetTest, SaveIsEnabledOnlyWithATitleAndAPromptText) {
    open(CustomPrompt::make("i", "title", "text"));
    EXPECT_EQ(part<QLabel>(*sheet, "headerLabel")->text(), "编辑提示词");
    struct Case {
        const char* title;
        const char* text;
        bool enabled;
        const char* header;
    };
    // Both fields are set for each case before checking, so the cases do not depend on each other.
    // The header follows the title alone, while the button needs both fields. The last case shows
    // the same rule as the space title, for the prompt text.
    const Case cases[] = {
        {"title", "", false, "编辑提示词"},
        {"", "text", false, "新建提示词"},
        {" ", "text", true, "编辑提示词"},  // a space counts as a title
        {"t", " ", true, "编辑提示词"},
    };
    for (const Case& c : cases) {
        part<QLineEdit>(*sheet, "titleField")->setText(c.title);
        part<QPlainTextEdit>(*sheet, "promptField")->setPlainText(c.text);
        // The title and text are streamed so a failure names its case.
        EXPECT_EQ(part<QPushButton>(*sheet, "saveButton")->isEnabled(), c.enabled) << c.title << "/" << c.text;
        EXPECT_EQ(part<QLabel>(*sheet, "headerLabel")->text(), QString::fromUtf8(c.header));
    }
}

TEST_F(PromptEditorSheetTest, EscapeCancelsAndDropsTheEdits) {
    open(CustomPrompt::make("i", "title", "text"));
    // The typed " more" is never emitted: Escape ends the sheet through the cancel signal only.
    QTest::keyClicks(part<QLineEdit>(*sheet, "titleField"), " more");
    QTest::keyClick(part<QLineEdit>(*sheet, "titleField"), Qt::Key_Escape);
    EXPECT_EQ(cancelled->count(), 1);
    EXPECT_EQ(saved->count(), 0);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(PromptEditorSheetTest, ReturnSavesOnlyWhileSavingIsAllowed) {
    const CustomPrompt original = CustomPrompt::make("i", "", "text");
    open(original);
    // With an empty title, Return neither saves nor closes the sheet.
    QTest::keyClick(part<QLineEdit>(*sheet, "titleField"), Qt::Key_Return);
    EXPECT_EQ(saved->count(), 0);
    EXPECT_TRUE(sheet->isVisible());

    QTest::keyClicks(part<QLineEdit>(*sheet, "titleField"), "named");
    QTest::keyClick(part<QLineEdit>(*sheet, "titleField"), Qt::Key_Return);
    ASSERT_EQ(saved->count(), 1);
    // The prompt is the first argument of the first emission, read back from its QVariant.
    const CustomPrompt result = saved->at(0).at(0).value<CustomPrompt>();
    EXPECT_EQ(result.id, original.id);
    EXPECT_EQ(result.title, "named");
    EXPECT_EQ(result.systemPrompt, "text");
    EXPECT_EQ(cancelled->count(), 0);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(PromptEditorSheetTest, ReturnInThePromptTextIsALineBreak) {
    open(CustomPrompt::make("i", "title", "text"));
    // The cursor goes to the end so the line break lands after "text", which gives "text\n" below.
    part<QPlainTextEdit>(*sheet, "promptField")->moveCursor(QTextCursor::End);
    // Return here adds a line to the text; it does not save.
    QTest::keyClick(part<QPlainTextEdit>(*sheet, "promptField"), Qt::Key_Return);
    EXPECT_EQ(saved->count(), 0);
    part<QPushButton>(*sheet, "saveButton")->click();
    ASSERT_EQ(saved->count(), 1);
    EXPECT_EQ(saved->at(0).at(0).value<CustomPrompt>().systemPrompt, "text\n");
}

}  // namespace
}  // namespace ui
