/*
 * Flattens a StyledText into one QString and a list of format ranges for a TextBlockLayout.
 * setStyledText joins the runs' UTF-8 text in order. For each run that has an intent or a link, it
 * records a FormatRange at that run's offset, and formatOf builds the format. Runs with neither
 * get no range, so they keep the layout's default format.
 */
#include "assistant/ui/render/StyledTextFormats.h"

#include "assistant/ui/render/MarkdownTextStyles.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QTextCharFormat>

namespace ui {

namespace {

using assistant::InlinePresentationIntent;

// Passing the byte count keeps any embedded NUL bytes instead of ending the text at the first one.
QString qString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The intent checks are independent, so a run that is both strongly emphasized and code comes out
// bold in the fixed-pitch family.
QTextCharFormat formatOf(const assistant::StyledRun& run) {
    QTextCharFormat format;
    if (contains(run.intent, InlinePresentationIntent::stronglyEmphasized)) {
        format.setFontWeight(QFont::Bold);
    }
    if (contains(run.intent, InlinePresentationIntent::emphasized)) {
        format.setFontItalic(true);
    }
    if (contains(run.intent, InlinePresentationIntent::code)) {
        format.setFontFamilies(fixedPitchFont().families());
        format.setFontFixedPitch(true);
    }
    if (contains(run.intent, InlinePresentationIntent::strikethrough)) {
        format.setFontStrikeOut(true);
    }
    if (run.link) {
        format.setAnchor(true);
        format.setAnchorHref(qString(*run.link));
        format.setForeground(linkColor());
        format.setFontUnderline(true);
    }
    return format;
}

}  // namespace

void setStyledText(TextBlockLayout& layout, const assistant::StyledText& text) {
    QString string;
    QList<QTextLayout::FormatRange> formats;
    for (const assistant::StyledRun& run : text.runs) {
        const QString piece = qString(run.text);
        if (run.intent != InlinePresentationIntent::none || run.link) {
            QTextLayout::FormatRange range;
            // Offsets count UTF-16 units of the joined string and must be read before the piece is
            // appended: runs "ab" then bold "cd" give a range starting at 2 with length 2.
            range.start = static_cast<int>(string.size());
            range.length = static_cast<int>(piece.size());
            range.format = formatOf(run);
            formats.append(range);
        }
        string += piece;
    }
    layout.setText(string, formats);
}

}  // namespace ui
