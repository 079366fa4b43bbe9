#include "assistant/chat/ChatStreamLine.h"

#include "assistant/network/JsonNesting.h"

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

// An event is read up to the nesting bound, whatever brackets its strings hold; one level more and
// it carries nothing.
TEST(ChatStreamLine, AnEventNestedPastTheBoundCarriesNothing) {
    // The member "x" of the event's outermost object nests `levels` arrays within that object.
    const auto nested = [](int levels, const QByteArray& text) {
        return R"({"choices":[{"delta":{"content":")" + text + R"("}}],"x":)" + QByteArray(levels, '[') +
               QByteArray(levels, ']') + "}";
    };
    struct Case {
        QByteArray payload;
        QString content;
    };
    const Case cases[] = {
        {nested(json::kMaxNesting - 1, "kept"), "kept"},
        {nested(json::kMaxNesting, "lost"), QString()},
        {nested(json::kMaxNesting - 1, QByteArray(2000, '[') + R"(\"[{)"), QString(2000, '[') + "\"[{"},
    };
    for (const Case& c : cases) {
        const ChatStreamLine line = ChatStreamLine::parse("data: " + c.payload);
        EXPECT_EQ(line.content, c.content) << c.payload.left(80).toStdString();
    }
}

// What is no line of an event stream marks a body that may be something else altogether.
TEST(ChatStreamLine, LinesThatAreNoPartOfAnEventStreamAreStray) {
    struct Case {
        QByteArray line;
        bool stray;
    };
    const Case cases[] = {
        {"", false},
        {": keep-alive", false},
        {"event: message", false},
        {"id: 7", false},
        {"retry: 100", false},
        {"data", false},
        {"data:{}", false},
        {"data: ", false},
        {"data: [DONE]", false},
        {"data: 42", false},
        {R"(data: {"choices":[]})", false},
        // A data field is one whatever its payload: keep-alives, markup, an event cut short.
        {"data: ping", false},
        {"data: [DONE] ", false},
        {"data: <html>", false},
        {"data: {\"choi", false},
        {R"({"error":{"message":"quota"}})", true},
        {"Service unavailable", true},
        {"database: down", true},
        {"<html>", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatStreamLine::parse(c.line).isStray, c.stray) << c.line.toStdString();
    }
}

// A payload that opens an event and breaks off where the line ends is cut short; one that goes
// wrong before its end, or is no object, is only malformed.
TEST(ChatStreamLine, AnEventThatBreaksOffIsCutShort) {
    struct Case {
        QByteArray payload;
        bool cutShort;
    };
    const Case cases[] = {
        {R"({"choi)", true},
        {R"({"choices": [{"delta": {)", true},
        {R"( {"choices":[{"delta":{"content":"Hel)", true},
        {"{\"choices\":[{\"delta\":{\"content\":\"\xE4\xBD", true},  // within a character
        {"{", true},
        {R"({"choices":[]})", false},
        {R"({"choices":[]} and more)", false},
        {R"({"choices" oops)", false},
        {R"([{"choices":)", false},
        {"ping", false},
        {"[DONE] ", false},
        {"", false},
        {QByteArray(100'000, '{'), false},  // nested past the bound: not read at all
        // A number too large for a double is a whole value the parser refuses, not a break.
        {R"({"error":1e99999"}})", false},
        {R"({"choices":[{"index":1e99999}]})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatStreamLine::parse("data: " + c.payload).isCutShort, c.cutShort)
            << c.payload.left(80).toStdString();
    }
}

}  // namespace
}  // namespace assistant
