#include "assistant/chat/ChatStreamLine.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

// A stray byte that is not UTF-8, a lone surrogate or a number beyond a double's range must not
// take the event's text with it: what cannot be decoded reads as U+FFFD, the rest as sent.
TEST(ChatStreamLine, MalformedPiecesOfAnEventKeepItsText) {
    struct Case {
        QByteArray payload;
        QString content;  // null when the event carries nothing
    };
    const Case cases[] = {
        {"{\"choices\":[{\"delta\":{\"content\":\"caf\xE9 ok\"}}]}", QString::fromUtf8("caf\uFFFD ok")},
        // As Qt's decoder reads a cut sequence: a U+FFFD for each byte.
        {"{\"choices\":[{\"delta\":{\"content\":\"cut \xE2\x82\"}}]}", QString::fromUtf8("cut \uFFFD\uFFFD")},
        {R"({"choices":[{"delta":{"content":"a\uD800b"}}]})", QString::fromUtf8("a\uFFFDb")},
        {R"({"choices":[{"delta":{"content":"x\uDC00"}}]})", QString::fromUtf8("x\uFFFD")},
        {R"({"choices":[{"delta":{"content":"\uD83D\uDE00\uD83D"}}]})", QString::fromUtf8("😀\uFFFD")},
        {R"({"choices":[{"delta":{"content":"\\uD800 is text"}}]})", QString::fromUtf8("\\uD800 is text")},
        {R"({"usage":{"cost":1e999},"choices":[{"delta":{"content":"big"}}]})", "big"},
        {R"({"n":-123456789e400,"choices":[{"delta":{"content":"1e999 stays"}}]})", "1e999 stays"},
        // Malformed in other ways: still nothing.
        {R"({"choices":[{"delta":{"content":"x"}}])", QString()},
        {"{\"choices\":[{\"delta\":{\"content\":\"\xE9\"}}], oops}", QString()},
    };
    for (const Case& c : cases) {
        const ChatStreamLine line = ChatStreamLine::parse("data: " + c.payload);
        EXPECT_EQ(line.content, c.content) << c.payload.toStdString();
        EXPECT_FALSE(line.isDone);
    }
}

}  // namespace
}  // namespace assistant
