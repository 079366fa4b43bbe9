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
