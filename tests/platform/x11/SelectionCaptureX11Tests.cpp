/*
 * Tests of capturing the selected text: the copy command brings the primary selection to the
 * clipboard, the text is read from there, and the clipboard is then given back as it was.
 * ForeignX11Client objects own PRIMARY and CLIPBOARD as other programs, and readSelection checks
 * afterwards what any program would find. SetUp clears both owners and waits until Qt has seen
 * that, takeClipboard waits until Qt's change count stops moving, and capture waits for the result
 * to come back through a callback. CountingPasteboard wraps the real pasteboard so that a test can
 * count how often the capture read the change count.
 */
#include "assistant/system/SelectionReader.h"
#include "platform/x11/PrimarySelectionCopyCommand.h"
#include "platform/x11/QtClipboardPasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "X11TestFixture.h"

#include "ForeignX11Client.h"

namespace platform::testing {
namespace {

namespace SelectionReader = assistant::SelectionReader;

// A small PNG whose bytes are compared exactly after the clipboard is restored.
QByteArray pngImage() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Counts the capture's checks: each reads the change count once, as does the start.
class CountingPasteboard final : public Pasteboard {
public:
    // Every call goes on to the real pasteboard; only changeCount is counted, through a mutable
    // field since it is const.
    explicit CountingPasteboard(Pasteboard& real) : real_(real) {}
    long changeCount() const override {
        ++changeCountReads;
        return real_.changeCount();
    }
    std::optional<QString> string() const override { return real_.string(); }
    PasteboardContents contents() const override { return real_.contents(); }
    void clearContents() override { real_.clearContents(); }
    void setString(const QString& text) override { real_.setString(text); }
    void setContents(const PasteboardContents& contents) override { real_.setContents(contents); }

    mutable int changeCountReads = 0;

private:
    Pasteboard& real_;
};

class SelectionCaptureX11Test : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        // Leftover owners from earlier tests would otherwise give the capture something to read.
        clearSelectionOwner("PRIMARY");
        clearSelectionOwner("CLIPBOARD");
        // Qt learns of the owner changes from the event loop.
        ASSERT_TRUE(waitUntil([] { return !QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)->hasText(); }));
    }

    struct Outcome {
        bool completed = false;
        std::optional<QString> text;
    };

    // The result comes back through a callback. The shared Outcome lets a callback that runs after
    // a timed-out wait still write into live memory.
    Outcome capture(Pasteboard& pasteboard) {
        auto outcome = std::make_shared<Outcome>();
        SelectionReader::getSelectedText(pasteboard, copy, [outcome](std::optional<QString> text) {
            outcome->completed = true;
            outcome->text = std::move(text);
        });
        // EXPECT rather than ASSERT, since gtest's ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(waitUntil([&] { return outcome->completed; }));
        return *outcome;
    }

    /// `owner` takes the clipboard; returns once Qt has seen the change (which moves the count) and
    /// no further change notice (say, of an earlier test's owner going away) is still on its way, so
    /// that only the capture itself can move the count afterwards.
    static void takeClipboard(ForeignX11Client& owner, QtClipboardPasteboard& pasteboard,
                              const SelectionTargets& targets) {
        // The count before the owner change; only a larger count shows that Qt has seen it.
        const long before = pasteboard.changeCount();
        owner.ownSelection("CLIPBOARD", targets);
        ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
        // Settles until two reads in a row agree; seen starts at −1 so at least one settle runs.
        // For example, a count of 5 that is still 5 after 200 ms ends the loop.
        for (long seen = -1; seen != pasteboard.changeCount();) {
            seen = pasteboard.changeCount();
            settle();
        }
    }

    // One copy command shared by the capture and by the direct post in the last test.
    PrimarySelectionCopyCommand copy;
};

TEST_F(SelectionCaptureX11Test, DeliversThePrimarySelectionAndGivesBackTextAndImage) {
    const QByteArray png = pngImage();
    QtClipboardPasteboard pasteboard;
    ForeignX11Client selectionOwner;
    // PRIMARY and CLIPBOARD have different owners, so the text can only come from the selection.
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", "abc"}, {"STRING", "abc"}});
    ForeignX11Client clipboardOwner;
    takeClipboard(clipboardOwner, pasteboard, {{"UTF8_STRING", "old"}, {"image/png", png}});

    const Outcome outcome = capture(pasteboard);
    EXPECT_EQ(outcome.text, std::optional<QString>("abc"));

    // What any other program now finds on the clipboard.
    const std::optional<SelectionRead> after = readSelection("CLIPBOARD", {"UTF8_STRING", "image/png"});
    // Readers must still get the old text and the PNG byte for byte, which shows the clipboard was
    // restored with every target.
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->targets.contains("image/png")) << after->targets.join(" ").constData();
    EXPECT_EQ(after->data.value("UTF8_STRING"), "old");
    EXPECT_EQ(after->data.value("image/png"), png);
    // Restoring the clipboard must not take PRIMARY from its owner.
    EXPECT_TRUE(selectionOwner.ownsSelection()) << "the selection itself is left alone";
}

TEST_F(SelectionCaptureX11Test, NoSelectionGivesNothingAfterSixChecksAndTheClipboardStays) {
    QtClipboardPasteboard real;
    ForeignX11Client clipboardOwner;
    takeClipboard(clipboardOwner, real, {{"UTF8_STRING", "old"}});
    // Wrapped only after takeClipboard, so the reads made while waiting there are not counted.
    CountingPasteboard pasteboard(real);

    const Outcome outcome = capture(pasteboard);

    EXPECT_EQ(outcome.text, std::nullopt);
    // One read at the start and one per check, up to kMaxChecks checks, when no selection ever
    // shows up.
    EXPECT_EQ(pasteboard.changeCountReads, 1 + SelectionReader::kMaxChecks);
    // The clipboard owner still owns it, so the capture never took it over.
    EXPECT_TRUE(clipboardOwner.ownsSelection());
}

TEST_F(SelectionCaptureX11Test, EmptyClipboardIsEmptyAgainAfterTheCapture) {
    ForeignX11Client selectionOwner;
    // Non-ASCII UTF-8 bytes, which must come back as the same text.
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", QByteArray("s\xC3\xA9lection")}});
    QtClipboardPasteboard pasteboard;

    const Outcome outcome = capture(pasteboard);

    EXPECT_EQ(outcome.text, std::optional<QString>(QString::fromUtf8("s\xC3\xA9lection")));
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    // After the capture the clipboard must be left with no owner, as it was before.
    EXPECT_EQ(readSelection("CLIPBOARD", {}), std::nullopt) << "the clipboard has no owner";
}

TEST_F(SelectionCaptureX11Test, TakesTheClipboardBackFromAProgramThatSetItLater) {
    // Another program sets the clipboard after everything this program's Qt connection has seen;
    // the copy must still be able to claim the clipboard.
    QtClipboardPasteboard pasteboard;
    ForeignX11Client clipboardOwner;
    takeClipboard(clipboardOwner, pasteboard, {{"UTF8_STRING", "theirs"}});
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", "mine"}});

    // Posted directly, without the capture and its restoring of the clipboard, so the claim itself
    // can be checked.
    copy.post();
    // The other client must have lost the clipboard to this program.
    EXPECT_FALSE(clipboardOwner.ownsSelection());
    EXPECT_EQ(pasteboard.string(), std::optional<QString>("mine"));
    const std::optional<SelectionRead> read = readSelection("CLIPBOARD", {"UTF8_STRING"});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->data.value("UTF8_STRING"), "mine");
}

}  // namespace
}  // namespace platform::testing
