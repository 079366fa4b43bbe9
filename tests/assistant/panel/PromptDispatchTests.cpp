/*
 * Table tests of the pure PromptDispatch functions. They cover how a preset or an instruction and
 * the selection become a ChatRequest of system text and user text, which favourite model entries
 * are kept, and which typed key selects which prompt number.
 */
#include "assistant/panel/PromptDispatch.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

using namespace PromptDispatch;

// Only the prompt text varies; the icon and the title are fixed.
CustomPrompt prompt(const QString& text) { return CustomPrompt::make("💡", "Test", text); }

TEST(PromptDispatch, MarkerPromptsBecomeTheUserMessage) {
    struct Case {
        const char* what;
        QString prompt;
        QString selection;
        // The first field is the system text and the second the user text; marker prompts leave
        // the system text empty.
        ChatRequest expected;
    };
    // Only the exact lowercase {{text}} is a marker. Without one, the prompt becomes the system
    // text and the selection the user text, for example "Explain this." and "S" give {"Explain
    // this.", "S"}. Inserted text is not scanned again for markers.
    const Case cases[] = {
        {"marker twice", "Compare {{text}} with {{text}}.", "S", {"", "Compare S with S."}},
        {"marker alone", "{{text}}", "S", {"", "S"}},
        {"selection holding a marker is inserted as it is", "Q: {{text}}", "a {{text}} b", {"", "Q: a {{text}} b"}},
        {"empty selection", "[{{text}}]", "", {"", "[]"}},
        {"capital marker is no marker", "Use {{TEXT}}", "S", {"Use {{TEXT}}", "S"}},
        {"no marker", "Explain this.", "S", {"Explain this.", "S"}},
        {"empty prompt", "", "S", {"", "S"}},
        {"broken marker", "{{text}", "S", {"{{text}", "S"}},
    };
    for (const Case& c : cases) EXPECT_EQ(requestForPrompt(prompt(c.prompt), c.selection), c.expected) << c.what;
}

TEST(PromptDispatch, InstructionThenTwoLineFeedsThenSelection) {
    EXPECT_EQ(requestForInstruction("Make it short", "Long text"), (ChatRequest{"", "Make it short\n\nLong text"}));
    // Not trimmed: an instruction of spaces is sent as it is.
    EXPECT_EQ(requestForInstruction("  ", "S"), (ChatRequest{"", "  \n\nS"}));
}

TEST(PromptDispatch, FavouriteEntriesDropOnlyEmptyOnes) {
    // Only empty strings are dropped; spaces, duplicates and order stay as given.
    EXPECT_EQ(favoriteModelEntries({"", "m1"}), QStringList{"m1"});
    EXPECT_EQ(favoriteModelEntries({"", ""}), QStringList{});
    EXPECT_EQ(favoriteModelEntries({" m ", "a/b", "a/b", ""}), (QStringList{" m ", "a/b", "a/b"}));
}

TEST(PromptDispatch, PromptNumberForKey) {
    struct Case {
        QString characters;
        qsizetype promptCount;
        std::optional<qsizetype> expected;
    };
    // A key counts when it parses as an integer from 1 to 9 that is also within promptCount: "+2"
    // and "02" give 2. "10" gives nothing even with 12 prompts, and so do an overflowing number
    // and any key when there are no prompts.
    const Case cases[] = {
        {"1", 5, 1},
        {"5", 5, 5},
        {"6", 5, std::nullopt},
        {"4", 3, std::nullopt},
        {"9", 12, 9},
        {"0", 12, std::nullopt},
        {"+2", 5, 2},
        {"-2", 5, std::nullopt},
        {"02", 5, 2},
        {"10", 12, std::nullopt},
        {"", 5, std::nullopt},
        {"+", 5, std::nullopt},
        {"a", 5, std::nullopt},
        {" 1", 5, std::nullopt},
        {"1 ", 5, std::nullopt},
        {"١", 5, std::nullopt},  // an Arabic-Indic digit is no decimal digit here
        {"99999999999999999999", 12, std::nullopt},
        {"1", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(promptNumberForKey(c.characters, c.promptCount), c.expected)
            << c.characters.toStdString() << " of " << c.promptCount;
    }
}

}  // namespace
}  // namespace assistant
