#include "assistant/system/SelectionReader.h"
#include "platform/x11/PrimarySelectionCapture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include "X11TestFixture.h"

#include "ForeignX11Client.h"

namespace platform::testing {
namespace {

namespace SelectionReader = assistant::SelectionReader;

QByteArray pngImage() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class SelectionCaptureX11Test : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        clearSelectionOwner("PRIMARY");
        clearSelectionOwner("CLIPBOARD");
    }

    struct Outcome {
        bool completed = false;
        std::optional<QString> text;
        qint64 elapsedMs = 0;
        /// The longest time the main thread's event loop went without running a 10 ms timer.
        qint64 longestStallMs = 0;
        std::string printed;
    };

    /// One capture to its end, with a timer ticking on the main thread to see whether anything
    /// held the event loop up.
    Outcome capture() {
        auto outcome = std::make_shared<Outcome>();
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            outcome->longestStallMs = std::max(outcome->longestStallMs, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        ticker.start(10);
        ::testing::internal::CaptureStdout();
        SelectionReader::getSelectedText(capture_, capture_, [outcome, &clock](std::optional<QString> text) {
            outcome->completed = true;
            outcome->elapsedMs = clock.elapsed();
            outcome->text = std::move(text);
        });
        EXPECT_TRUE(waitUntil([&] { return outcome->completed; }));
        outcome->printed = ::testing::internal::GetCapturedStdout();
        return *outcome;
    }

    PrimarySelectionCapture capture_;
};

// Generous against a loaded machine, far below the freezes of several seconds that a synchronous
// read of a hung owner costs.
constexpr qint64 kLongestAcceptableStallMs = 250;
constexpr qint64 kGiveUpWithinMs = 1000 + 300;

TEST_F(SelectionCaptureX11Test, DeliversThePrimarySelectionAndLeavesTheClipboardAlone) {
    const QByteArray png = pngImage();
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", "abc"}, {"STRING", "abc"}});
    ForeignX11Client clipboardOwner;
    clipboardOwner.ownSelection("CLIPBOARD", {{"UTF8_STRING", "old"}, {"image/png", png}});

    const Outcome outcome = capture();
    EXPECT_EQ(outcome.text, std::optional<QString>("abc"));

    // What any other program now finds on the clipboard: what was there, from its own owner, with
    // the formats it offers and nothing else.
    EXPECT_TRUE(clipboardOwner.ownsSelection());
    const std::optional<SelectionRead> after = readSelection("CLIPBOARD", {"UTF8_STRING", "image/png"});
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->targets, (QList<QByteArray>{"TARGETS", "UTF8_STRING", "image/png"}));
    EXPECT_EQ(after->data.value("UTF8_STRING"), "old");
    EXPECT_EQ(after->data.value("image/png"), png);
    EXPECT_TRUE(selectionOwner.ownsSelection()) << "the selection itself is left alone";
}

TEST_F(SelectionCaptureX11Test, ReadsLatin1WhenTheOwnerOffersNoUtf8) {
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"STRING", QByteArray("caf\xE9")}});

    EXPECT_EQ(capture().text, std::optional<QString>(QString::fromUtf8("caf\xC3\xA9")));
}

TEST_F(SelectionCaptureX11Test, NoSelectionGivesNothingAndNoClipboardAppears) {
    const Outcome outcome = capture();

    EXPECT_EQ(outcome.text, std::nullopt);
    EXPECT_EQ(readSelection("CLIPBOARD", {}), std::nullopt) << "the clipboard has no owner";
    EXPECT_EQ(outcome.printed, "");
}

TEST_F(SelectionCaptureX11Test, AHungOwnerCostsTheMainThreadNothingAndGivesNothingWithinASecond) {
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", "never sent"}}, {.hangs = true});
    ForeignX11Client clipboardOwner;
    clipboardOwner.ownSelection("CLIPBOARD", {{"UTF8_STRING", "old"}});

    const Outcome outcome = capture();

    EXPECT_EQ(outcome.text, std::nullopt);
    EXPECT_LT(outcome.elapsedMs, kGiveUpWithinMs);
    EXPECT_LT(outcome.longestStallMs, kLongestAcceptableStallMs);
    EXPECT_EQ(outcome.printed, "[zarvo] Selection capture: the selection's owner did not answer in time.\n");
    EXPECT_TRUE(clipboardOwner.ownsSelection());
}

TEST_F(SelectionCaptureX11Test, ASlowOwnerIsWaitedForWithoutHoldingUpTheMainThread) {
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", "slow"}}, {.answerDelayMs = 400});

    const Outcome outcome = capture();

    EXPECT_EQ(outcome.text, std::optional<QString>("slow"));
    EXPECT_GE(outcome.elapsedMs, 400);
    EXPECT_LT(outcome.longestStallMs, kLongestAcceptableStallMs);
}

TEST_F(SelectionCaptureX11Test, ALargeSelectionArrivesWholeInIncrements) {
    QByteArray text(3 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < text.size(); i += 1000) text[i] = char('a' + (i / 1000) % 26);
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", text}}, {.incrementBytes = 256 * 1024});

    const Outcome outcome = capture();

    ASSERT_TRUE(outcome.text.has_value());
    EXPECT_EQ(outcome.text->size(), text.size());
    EXPECT_TRUE(*outcome.text == QString::fromLatin1(text));
    EXPECT_LT(outcome.longestStallMs, kLongestAcceptableStallMs);
}

TEST_F(SelectionCaptureX11Test, AnOwnerDyingMidTransferGivesNothingAndIsLogged) {
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", QByteArray(100000, 'y')}},
                                {.incrementBytes = 4096, .diesAfterPieces = 2});
    ForeignX11Client clipboardOwner;
    clipboardOwner.ownSelection("CLIPBOARD", {{"UTF8_STRING", "old"}});

    const Outcome outcome = capture();

    EXPECT_EQ(outcome.text, std::nullopt);
    EXPECT_LT(outcome.elapsedMs, kGiveUpWithinMs);
    EXPECT_EQ(outcome.printed, "[zarvo] Selection capture: the selection's transfer broke off.\n");
    EXPECT_TRUE(clipboardOwner.ownsSelection());
}

TEST_F(SelectionCaptureX11Test, ANewCaptureAbandonsAHungOneAndEndingTheObjectDoesNotWait) {
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", "never sent"}}, {.hangs = true});
    QElapsedTimer clock;
    clock.start();
    {
        PrimarySelectionCapture capture;
        capture.post();
        capture.post();
        EXPECT_TRUE(capture.isPending());
    }
    EXPECT_LT(clock.elapsed(), 500) << "the reads stop when their object ends";
}

}  // namespace
}  // namespace platform::testing
