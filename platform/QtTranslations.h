// Qt's own texts in the user's language: the descriptions of network and other platform errors
// that the program shows as they are ("Connection refused" reads 连接被拒绝 on a Chinese desktop).
// The translations come with the system's Qt.
#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace platform {

/// Installs Qt's translations for `locale` (its UI languages in order of preference, falling back
/// to the next) into `application`, which owns the translator it returns. Null when the system has
/// none for that locale: Qt's texts then stay in English.
QTranslator* installQtTranslations(QCoreApplication& application, const QLocale& locale = QLocale());

}  // namespace platform
