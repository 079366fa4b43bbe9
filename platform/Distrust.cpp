#include "platform/Distrust.h"

namespace platform {

QString Distrust::inEnglish() const {
    const QString what = subject == Subject::file ? QStringLiteral("the file") : QStringLiteral("the folder");
    switch (reason) {
        case Reason::belongsToAnotherUser: return QStringLiteral("%1 %2 belongs to another user").arg(what, path);
        case Reason::writableByOthers: return QStringLiteral("%1 %2 is writable by other users").arg(what, path);
        case Reason::cannotBeExamined:
            return QStringLiteral("%1 %2 cannot be examined (%3)").arg(what, path, systemError);
    }
    return QString();
}

}  // namespace platform
