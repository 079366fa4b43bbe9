/*
 * Checks how source locations print, order, compare and hash, how source ranges print and enforce
 * their bounds, and how replacements print. Each test builds values directly and compares their
 * text or comparison results. The death tests match the text of the range's bound assertion.
 */
#include "Markdown/Infrastructure/SourceLocation.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace markdown {
namespace {

TEST(SourceLocation, TextForm) {
    EXPECT_EQ(SourceLocation(12, 5).description(), "12:5");
    // A file URL prints as its path followed by line and column; the next line shows percent
    // escapes in that path decoded, so "a%20b" prints as "a b".
    EXPECT_EQ(SourceLocation(12, 5, SourceURL("file:///tmp/notes.md")).description(), "/tmp/notes.md:12:5");
    EXPECT_EQ(SourceLocation(1, 2, SourceURL("file:///tmp/a%20b.md")).description(), "/tmp/a b.md:1:2");
    EXPECT_EQ(SourceLocation(1, 2, SourceURL("/plain/path.md")).description(), "/plain/path.md:1:2");
    // A URL whose path is empty prints no prefix, only line and column.
    EXPECT_EQ(SourceLocation(3, 7, SourceURL("https://example.test")).description(), "3:7");  // empty path
    EXPECT_EQ(SourceLocation(0, -1).description(), "0:-1");
}

TEST(SourceLocation, OrderingIgnoresTheSourceButEqualityDoesNot) {
    const SourceLocation plain(3, 7);
    const SourceLocation withSource(3, 7, SourceURL("file:///a.md"));
    // Ordering compares only line and column, so neither location is less than the other, yet
    // equality also compares the source and finds them different.
    EXPECT_FALSE(plain < withSource);
    EXPECT_FALSE(withSource < plain);
    EXPECT_NE(plain, withSource);
    EXPECT_FALSE(plain < plain);
    EXPECT_TRUE(plain <= plain);
    EXPECT_TRUE(plain >= plain);
    EXPECT_TRUE(SourceLocation(2, 9) < SourceLocation(3, 1));
    EXPECT_TRUE(SourceLocation(3, 1) < SourceLocation(3, 2));
    EXPECT_TRUE(SourceLocation(4, 1) > SourceLocation(3, 99));
}

TEST(SourceLocation, EqualLocationsHashAlike) {
    std::unordered_set<SourceLocation> set;
    set.insert(SourceLocation(1, 2, SourceURL("file:///x.md")));
    EXPECT_EQ(set.count(SourceLocation(1, 2, SourceURL("file:///x.md"))), 1u);
    // Equal line and column without the source is a different key, so hashing and equality both
    // take the source into account.
    EXPECT_EQ(set.count(SourceLocation(1, 2)), 0u);
}

TEST(SourceRange, DiagnosticText) {
    // Equal bounds print as a single location, while unequal bounds print as start and end joined
    // by a dash.
    EXPECT_EQ(SourceRange({3, 7}, {3, 7}).diagnosticDescription(false), "3:7");
    EXPECT_EQ(SourceRange({3, 7}, {4, 1}).diagnosticDescription(false), "3:7-4:1");
    EXPECT_EQ(SourceRange({3, 7}, {4, 1}).diagnosticDescription(true), "3:7-4:1");
    EXPECT_EQ(SourceRange({1, 1}, {1, 2}).diagnosticDescription(false), "1:1-1:2");
    // Bounds equal in line and column but not in source are not equal bounds.
    EXPECT_EQ(SourceRange({3, 7}, {3, 7, SourceURL("https://example.test")}).diagnosticDescription(true), "3:7-3:7");
    const SourceURL file("file:///tmp/notes.md");
    EXPECT_EQ(SourceRange({3, 7, file}, {4, 1, file}).diagnosticDescription(true), "/tmp/notes.md:3:7-4:1");
    EXPECT_EQ(SourceRange({3, 7, file}, {4, 1, file}).diagnosticDescription(false), "3:7-4:1");
}

TEST(SourceRange, BoundsCanMoveWithinTheirOrder) {
    SourceRange range({2, 1}, {2, 10});
    // An end equal to the start is allowed and collapses the printed form to one location.
    range.setEnd({2, 1});
    EXPECT_EQ(range.diagnosticDescription(false), "2:1");
    // The end is moved first so the start can then rise to 5:3 without passing it; in the other
    // order the start would pass the end at 2:1 and stop the program.
    range.setEnd({5, 3});
    range.setStart({5, 3});
    EXPECT_EQ(range.start(), SourceLocation(5, 3));
}

TEST(SourceRangeDeathTest, ReversedBoundsStopTheProgram) {
    EXPECT_DEATH(SourceRange({3, 7}, {3, 6}), "lowerBound <= upperBound");
    SourceRange range({3, 7}, {3, 9});
    EXPECT_DEATH(range.setEnd({3, 6}), "lowerBound <= upperBound");
    EXPECT_DEATH(range.setStart({4, 1}), "lowerBound <= upperBound");
}

TEST(Replacement, TextForm) {
    EXPECT_EQ(Replacement(SourceRange({3, 7}, {3, 12}), "Hello").description(), "3:7-3:12: fixit: Hello");
    EXPECT_EQ(Replacement(SourceRange({3, 7}, {3, 12}), "").debugDescription(), "3:7-3:12: fixit: ");
}

}  // namespace
}  // namespace markdown
