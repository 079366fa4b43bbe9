/*
 * Tests the list edits used by the prompt list: a new prompt, moving dragged rows, removing by id
 * and saving by id. Each edit takes a list and returns a new one, so the tests compare the titles
 * of the result; the prompts helper gives every entry the same icon and text with its own id,
 * which the removing test relies on.
 */
#include "assistant/settings/PromptListEdits.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

QStringList titles(const QList<CustomPrompt>& prompts) {
    QStringList result;
    for (const CustomPrompt& prompt : prompts) result.append(prompt.title);
    return result;
}

QList<CustomPrompt> prompts(const QStringList& names) {
    QList<CustomPrompt> result;
    for (const QString& name : names) result.append(CustomPrompt::make("i", name, "p"));
    return result;
}

TEST(PromptListEdits, NewPromptIsAStarWithTheTextPlaceholder) {
    const CustomPrompt prompt = PromptListEdits::newPrompt();
    EXPECT_EQ(prompt.icon, "star");
    EXPECT_EQ(prompt.title, "");
    EXPECT_EQ(prompt.systemPrompt, "{{text}}");
    EXPECT_FALSE(prompt.id.isNull());
    // Two calls give two different ids, so two new prompts never collide when saved.
    EXPECT_NE(prompt.id, PromptListEdits::newPrompt().id);
}

TEST(PromptListEdits, MovingTakesTheDraggedRowsInFrontOfTheTarget) {
    const QList<CustomPrompt> list = prompts({"a", "b", "c", "d"});
    struct Case {
        QList<int> offsets;
        int destination;
        QStringList expected;
    };
    // Dragged rows are taken out and inserted before the destination row, counted in the original
    // list, and keep their list order whatever the order of offsets. For example, {0} to 2 puts a
    // before c, giving b, a, c, d; {3, 1} to 0 gives b, d, a, c. An offset outside the list
    // changes nothing.
    const Case cases[] = {
        {{3}, 0, {"d", "a", "b", "c"}}, {{0}, 4, {"b", "c", "d", "a"}},    {{0}, 2, {"b", "a", "c", "d"}},
        {{1}, 1, {"a", "b", "c", "d"}}, {{0, 2}, 4, {"b", "d", "a", "c"}}, {{3, 1}, 0, {"b", "d", "a", "c"}},
        {{9}, 0, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titles(PromptListEdits::moving(list, c.offsets, c.destination)), c.expected);
    }
}

TEST(PromptListEdits, RemovingDropsEveryPromptWithThatId) {
    QList<CustomPrompt> list = prompts({"a", "b", "c"});
    // A twin shares a's id under another title, so removing by that id must drop both entries.
    CustomPrompt twin = list[0];
    twin.title = "a2";
    list.append(twin);
    EXPECT_EQ(titles(PromptListEdits::removing(list, list[0].id)), (QStringList{"b", "c"}));
    EXPECT_EQ(titles(PromptListEdits::removing(list, QUuid::createUuid())), (QStringList{"a", "b", "c", "a2"}));
}

TEST(PromptListEdits, SavingReplacesTheFirstWithTheSameIdOrAppends) {
    QList<CustomPrompt> list = prompts({"a", "b"});
    CustomPrompt twin = list[0];
    twin.title = "a2";
    list.append(twin);

    CustomPrompt edited = list[0];
    edited.title = "edited";
    // Saving replaces only the first prompt with the edited id, so the twin a2 stays; an id not in
    // the list is appended.
    EXPECT_EQ(titles(PromptListEdits::saving(list, edited)), (QStringList{"edited", "b", "a2"}));

    const CustomPrompt fresh = CustomPrompt::make("star", "new", "{{text}}");
    EXPECT_EQ(titles(PromptListEdits::saving(list, fresh)), (QStringList{"a", "b", "a2", "new"}));
}

}  // namespace
}  // namespace assistant
