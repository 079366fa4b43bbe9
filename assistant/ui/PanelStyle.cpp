/*
 * Gives the panel's fonts fixed pixel sizes, 13, 11 and 10, on the application's font, and the
 * 10-pixel size also on the system fixed-pitch font.
 */
#include "assistant/ui/PanelStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace ui::panel {

namespace {

QFont sized(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

QFont calloutFont() { return sized(QGuiApplication::font(), 13); }
QFont captionFont() { return sized(QGuiApplication::font(), 11); }
QFont caption2Font() { return sized(QGuiApplication::font(), 10); }
QFont caption2MonospacedFont() { return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 10); }

}  // namespace ui::panel
