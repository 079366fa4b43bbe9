// Emoji (the prompts' icons, the send button's 👌) draw in colour at their text style's size.
#include "assistant/ui/widgets/Symbol.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ui {
namespace {

/// The ink of `text` drawn in black with `font`: its bounding box and whether any of it is coloured.
struct Ink {
    QRect box;
    bool coloured = false;
};

Ink inkOf(const QString& text, const QFont& font) {
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, 120, text);
    painter.end();
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() < 60) continue;
            ink.box |= QRect(x, y, 1, 1);
            if (colour.hslSaturation() > 80) ink.coloured = true;
        }
    }
    return ink;
}

TEST(ColourEmoji, TheSystemHasAColourEmojiFont) {
    EXPECT_FALSE(colourEmojiFamily().isEmpty()) << "scripts/setup installs one";
}

TEST(ColourEmoji, EmojiDrawInColourAtTheTextSize) {
    if (colourEmojiFamily().isEmpty()) GTEST_SKIP() << "no colour emoji font";
    for (const int pixels : {11, 13, 22}) {
        QFont base = QApplication::font();
        base.setPixelSize(pixels);
        const QFont font = withColourEmoji(base);
        const Ink han = inkOf(QString::fromUtf8("汉"), base);
        // The built-in prompts' icons, among them ✏️, which the text font also has in black.
        for (const char* emoji : {"📖", "📝", "🌐", "\u270F\uFE0F", "💡", "👌"}) {
            const Ink ink = inkOf(QString::fromUtf8(emoji), font);
            EXPECT_TRUE(ink.coloured) << emoji << " at " << pixels;
            EXPECT_GE(std::max(ink.box.width(), ink.box.height()), han.box.height() * 8 / 10)
                << emoji << " at " << pixels << ": " << ink.box.width() << " x " << ink.box.height();
            EXPECT_LE(std::max(ink.box.width(), ink.box.height()), pixels * 3 / 2) << emoji << " at " << pixels;
        }
        // Letters still come from the text font, at its size.
        EXPECT_EQ(inkOf("star", font).box.size(), inkOf("star", base).box.size());
    }
}

TEST(Symbols, TrashAndPencilAreDrawnIcons) {
    for (const Symbol symbol : {Symbol::trash, Symbol::pencil, Symbol::pin, Symbol::chevronLeft}) {
        const QImage image = symbolIcon(symbol, Qt::red, 16).pixmap(16).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) inked += image.pixelColor(x, y).alpha() > 100;
        }
        EXPECT_GT(inked, 12) << static_cast<int>(symbol);
        EXPECT_LT(inked, 16 * 16 / 2) << static_cast<int>(symbol);
    }
}

}  // namespace
}  // namespace ui
