// The defaults store of the running program: one JSON object in one file.
//
// Each value is kept in its plain JSON form: a string, a Boolean, a number, an array of strings, or,
// for raw bytes, an object {"base64": "..."}. Keys the program does not know are kept as they are.
// The file (where a symlink leads, when it is one) is replaced atomically on every change: written
// whole and synced beside it, renamed over it, its directory synced; so a crash or a full disk
// mid-write leaves the old file or the new one, never a torn one. What a write cut short leaves
// beside it (a file of the user's named as every write names its new file) is removed at the next
// start. A file with no write permission for its owner is never replaced, nor one of root's.
//
// Only settings nobody else can have put in place or changed are used (see UserOwnedLocation and
// OwnershipCheck): the file and its folder must belong to the user, or to root, and be writable by
// nobody else (others, a group that is not the user's private group, a user or group an ACL names),
// and nobody else may change the folder the settings folder lies in (writable by others only with
// the sticky bit). A file linked from elsewhere is read where it really lies, each folder its links
// pass through held to the same, a sticky one allowed. Otherwise nothing is read from the file and
// nothing is written there, and the store says why. Each start and each write opens the folders
// once, checks what it opened, and reads, writes and renames through those very descriptors, so
// nothing swapped in after the check is used.
//
// Nothing is lost silently. A file that cannot be read as one strict JSON object (not UTF-8,
// comments, trailing commas, NaN, nesting deeper than kMaxNestingDepth, larger than kMaxFileBytes,
// a directory, no read permission) is moved aside under a new name that overwrites nothing, and the
// store starts empty; when it cannot be moved, nothing is ever written over it. Each of these, and
// every write that fails (with the system's reason), is an event for the listener. A write that would
// make the file larger than kMaxFileBytes fails the same way, so the store never writes what it would
// refuse to read.
#pragma once

#include "platform/DefaultsStore.h"

#include <memory>

namespace platform {

class AccountDatabase;
class OwnershipCheck;

class JsonFileDefaultsStore final : public DefaultsStore {
public:
    static constexpr int kMaxNestingDepth = 64;
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    /// Loads the file at `filePath` (which need not exist yet); who else may be in a group the
    /// file or a folder of it belongs to, the system's account database says.
    explicit JsonFileDefaultsStore(QString filePath);
    /// The same, `accounts` saying who may be in a group.
    JsonFileDefaultsStore(QString filePath, std::shared_ptr<const AccountDatabase> accounts);
    ~JsonFileDefaultsStore() override;

    /// "$XDG_CONFIG_HOME/zarvo/settings.json", or "~/.config/zarvo/settings.json" when that variable
    /// is unset, empty or not an absolute path.
    static QString standardFilePath();

    const QString& filePath() const { return filePath_; }

    std::optional<DefaultsValue> value(const QString& key) const override;
    void setValue(const QString& key, const DefaultsValue& value) override;
    void removeValue(const QString& key) override;
    QStringList keys() const override;
    void setEventListener(std::function<void(const DefaultsStoreEvent&)> listener) override;

private:
    struct Values;

    void load();
    void save();
    void report(const DefaultsStoreEvent& event) const;
    OwnershipCheck ownershipCheck() const;

    QString filePath_;
    std::shared_ptr<const AccountDatabase> accounts_;
    std::unique_ptr<Values> values_;
    std::optional<DefaultsStoreEvent> loadProblem_;
    std::function<void(const DefaultsStoreEvent&)> listener_;
};

}  // namespace platform
