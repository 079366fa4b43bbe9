// What a parse holds at its peak beside the tree it leaves: cmark-gfm's nodes are taken and freed as
// they are parsed, never all held beside the converted tree.
#include "Markdown/Markdown.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <malloc.h>

namespace markdown {
namespace {

/// The resident size and its high-water mark, in bytes, from /proc.
long long statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoll(line.substr(field.size() + 1)) * 1024;
        }
    }
    ADD_FAILURE() << field << " missing from /proc/self/status";
    return 0;
}

/// Starts the high-water mark afresh at the resident size.
void resetPeak() {
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    ASSERT_NE(refs, nullptr) << "cannot reset the resident peak";
    std::fputs("5", refs);
    std::fclose(refs);
}

TEST(ParserMemory, AParagraphOfAMillionShortLinesPeaksNearTheTreeItLeaves) {
    std::string text;
    for (int line = 0; line < 1'048'576; ++line) {
        text += "a\n";
    }
    ::malloc_trim(0);
    resetPeak();
    const long long before = statusBytes("VmRSS");
    const Document document = Document::parsing(text);
    const long long peak = statusBytes("VmHWM") - before;
    ::malloc_trim(0);
    const long long kept = statusBytes("VmRSS") - before;
    ASSERT_EQ(document.childCount(), 1);
    EXPECT_EQ(document.child(0)->childCount(), 2 * 1'048'576 - 1);
#if !defined(__SANITIZE_ADDRESS__)
    // Before, cmark-gfm's 2 million nodes (~380 MB) were all alive beside the tree (~150 MB).
    EXPECT_LT(peak, kept * 3 / 2 + 32LL * 1024 * 1024)
        << "peak " << peak / 1048576 << " MB, tree " << kept / 1048576 << " MB";
#else
    (void)peak;
    (void)kept;
#endif
}

}  // namespace
}  // namespace markdown
