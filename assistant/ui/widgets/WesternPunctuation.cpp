/*
 * Finds runs of curly quotes, dashes and ellipses and returns format ranges that set a given
 * family on them, unless a CJK character touches the run on either side. Characters that existing
 * formats already give a family keep it and are left out. The scan walks UTF-16 units, but the
 * neighbours of a run are read as whole code points across surrogate pairs, so characters outside
 * the basic plane are classed by their script. Adjacent kept characters merge into one range.
 */
#include "assistant/ui/widgets/WesternPunctuation.h"

#include <algorithm>

namespace ui {

namespace {

bool isWesternPunctuation(QChar c) {
    switch (c.unicode()) {
        case 0x2013:  // en dash
        case 0x2014:  // em dash
        case 0x2018:  // left single quotation mark
        case 0x2019:  // right single quotation mark, the apostrophe
        case 0x201C:  // left double quotation mark
        case 0x201D:  // right double quotation mark
        case 0x2026:  // horizontal ellipsis
            return true;
        default: return false;
    }
}

// These blocks are tested by code-point range because script alone would not class all of their
// punctuation as CJK.
bool isCjk(char32_t c) {
    // CJK symbols and punctuation, and the full-width forms.
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
    switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo: return true;
        default: return false;
    }
}

/// The character that ends just before `at`, and the one that starts at `at`; none past the text.
char32_t characterBefore(QStringView text, int at) {
    // 0 stands for no character at either edge and is never CJK, so a run at the text's start or
    // end can still get the Latin face.
    if (at <= 0) return 0;
    // Only a complete surrogate pair is joined; a lone low surrogate is returned as it stands.
    if (at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate()) {
        return QChar::surrogateToUcs4(text[at - 2], text[at - 1]);
    }
    return text[at - 1].unicode();
}

char32_t characterAt(QStringView text, int at) {
    if (at >= text.size()) return 0;
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    }
    return text[at].unicode();
}

// Inline code and similar spans set a family of their own; overriding it would change their face.
bool hasFamilyOfItsOwn(int position, const QList<QTextLayout::FormatRange>& formats) {
    return std::any_of(formats.begin(), formats.end(), [position](const QTextLayout::FormatRange& range) {
        return range.start <= position && position < range.start + range.length &&
               range.format.hasProperty(QTextFormat::FontFamilies);
    });
}

}  // namespace

QList<QTextLayout::FormatRange> westernPunctuationRanges(QStringView text,
                                                         const QList<QTextLayout::FormatRange>& formats,
                                                         const QString& family) {
    QList<QTextLayout::FormatRange> ranges;
    if (family.isEmpty()) return ranges;
    QTextCharFormat latin;
    latin.setFontFamilies(QStringList{family});
    const auto size = static_cast<int>(text.size());
    for (int i = 0; i < size;) {
        if (!isWesternPunctuation(text[i])) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < size && isWesternPunctuation(text[end])) ++end;
        // Only the nearest characters count: in "it’s" they are 't' and 's', so the apostrophe
        // gets the Latin face; a quote right after a Chinese character keeps the CJK face.
        const bool besideCjk = isCjk(characterBefore(text, i)) || isCjk(characterAt(text, end));
        if (!besideCjk) {
            for (int at = i; at < end; ++at) {
                if (hasFamilyOfItsOwn(at, formats)) continue;
                // Positions rise by one, so a contiguous position extends the last range; one
                // skipped for its own family splits the run into two ranges.
                if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == at) {
                    ++ranges.last().length;
                } else {
                    ranges.append({at, 1, latin});
                }
            }
        }
        // The whole run was handled at once, so scanning resumes after it.
        i = end;
    }
    return ranges;
}

}  // namespace ui
