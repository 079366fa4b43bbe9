/*
 * Checks SelectionReader::getSelectedText against an in-memory pasteboard and copy command. A
 * capture reads the change count, posts the copy, then re-reads the count on the event loop up to
 * kMaxChecks times, or longer while the copy is pending. When the count moved and text is present,
 * that text is delivered and the earlier contents are put back. Otherwise nothing is delivered and
 * the pasteboard is left as it is. The callback runs exactly once, and always after
 * getSelectedText has returned.
 */
#include "assistant/system/SelectionReader.h"

#include "tests/support/platform/InMemoryCopyCommand.h"
#include "tests/support/platform/InMemoryPasteboard.h"

#include <QTest>

#include <gtest/gtest.h>

namespace assistant {
namespace {

using platform::InMemoryCopyCommand;
using platform::InMemoryPasteboard;
using platform::PasteboardContents;
using platform::PasteboardItem;

// The text type the in-memory pasteboard uses for strings.
const QString kText = QString::fromLatin1(InMemoryPasteboard::kTextType);
// A non-text item, used to show that restoring keeps more than text.
const PasteboardItem kImage{"image/png", QByteArray("\x89PNG\r\n\x1a\n-pixels-", 17)};

// Contents made of a single text item.
PasteboardContents text(const QString& value) { return {{kText, value.toUtf8()}}; }

struct Outcome {
    bool completed = false;
    // Counts deliveries, so a second completion would show up as a count above 1.
    int completions = 0;
    std::optional<QString> text;
};

/// Runs one capture to its completion.
Outcome capture(InMemoryPasteboard& pasteboard, InMemoryCopyCommand& copy) {
    // Shared, so the callback holds its own reference to the outcome.
    auto outcome = std::make_shared<Outcome>();
    SelectionReader::getSelectedText(pasteboard, copy, [outcome](std::optional<QString> result) {
        outcome->completed = true;
        ++outcome->completions;
        outcome->text = std::move(result);
    });
    EXPECT_FALSE(outcome->completed) << "the capture completes later, never inside the call";
    // Spins the event loop for up to ten seconds until the callback has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->completed; }, 10000));
    // One more pass lets any second, unwanted completion arrive before the counts are read.
    QCoreApplication::processEvents();
    return *outcome;
}

struct HitCase {
    const char* name;
    PasteboardContents before;
    QString selection;
    PasteboardContents after;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HitCase& c, std::ostream* out) { *out << c.name; }

class SelectionReaderHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(SelectionReaderHitTest, DeliversTheCopiedTextAndPutsBackEverythingThatWasThere) {
    const HitCase& c = GetParam();
    InMemoryPasteboard pasteboard;
    if (!c.before.isEmpty()) pasteboard.setContents(c.before);
    // The copy action writes the selection, as a real copy would.
    InMemoryCopyCommand copy([&] { pasteboard.setString(c.selection); });

    const Outcome outcome = capture(pasteboard, copy);

    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.text, std::optional<QString>(c.selection));
    // The earlier contents come back in full; an empty pasteboard stays empty and image items are
    // kept.
    EXPECT_EQ(pasteboard.contents(), c.after);
    // Read 1 is the baseline before the copy, and read 2 is the first check, so a copy that lands
    // at once ends the checks there.
    EXPECT_EQ(pasteboard.changeCountReads(), 2) << "taken at the first check after the copy";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionReaderHitTest,
    ::testing::Values(HitCase{"TextOverText", text("old"), "abc", text("old")},
                      HitCase{"TextOverNothing", {}, "abc", {}},
                      HitCase{"SameTextAsAlreadyThere", text("abc"), "abc", text("abc")},
                      HitCase{"EmptySelection", text("old"), "", text("old")},
                      HitCase{"TextOverTextAndImage", {{kText, "old"}, kImage}, "abc", {{kText, "old"}, kImage}},
                      HitCase{"TextOverImageOnly", {kImage}, QString::fromUtf8("选中"), {kImage}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SelectionReader, NothingCopiedGivesNothingAfterSixChecksAndLeavesTheClipboardAlone) {
    InMemoryPasteboard pasteboard;
    pasteboard.setContents({{kText, "old"}, kImage});
    const int writesBefore = pasteboard.writeCount();
    // A copy with no action never moves the change count.
    InMemoryCopyCommand copy;

    const Outcome outcome = capture(pasteboard, copy);

    EXPECT_EQ(copy.postCount(), 1);
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.text, std::nullopt);
    // One baseline read plus one read per check, so every check ran.
    EXPECT_EQ(pasteboard.changeCountReads(), 1 + SelectionReader::kMaxChecks);
    // Nothing was taken, so nothing is written back.
    EXPECT_EQ(pasteboard.writeCount(), writesBefore);
    EXPECT_EQ(pasteboard.contents(), (PasteboardContents{{kText, "old"}, kImage}));
}

TEST(SelectionReader, CopyThatLandsAtTheSixthCheckIsStillTaken) {
    InMemoryPasteboard pasteboard;
    pasteboard.setString("old");
    InMemoryCopyCommand copy;
    // Read 1 is taken before the copy; read 1 + k is check k.
    pasteboard.setChangeCountReadHook([&](int read) {
        if (read == 1 + SelectionReader::kMaxChecks) pasteboard.setString("late");
    });

    const Outcome outcome = capture(pasteboard, copy);

    EXPECT_EQ(outcome.text, std::optional<QString>("late"));
    // A late hit is still restored to the earlier text.
    EXPECT_EQ(pasteboard.string(), std::optional<QString>("old"));
}

TEST(SelectionReader, CopyThatLandsAfterTheLastCheckIsMissedAndNotRestored) {
    InMemoryPasteboard pasteboard;
    pasteboard.setString("old");
    InMemoryCopyCommand copy;
    bool checksOver = false;
    // True only if the last read was the final allowed check, which means the checks are over.
    pasteboard.setChangeCountReadHook([&](int read) { checksOver = read == 1 + SelectionReader::kMaxChecks; });

    const Outcome outcome = capture(pasteboard, copy);
    ASSERT_TRUE(checksOver);
    // Written after the capture finished, so nothing puts the old text back.
    pasteboard.setString("late");

    EXPECT_EQ(outcome.text, std::nullopt);
    EXPECT_EQ(pasteboard.string(), std::optional<QString>("late"));
}

TEST(SelectionReader, WhileTheCopyIsOnItsWayTheChecksGoOnUntilItLandsOrGivesUp) {
    for (const bool lands : {true, false}) {
        InMemoryPasteboard pasteboard;
        InMemoryCopyCommand copy;
        // While the copy is pending, checks go on past kMaxChecks; lastRead is five reads beyond
        // the usual 1 + kMaxChecks.
        copy.setPending(true);
        const int lastRead = 1 + SelectionReader::kMaxChecks + 5;
        pasteboard.setChangeCountReadHook([&](int read) {
            if (read != lastRead) return;
            if (lands) pasteboard.setString("slow");
            // Clearing pending at this read lets the checks stop here, whether or not text landed.
            copy.setPending(false);
        });

        const Outcome outcome = capture(pasteboard, copy);

        // Checking stops at exactly the read where the copy stopped pending.
        EXPECT_EQ(pasteboard.changeCountReads(), lastRead);
        EXPECT_EQ(outcome.text, lands ? std::optional<QString>("slow") : std::nullopt);
    }
}

TEST(SelectionReader, ChangeWithoutTextIsNoHitAndTheNewContentsStay) {
    InMemoryPasteboard pasteboard;
    pasteboard.setString("old");
    // The copy replaces the text with an image only.
    InMemoryCopyCommand copy([&] { pasteboard.setContents({kImage}); });

    const Outcome outcome = capture(pasteboard, copy);

    EXPECT_EQ(outcome.text, std::nullopt);
    // A change with no text does not end the checks early; all of them run.
    EXPECT_EQ(pasteboard.changeCountReads(), 1 + SelectionReader::kMaxChecks);
    // No text was taken, so the image-only contents are not restored.
    EXPECT_EQ(pasteboard.contents(), PasteboardContents{kImage});
}

TEST(SelectionReader, TwoCapturesRunSideBySideAndEachCompletesOnce) {
    InMemoryPasteboard pasteboard;
    pasteboard.setString("old");
    // Each copy writes the same text, so both captures see a change.
    InMemoryCopyCommand copy([&] { pasteboard.setString("abc"); });
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    auto record = [](std::shared_ptr<Outcome> outcome) {
        return [outcome](std::optional<QString> result) {
            outcome->completed = true;
            ++outcome->completions;
            outcome->text = std::move(result);
        };
    };

    SelectionReader::getSelectedText(pasteboard, copy, record(first));
    SelectionReader::getSelectedText(pasteboard, copy, record(second));
    // Both captures run on the same event loop at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->completed && second->completed; }, 10000));
    QCoreApplication::processEvents();

    EXPECT_EQ(first->completions, 1);
    EXPECT_EQ(second->completions, 1);
    // Only the first capture's text is checked; the second is only required to complete exactly
    // once.
    EXPECT_EQ(first->text, std::optional<QString>("abc"));
}

}  // namespace
}  // namespace assistant
