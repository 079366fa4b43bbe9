/*
 * Phrases a distrust as one English sentence of subject, place and reason.
 */
#include "platform/Distrust.h"

namespace platform {

QString Distrust::inEnglish() const {
    const QString what = subject == Subject::file ? QStringLiteral("the file") : QStringLiteral("the folder");
    // Path /a/b reached by /c/d gives "/a/b (/c/d)"; with reachedBy empty, just "/a/b".
    const QString where = reachedBy.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(path, reachedBy);
    switch (reason) {
        case Reason::belongsToAnotherUser: return QStringLiteral("%1 %2 belongs to another user").arg(what, where);
        case Reason::writableByOthers: return QStringLiteral("%1 %2 is writable by other users").arg(what, where);
        case Reason::cannotBeExamined:
            return QStringLiteral("%1 %2 cannot be examined (%3)").arg(what, where, systemError);
    }
    // Only a reason outside the enumerators gets here, and it gives an empty string.
    return QString();
}

}  // namespace platform
