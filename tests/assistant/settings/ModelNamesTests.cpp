#include "assistant/settings/ModelDisplayName.h"
#include "assistant/settings/ModelSearch.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

TEST(ModelDisplayName, DropsTheVendorPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"vendor/model-a", "model-a"},
        {"  a/b/c \n", "b/c"},
        {"\tgpt-4o  ", "gpt-4o"},
        {"vendor/", ""},
        {"/lead", "lead"},
        {"\n\u3000openai/gpt-4o\u00A0\t", "gpt-4o"},
        {"\u2028x\u2029", "x"},
        {"  ", ""},
        {"", ""},
    };
    for (const auto& [id, shown] : cases) {
        EXPECT_EQ(modelDisplayName(QString::fromUtf8(id)), QString::fromUtf8(shown)) << id;
    }
}

// What the interface shows of an id: the characters as written, none acting on the text around.
TEST(ModelDisplayText, ShowsEveryCharacterAndIsolatesRightToLeftNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"openai/gpt-4o", "gpt-4o"},
        {"vendor/<b>bold</b> <img src=file:///etc/passwd>", "<b>bold</b> <img src=file:///etc/passwd>"},
        {"a&b&&c", "a&b&&c"},
        {"name\twith\ttabs", "name[U+0009]with[U+0009]tabs"},
        {"bell\x07 soh\x01 del\x7F", "bell[U+0007] soh[U+0001] del[U+007F]"},
        {"line\nbreak\rreturn", "line[U+000A]break[U+000D]return"},
        {"c1\u0085\u009B", "c1[U+0085][U+009B]"},
        {"\u202Eevil-id", "[U+202E]evil-id"},
        {"a\u2066b\u2069c\u200Fd\u061Ce\u2028f", "a[U+2066]b[U+2069]c[U+200F]d[U+061C]e[U+2028]f"},
        // Right-to-left text reads in its own direction, isolated; a closing isolate inside it is
        // shown, not obeyed, so it cannot end the isolation early.
        {"vendor/\u05E9\u05DC\u05D5\u05DD-2", "\u2068\u05E9\u05DC\u05D5\u05DD-2\u2069"},
        {"\u0645\u0631\u062D\u0628\u0627\u2069\u202Ex", "\u2068\u0645\u0631\u062D\u0628\u0627[U+2069][U+202E]x\u2069"},
        {"emoji \U0001F600 and \u4E2D\u6587", "emoji \U0001F600 and \u4E2D\u6587"},
    };
    for (const auto& [id, shown] : cases) {
        EXPECT_EQ(modelDisplayText(QString::fromUtf8(id)), QString::fromUtf8(shown)) << id;
    }
}

TEST(ModelSearch, MatchesIdOrDisplayNameIgnoringCase) {
    const QStringList models = {"openai/GPT-4o", "anthropic/Claude-3", "OpenAI/o1-mini", "mistral"};
    struct Case {
        const char* search;
        QStringList found;
    };
    const Case cases[] = {
        {"", models},
        {"   \n", models},
        {"gpt", {"openai/GPT-4o"}},
        {"  claude ", {"anthropic/Claude-3"}},
        {"openai/", {"openai/GPT-4o", "OpenAI/o1-mini"}},  // the vendor part is only in the id
        {"MISTRAL", {"mistral"}},
        {"gemini", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filteredModels(models, QString::fromUtf8(c.search)), c.found) << c.search;
    }
}

}  // namespace
}  // namespace assistant
