/*
 * Checks WholeCompletion::parse against a table in which each case either gives the reasoning and
 * content the parsed completion must hold, or marks the body as no completion by leaving reasoning
 * absent. The loop checks presence first, so the field comparisons run only on a body that parsed.
 */
#include "assistant/chat/WholeCompletion.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

// A body is a completion when its first choice carries a message object; its texts are read as a
// stream event's delta is, leniently.
TEST(WholeCompletion, TheFirstChoicesMessageIsTheCompletion) {
    struct Case {
        QByteArray body;
        std::optional<QString> reasoning;  // absent: the body is no completion
        // Defaults to empty so that rejected cases can leave it out.
        QString content = {};
    };
    // A second choice is ignored, and a null content or numeric reasoning reads as empty. The
    // invalid byte \xE9 becomes U+FFFD. A delta instead of a message, a string message, a
    // non-object later choice, no choices, cut-off JSON, a "data:" prefix and 600 nested brackets
    // are all rejected.
    const Case cases[] = {
        {R"({"choices":[{"message":{"role":"assistant","content":"Hi"}}]})", "", "Hi"},
        {R"({"choices":[{"message":{"reasoning":"Hmm","content":"Hi"}},{"message":{"content":"no"}}]})", "Hmm", "Hi"},
        {" {\n \"choices\": [ {\"message\": {\"content\": \"Hi\"}} ]\n}\n", "", "Hi"},
        {R"({"choices":[{"message":{"content":null,"reasoning":5}}]})", "", ""},
        {"{\"choices\":[{\"message\":{\"content\":\"caf\xE9\"}}]}", "", QString::fromUtf8("caf\uFFFD")},
        {R"({"choices":[{"delta":{"content":"Hi"}}]})", std::nullopt},
        {R"({"choices":[{"message":"Hi"}]})", std::nullopt},
        {R"({"choices":[{"message":{"content":"Hi"}},5]})", std::nullopt},
        {R"({"choices":[]})", std::nullopt},
        {R"({"error":{"message":"quota"}})", std::nullopt},
        {R"({"choices":[{"message":{"content":"Hi"}}])", std::nullopt},
        {R"(data: {"choices":[{"message":{"content":"Hi"}}]})", std::nullopt},
        {R"({"choices":[{"message":{"content":"Hi"}}],"x":)" + QByteArray(600, '[') + QByteArray(600, ']') + "}",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<WholeCompletion> completion = WholeCompletion::parse(c.body);
        // ASSERT ends the case before *c.reasoning could be read while absent; left(80) keeps the
        // 1200-bracket body's message short.
        ASSERT_EQ(completion.has_value(), c.reasoning.has_value()) << c.body.left(80).toStdString();
        if (!completion) continue;
        EXPECT_EQ(completion->reasoning, *c.reasoning) << c.body.toStdString();
        EXPECT_EQ(completion->content, c.content) << c.body.toStdString();
    }
}

}  // namespace
}  // namespace assistant
