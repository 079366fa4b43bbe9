// Turns an answer's element tree into widgets: stacks into box layouts, text into selectable text
// views, bars and dividers into filled shapes, code blocks into code cards.
#pragma once

#include "assistant/MarkdownElement.h"

#include <QColor>

class QUrl;
class QWidget;

namespace ui {

class SelectableTextView;

/// The widget of one element. Text without a colour of its own takes `defaultTextColor` (or the
/// colour an enclosing stack sets).
QWidget* makeElementWidget(const assistant::MarkdownElement& element, const QColor& defaultTextColor);

/// Lays the children of a stack out in `host`, which must have no layout yet.
void populateStack(QWidget& host, const assistant::StackElement& stack, const QColor& defaultTextColor);

/// Shows styled runs in a text view over its base font: emphasis in italics, strong emphasis in
/// bold, code in the fixed-pitch family, strikethrough struck out, links coloured and underlined.
void setStyledText(SelectableTextView& view, const assistant::StyledText& text);

/// Opens a link of an answer with the system's handler, when it is one the renderer lets through.
void openAnswerLink(const QUrl& url);

}  // namespace ui
