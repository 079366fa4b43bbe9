#include "assistant/network/JsonNesting.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace assistant::json {
namespace {

// A text read in pieces, cut anywhere (inside a string, between a backslash and what it escapes),
// is judged as the whole text is.
TEST(JsonNesting, PiecesInOrderAreJudgedAsTheWhole) {
    const int bound = 4;
    const std::pair<QByteArray, bool> cases[] = {
        {"[[[[1]]]]", false},
        {"[[[[[1]]]]]", true},
        {R"({"a":{"b":[{"c":1}]}})", false},
        {R"({"a":{"b":[{"c":[]}]}})", true},
        {R"(["[[[[[[", "{{{{{{"])", false},
        {R"(["\"[[[[[[", "\\", [[[]]]])", false},
        {R"(["\\"[[[[[]]]]]])", true},
        {"]]]][[[[]]]]", false},
        {"", false},
    };
    for (const auto& [text, deep] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(nestsDeeperThan(text, bound), deep);
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            NestingScan scan(bound);
            scan.read(QByteArrayView(text).first(cut));
            EXPECT_EQ(scan.read(QByteArrayView(text).sliced(cut)), deep) << "cut at " << cut;
        }
        NestingScan bytes(bound);
        for (char c : text) bytes.read(QByteArrayView(&c, 1));
        EXPECT_EQ(bytes.read({}), deep) << "byte by byte";
    }
}

}  // namespace
}  // namespace assistant::json
