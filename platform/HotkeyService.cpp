/*
 * Spells a key combination in the common plus-joined form, modifier names first and the key last.
 */
#include "platform/HotkeyService.h"

#include <QStringList>

namespace platform {

QString hotkeyName(QKeyCombination key, const QString& metaName) {
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (modifiers & Qt::ControlModifier) parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier) parts << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier) parts << QStringLiteral("Shift");
    // Meta takes the caller's name, such as Super, because window systems name that key
    // differently.
    if (modifiers & Qt::MetaModifier) parts << metaName;
    // Letters and digits carry their own character as their key code.
    const int code = key.key();
    const bool printable = (code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9);
    // Other keys print as hexadecimal codes: Qt::Key_F1, 0x01000030, gives "0x1000030", so Ctrl+F1
    // becomes "Ctrl+0x1000030".
    parts << (printable ? QString(QChar(code)) : QStringLiteral("0x%1").arg(code, 0, 16));
    return parts.join(QLatin1Char('+'));
}

}  // namespace platform
