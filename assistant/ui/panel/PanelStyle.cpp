#include "assistant/ui/panel/PanelStyle.h"

#include "assistant/ui/widgets/TextStyles.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace ui::panel {

QFont calloutFont() { return atPixelSize(QGuiApplication::font(), 13); }
QFont caption2Font() { return atPixelSize(QGuiApplication::font(), 10); }
void makeTransparent(QScrollArea& scrollArea) {
    scrollArea.setFrameShape(QFrame::NoFrame);
    scrollArea.setAutoFillBackground(false);
    scrollArea.viewport()->setAutoFillBackground(false);
    if (QWidget* content = scrollArea.widget()) content->setAutoFillBackground(false);
    scrollArea.verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

QFont caption2MonospacedFont() { return atPixelSize(fixedPitchFont(), 10); }

}  // namespace ui::panel
