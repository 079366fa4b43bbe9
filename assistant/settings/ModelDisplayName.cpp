#include "assistant/settings/ModelDisplayName.h"

#include <QList>
#include <QStringView>

namespace assistant {

namespace {

constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;

/// Characters that change how the text around them is ordered (embeddings, overrides, isolates and
/// marks), or break its line.
bool isLayoutControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029;
}

bool isRightToLeft(char32_t c) {
    switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN: return true;
        default: return false;
    }
}

/// Appends c, or its code in brackets when it is a control character; true when c itself. (The
/// control pictures of U+2400 … would read better, but many a desktop font has none of them, and
/// a box for a tab looks like the box for a bell.)
bool appendVisibly(QString& out, char32_t c) {
    if (c >= 0x20 && (c < 0x7F || c > 0x9F) && !isLayoutControl(c)) {
        out.append(QString::fromUcs4(&c, 1));
        return true;
    }
    out.append(QStringLiteral("[U+%1]").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
    return false;
}

}  // namespace

QString modelDisplayName(const QString& modelId) {
    const QString trimmed = modelId.trimmed();
    const qsizetype slash = trimmed.indexOf(u'/');
    return slash < 0 ? trimmed : trimmed.sliced(slash + 1);
}

QString modelDisplayText(const QString& modelId) {
    const QString name = modelDisplayName(modelId);
    QString shown;
    shown.reserve(name.size() + 2);
    bool rightToLeft = false;
    for (const char32_t c : QStringView(name).toUcs4()) {
        if (appendVisibly(shown, c)) rightToLeft = rightToLeft || isRightToLeft(c);
    }
    if (!rightToLeft) return shown;
    return QString::fromUcs4(&kFirstStrongIsolate, 1) + shown + QString::fromUcs4(&kPopDirectionalIsolate, 1);
}

}  // namespace assistant
