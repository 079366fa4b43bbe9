/*
 * Builds the panels' fonts at fixed pixel sizes from the application font, a dark palette for
 * menus, and a see-through look for scroll areas with a thin, light scroll bar.
 */
#include "assistant/ui/panel/PanelStyle.h"

#include "assistant/ui/widgets/TextStyles.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace ui::panel {

QFont calloutFont() { return atPixelSize(QGuiApplication::font(), 13); }
QFont caption2Font() { return atPixelSize(QGuiApplication::font(), 10); }
QPalette menuPalette() {
    // Opaque: a menu is a window of its own, drawn without the panel's see-through backdrop.
    const QColor surface = rgba(40, 40, 43);
    const QColor text = rgba(232, 232, 236);
    QPalette palette;
    // Every colour group gets the same colours. The only difference is that the text roles turn
    // grey (142, 142, 147) when disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            palette.setColor(group, role, surface);
        }
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(group, role, disabled ? rgba(142, 142, 147) : text);
        }
        // The bevel roles are derived from the surface colour: lighter(150) raises its brightness
        // by half, darker(150) divides it by 1.5, and 125 does the same by a quarter.
        palette.setColor(group, QPalette::Light, surface.lighter(150));
        palette.setColor(group, QPalette::Midlight, surface.lighter(125));
        palette.setColor(group, QPalette::Mid, surface.darker(125));
        palette.setColor(group, QPalette::Dark, surface.darker(150));
        palette.setColor(group, QPalette::Shadow, rgba(0, 0, 0));
        palette.setColor(group, QPalette::Highlight, rgba(10, 132, 255));
        palette.setColor(group, QPalette::HighlightedText, rgba(255, 255, 255));
    }
    return palette;
}

void makeTransparent(QScrollArea& scrollArea) {
    scrollArea.setFrameShape(QFrame::NoFrame);
    scrollArea.setAutoFillBackground(false);
    scrollArea.viewport()->setAutoFillBackground(false);
    // The content is changed only if it is already set, which is why callers set the widget first.
    if (QWidget* content = scrollArea.widget()) content->setAutoFillBackground(false);
    // The bar is 8 px wide with 2 px margins at the top and bottom and 1 px at the sides. The
    // handle is translucent white and at least 24 high, and the arrow buttons are zero high so the
    // handle has the whole track.
    scrollArea.verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

QFont caption2MonospacedFont() { return atPixelSize(fixedPitchFont(), 10); }

}  // namespace ui::panel
