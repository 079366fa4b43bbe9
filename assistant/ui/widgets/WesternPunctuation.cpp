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

bool isCjk(QChar c) {
    const char16_t u = c.unicode();
    // CJK symbols and punctuation, and the full-width forms.
    if ((u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    // A surrogate stands for a character outside the basic plane: the CJK ideographs there.
    if (c.isSurrogate()) return true;
    switch (c.script()) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo: return true;
        default: return false;
    }
}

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
        const bool besideCjk = (i > 0 && isCjk(text[i - 1])) || (end < size && isCjk(text[end]));
        if (!besideCjk) {
            for (int at = i; at < end; ++at) {
                if (hasFamilyOfItsOwn(at, formats)) continue;
                if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == at) {
                    ++ranges.last().length;
                } else {
                    ranges.append({at, 1, latin});
                }
            }
        }
        i = end;
    }
    return ranges;
}

}  // namespace ui
