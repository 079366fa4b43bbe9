// Western punctuation in text drawn with a CJK face. Such a face sets curly quotes, apostrophes,
// dashes and the ellipsis a full CJK cell wide, as Chinese text has them; inside English words that
// leaves gaps ("it’ s"). Where no CJK character stands beside them, a Latin face draws them instead.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>

namespace ui {

/// Ranges of `text` that set `family` for each run of Western punctuation whose nearest other
/// characters on both sides are no CJK characters; characters that `formats` give a family of their
/// own (inline code) keep it. None when `family` is empty.
QList<QTextLayout::FormatRange> westernPunctuationRanges(QStringView text,
                                                         const QList<QTextLayout::FormatRange>& formats,
                                                         const QString& family);

}  // namespace ui
