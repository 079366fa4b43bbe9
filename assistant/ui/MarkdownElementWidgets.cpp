/*
 * Recursively maps each element to a widget: makeElementWidget dispatches on the element's kind,
 * stacks recurse through populateStack, and text goes through setStyledText, which flattens styled
 * runs into one string plus format ranges. The text colour flows down the tree: a stack's own
 * default colour replaces the inherited one for its subtree, and a text element's own colour
 * replaces both. Link clicks from text views go through openAnswerLink, which asks the renderer
 * whether the link is accepted before handing it to the system.
 */
#include "assistant/ui/MarkdownElementWidgets.h"

#include "assistant/MarkdownInlineRenderer.h"
#include "assistant/ui/FilledShapeView.h"
#include "assistant/ui/MarkdownCodeBlockView.h"
#include "assistant/ui/Palette.h"
#include "assistant/ui/SelectableTextView.h"
#include "assistant/ui/TextStyles.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QUrl>

namespace ui {

namespace {

using assistant::InlinePresentationIntent;

QString qString(const std::string& text) {
    // Passes the byte length explicitly, so the whole std::string is converted even if it holds
    // null bytes.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// The platform's separator line, drawn over a divider's background.
const QColor kSeparatorColor = rgba(255, 255, 255, 0.10);

/// The format of a run; what it leaves unset comes from the view's base font and colour.
QTextCharFormat formatOf(const assistant::StyledRun& run) {
    // Each intent present sets its own property independently, so e.g. strongly emphasized code
    // gets both the bold weight and the fixed-pitch family.
    QTextCharFormat format;
    if (contains(run.intent, InlinePresentationIntent::stronglyEmphasized)) {
        format.setFontWeight(QFont::Bold);
    }
    if (contains(run.intent, InlinePresentationIntent::emphasized)) {
        format.setFontItalic(true);
    }
    if (contains(run.intent, InlinePresentationIntent::code)) {
        format.setFontFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
        format.setFontFixedPitch(true);
    }
    if (contains(run.intent, InlinePresentationIntent::strikethrough)) {
        format.setFontStrikeOut(true);
    }
    // A link overrides the view's text colour with the link colour and adds an underline, whatever
    // other intents the run carries.
    if (run.link) {
        format.setAnchor(true);
        format.setAnchorHref(qString(*run.link));
        format.setForeground(linkColor());
        format.setFontUnderline(true);
    }
    return format;
}

QWidget* makeTextWidget(const assistant::TextElement& element, const QColor& defaultTextColor) {
    auto* view = new SelectableTextView;
    view->setBaseFont(fontOf(element.font));
    setStyledText(*view, element.text);
    // An element's own colour wins over the inherited default; secondary is then derived from
    // whichever of the two was chosen.
    const QColor base = element.color ? colorOf(*element.color) : defaultTextColor;
    view->setTextColor(element.secondary ? secondary(base) : base);
    view->setSelectable(element.selectable);
    // Only non-filling text takes the minimum width and alignment; trailing maps to
    // Qt::AlignTrailing and every other alignment to Qt::AlignLeading.
    if (!element.fillsWidth) {
        view->setFillsWidth(false, static_cast<int>(element.minimumWidth),
                            element.alignment == assistant::TextAlignment::trailing ? Qt::AlignTrailing
                                                                                     : Qt::AlignLeading);
    }
    // The view is the connection's context, so the connection ends when the view is destroyed.
    QObject::connect(view, &SelectableTextView::linkActivated, view, &openAnswerLink);
    return view;
}

QWidget* makeDividerWidget(const assistant::DividerElement& element) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(static_cast<int>(element.padding.leading), static_cast<int>(element.padding.top),
                               static_cast<int>(element.padding.trailing), static_cast<int>(element.padding.bottom));
    layout->setSpacing(0);
    // The line paints the element's background and then the separator colour over it, so the
    // separator is seen against that background.
    auto* line = new FilledShapeView(colorOf(element.background));
    line->setOverlay(kSeparatorColor);
    line->setFixedHeight(1);
    layout->addWidget(line);
    return host;
}

}  // namespace

void setStyledText(SelectableTextView& view, const assistant::StyledText& text) {
    QString string;
    QList<QTextLayout::FormatRange> formats;
    for (const assistant::StyledRun& run : text.runs) {
        const QString piece = qString(run.text);
        // Plain runs without a link get no range and take the view's base font and colour.
        if (run.intent != InlinePresentationIntent::none || run.link) {
            QTextLayout::FormatRange range;
            // Offsets are counted in the QString being built, e.g. runs "ab" then bold "cd" give
            // one range with start 2 and length 2.
            range.start = static_cast<int>(string.size());
            range.length = static_cast<int>(piece.size());
            range.format = formatOf(run);
            formats.append(range);
        }
        string += piece;
    }
    view.setText(string, formats);
}

void openAnswerLink(const QUrl& url) {
    // The URL is fully encoded and checked by the renderer; a link it rejects does nothing at all.
    if (assistant::MarkdownInlineRenderer::linkURL(url.toString(QUrl::FullyEncoded).toStdString())) {
        QDesktopServices::openUrl(url);
    }
}

void populateStack(QWidget& host, const assistant::StackElement& stack, const QColor& defaultTextColor) {
    const bool vertical = stack.axis == assistant::StackElement::Axis::vertical;
    auto* layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, &host);
    layout->setContentsMargins(static_cast<int>(stack.padding.leading), static_cast<int>(stack.padding.top),
                               static_cast<int>(stack.padding.trailing), static_cast<int>(stack.padding.bottom));
    layout->setSpacing(static_cast<int>(stack.spacing));
    // A stack's own default colour replaces the inherited one for all of its children.
    const QColor textColor = stack.defaultTextColor ? colorOf(*stack.defaultTextColor) : defaultTextColor;
    for (std::size_t i = 0; i < stack.children.size(); ++i) {
        const assistant::MarkdownElement& child = stack.children[i];
        QWidget* widget = makeElementWidget(child, textColor);
        // Children of a vertical stack get the default alignment, so each takes the full width.
        if (vertical) {
            layout->addWidget(widget);
        } else if (child.as<assistant::BarElement>()) {
            layout->addWidget(widget);  // as tall as the row
        } else {
            // In a row, the last child gets stretch 1 and takes all spare width; earlier children
            // keep their size and are top-aligned.
            const bool last = i + 1 == stack.children.size();
            layout->addWidget(widget, last ? 1 : 0, last ? Qt::Alignment() : Qt::AlignTop);
        }
    }
}

QWidget* makeElementWidget(const assistant::MarkdownElement& element, const QColor& defaultTextColor) {
    if (const auto* text = element.as<assistant::TextElement>()) {
        return makeTextWidget(*text, defaultTextColor);
    }
    if (const auto* stack = element.as<assistant::StackElement>()) {
        auto* host = new QWidget;
        populateStack(*host, *stack, defaultTextColor);
        return host;
    }
    // Fixed width from the element and expanding height, so the bar runs the full height of
    // whatever holds it.
    if (const auto* bar = element.as<assistant::BarElement>()) {
        auto* view = new FilledShapeView(colorOf(bar->fill), bar->cornerRadius);
        view->setFixedWidth(static_cast<int>(bar->width));
        view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        return view;
    }
    if (const auto* divider = element.as<assistant::DividerElement>()) {
        return makeDividerWidget(*divider);
    }
    // Every kind not matched above is read as a code block.
    const auto& code = std::get<assistant::CodeBlockElement>(element.content);
    // A missing language stays nullopt, and the card then shows no language label.
    return new MarkdownCodeBlockView(qString(code.code),
                                     code.language ? std::optional<QString>(qString(*code.language)) : std::nullopt);
}

}  // namespace ui
