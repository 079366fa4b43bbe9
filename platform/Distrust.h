// Why a file or folder is not taken for the user's own: what it is, where, and what is wrong with it.
// The log tells it in English; the settings window phrases it in its own language.
#pragma once

#include <QString>

namespace platform {

struct Distrust {
    enum class Subject { file, folder };
    enum class Reason {
        /// Its owner is neither the user nor root.
        belongsToAnotherUser,
        /// Someone but the user (and root) may write it: others, a group that is not the user's
        /// alone, or a user or group an ACL names.
        writableByOthers,
        /// It could not be looked at; `systemError` says why.
        cannotBeExamined,
    };

    Subject subject = Subject::file;
    Reason reason = Reason::belongsToAnotherUser;
    /// Where it is: its real path (the path it was reached by when the system cannot tell).
    QString path;
    QString systemError;
    /// The path it was reached by, through a symbolic link, when that is another.
    QString reachedBy;

    /// "the folder /a/b (/c/d) belongs to another user", say: the path it was reached by in
    /// parentheses.
    QString inEnglish() const;

    friend bool operator==(const Distrust&, const Distrust&) = default;
};

}  // namespace platform
