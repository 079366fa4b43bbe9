#include "assistant/chat/ReadableText.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace assistant {
namespace {

TEST(ReadableText, OnlyWellFormedUTF8WithoutControlCharactersIsText) {
    struct Case {
        QByteArray bytes;
        bool text;
    };
    const Case cases[] = {
        {"", true},
        {"Service paused\r\n\tfor maintenance\n", true},
        {QString::fromUtf8("请求过多 😀").toUtf8(), true},
        {"\xEF\xBB\xBF<html>", true},       // a byte order mark
        {"cut at the end \xE4\xBD", true},  // the start of a longer body
        {"caf\xE9 au lait", false},
        {"\xE4\xBD then more", false},
        {"\x1F\x8B\x08\x00", false},  // a gzip header
        {QByteArray("b\0u\0s\0y\0", 8), false},
        {"\x1B[31mred", false},
        {"form\ffeed", false},
        {"\x7F", false},
        {"\xC2\x85", false},  // U+0085, a control of its own
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isReadableText(c.bytes), c.text) << c.bytes.toStdString();
    }
}

}  // namespace
}  // namespace assistant
