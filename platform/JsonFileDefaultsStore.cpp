#include "platform/JsonFileDefaultsStore.h"

#include "platform/FileDescriptor.h"
#include "platform/OwnershipCheck.h"
#include "platform/SystemAccountDatabase.h"
#include "platform/UserOwnedLocation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace platform {

namespace {

using Json = nlohmann::json;

constexpr char kBytesMember[] = "base64";

std::string toStd(const QString& text) { return text.toStdString(); }
QString fromStd(const std::string& text) { return QString::fromStdString(text); }

Json toJson(const DefaultsValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return toStd(v);
            } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>) {
                return v;
            } else if constexpr (std::is_same_v<T, QStringList>) {
                Json array = Json::array();
                for (const QString& item : v) array.push_back(toStd(item));
                return array;
            } else {
                return Json{{kBytesMember, v.toBase64().toStdString()}};
            }
        },
        value);
}

std::optional<DefaultsValue> fromJson(const Json& json) {
    if (json.is_string()) return DefaultsValue(fromStd(json.get<std::string>()));
    if (json.is_boolean()) return DefaultsValue(json.get<bool>());
    if (json.is_number()) return DefaultsValue(json.get<double>());
    if (json.is_array()) {
        QStringList list;
        for (const Json& item : json) {
            if (!item.is_string()) return std::nullopt;
            list.append(fromStd(item.get<std::string>()));
        }
        return DefaultsValue(list);
    }
    if (json.is_object() && json.size() == 1 && json.contains(kBytesMember) && json[kBytesMember].is_string()) {
        const QByteArray text = QByteArray::fromStdString(json[kBytesMember].get<std::string>());
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) return DefaultsValue(decoded.decoded);
    }
    return std::nullopt;
}

/// The JSON object in `bytes`, or nothing when they are not exactly one: strict JSON (no comments,
/// no trailing commas, no NaN, UTF-8 only) whose nesting stays within `maxDepth`.
std::optional<Json> parseObject(const QByteArray& bytes, int maxDepth) {
    bool tooDeep = false;
    // The parser itself works without recursion; the callback drops what lies too deep before it is
    // built, so that nothing deep ever reaches the (recursive) writer.
    const Json::parser_callback_t bound = [&tooDeep, maxDepth](int depth, Json::parse_event_t, Json&) {
        if (depth <= maxDepth) return true;
        tooDeep = true;
        return false;
    };
    Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), bound, /*allow_exceptions=*/false,
                              /*ignore_comments=*/false);
    if (tooDeep || parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

/// One key a line, each value compact: readable, and never larger than the values themselves (an
/// indented deep value would grow with the square of its depth).
std::string fileText(const Json& object) {
    std::string text = "{";
    bool first = true;
    for (const auto& item : object.items()) {
        text += first ? "\n  " : ",\n  ";
        first = false;
        text += Json(item.key()).dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
        text += ": ";
        text += item.value().dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    }
    text += first ? "}\n" : "\n}\n";
    return text;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// Moves `name` in `folder` to a new name beside it that no file has yet. The new name, or the
/// reason it could not be moved.
std::variant<QByteArray, QString> moveAside(int folder, const QByteArray& name) {
    const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    for (int attempt = 1; attempt < 100; ++attempt) {
        QByteArray target = name + ".unreadable-" + stamp;
        if (attempt > 1) target += '-' + QByteArray::number(attempt);
        if (::renameat2(folder, name.constData(), folder, target.constData(), RENAME_NOREPLACE) == 0) {
            ::fsync(folder);
            return std::variant<QByteArray, QString>(std::in_place_index<0>, target);
        }
        if (errno != EEXIST) return std::variant<QByteArray, QString>(std::in_place_index<1>, systemError(errno));
    }
    return std::variant<QByteArray, QString>(std::in_place_index<1>, systemError(EEXIST));
}

/// What the name of every new file a write makes beside `target` starts with, and only theirs:
/// what a write cut short left behind is known by it.
QByteArray temporaryPrefix(const QByteArray& target) { return target + ".writing-"; }

/// Removes what writes to `name` in `folder` that were cut short left beside it: regular files of
/// this user's named as they name their new files, and nothing else.
void removeInterruptedWrites(int folder, const QByteArray& name) {
    // A listing of its own: a descriptor of the folder read through would share its position.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return;
    }
    const QByteArray prefix = temporaryPrefix(name);
    while (const dirent* entry = ::readdir(listing)) {
        if (!QByteArrayView(entry->d_name).startsWith(prefix)) continue;
        struct stat status {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid()) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

/// At most `limit` bytes of what `file` holds from where it stands.
std::optional<QByteArray> readUpTo(int file, qint64 limit) {
    QByteArray bytes;
    char buffer[64 * 1024];
    while (bytes.size() < limit) {
        const ssize_t count = ::read(file, buffer, std::min<qint64>(sizeof buffer, limit - bytes.size()));
        if (count == 0) return bytes;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buffer, count);
    }
    return bytes;
}

/// Writes `bytes` to `name` in `folder` in place of what is there, atomically: into a new file beside
/// it, which is synced and then renamed over it, and the rename made durable; the new file takes
/// `mode` when there is one. Nothing, or why the file was left as it was, in the system's words: a
/// short write is retried until it is done or the system says why not.
std::optional<QString> replaceFile(int folder, const QByteArray& name, std::string_view bytes,
                                   std::optional<mode_t> mode) {
    QByteArray temporary;
    FileDescriptor file;
    // A new file takes the mode the umask gives it, and never one others may write.
    while (!file) {
        temporary = temporaryPrefix(name) + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        file = FileDescriptor(
            ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!file && errno != EEXIST) return systemError(errno);
    }
    const auto failed = [&](int error) {
        file.reset();
        ::unlinkat(folder, temporary.constData(), 0);
        return std::optional<QString>(systemError(error));
    };
    // An ACL the folder hands down to new files could let someone else write this one: the mode
    // alone says who may.
    if (::fremovexattr(file.get(), "system.posix_acl_access") != 0 && errno != ENODATA && errno != EOPNOTSUPP) {
        return failed(errno);
    }
    if (mode && ::fchmod(file.get(), *mode) != 0) return failed(errno);
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.get()) != 0) return failed(errno);
    if (::close(file.release()) != 0) return failed(errno);
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) return failed(errno);
    ::fsync(folder);
    return std::nullopt;
}

}  // namespace

struct JsonFileDefaultsStore::Values {
    Json object = Json::object();
    /// The file could not be read nor moved aside: nothing may replace it.
    std::optional<QString> blockedBecause;
    /// Another user could have put the file there, or could replace it: it is neither read nor
    /// written.
    std::optional<Distrust> untrustedBecause;
};

JsonFileDefaultsStore::JsonFileDefaultsStore(QString filePath)
    : JsonFileDefaultsStore(std::move(filePath), std::make_shared<SystemAccountDatabase>()) {}

JsonFileDefaultsStore::JsonFileDefaultsStore(QString filePath, std::shared_ptr<const AccountDatabase> accounts)
    : filePath_(std::move(filePath)), accounts_(std::move(accounts)), values_(std::make_unique<Values>()) {
    load();
}

OwnershipCheck JsonFileDefaultsStore::ownershipCheck() const {
    return OwnershipCheck(*accounts_, OwnershipCheck::Owners::userOrRoot);
}

void JsonFileDefaultsStore::load() {
    const OwnershipCheck check = ownershipCheck();
    const auto untrusted = [this](const Distrust& why) {
        values_->untrustedBecause = why;
        loadProblem_ = DefaultsStoreEvent{DefaultsStoreEvent::Kind::untrusted, filePath_, why.inEnglish(), why};
    };
    std::variant<Missing, UserOwnedFilePlace, Distrust> located = locateUserOwnedFile(filePath_, check);
    if (const Distrust* why = std::get_if<Distrust>(&located)) return untrusted(*why);
    UserOwnedFilePlace* place = std::get_if<UserOwnedFilePlace>(&located);
    if (!place) return;  // no folder, so nothing stored yet
    removeInterruptedWrites(place->realFolder.get(), place->realName);

    std::optional<Json> object;
    struct stat entry {};
    if (::fstatat(place->realFolder.get(), place->realName.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        // A link that leads nowhere is unreadable; a file that is not there, nothing stored yet.
        if (errno == ENOENT && !place->linked) return;
    } else if (S_ISREG(entry.st_mode)) {
        // Never a FIFO, which would block, nor a device: what was opened is looked at again.
        const FileDescriptor file(::openat(place->realFolder.get(), place->realName.constData(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status = entry;
        if (file && ::fstat(file.get(), &status) != 0) status = entry;
        if (auto why = check.whyNotOwned(file.get(), status, Distrust::Subject::file, filePath_))
            return untrusted(*why);
        if (file && S_ISREG(status.st_mode) && status.st_size <= kMaxFileBytes) {
            if (std::optional<QByteArray> bytes = readUpTo(file.get(), kMaxFileBytes + 1)) {
                object = parseObject(*bytes, kMaxNestingDepth);
            }
        }
    } else if (auto why = check.whyNotOwned(-1, entry, Distrust::Subject::file, filePath_)) {
        return untrusted(*why);
    }
    if (object) {
        values_->object = std::move(*object);
        return;
    }

    // What stands in the settings folder goes aside, a link as it is.
    std::variant<QByteArray, QString> moved = moveAside(place->folder.get(), place->name);
    if (const QByteArray* keptAs = std::get_if<0>(&moved)) {
        const QString keptAt = QDir(place->folderPath).filePath(QFile::decodeName(*keptAs));
        loadProblem_ = DefaultsStoreEvent{DefaultsStoreEvent::Kind::unreadableKeptAside, keptAt, QString(), {}};
    } else {
        values_->blockedBecause = std::get<1>(moved);
        loadProblem_ =
            DefaultsStoreEvent{DefaultsStoreEvent::Kind::unreadableLeftInPlace, filePath_, std::get<1>(moved), {}};
    }
}

JsonFileDefaultsStore::~JsonFileDefaultsStore() = default;

QString JsonFileDefaultsStore::standardFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zarvo/settings.json");
}

std::optional<DefaultsValue> JsonFileDefaultsStore::value(const QString& key) const {
    auto found = values_->object.find(toStd(key));
    if (found == values_->object.end()) return std::nullopt;
    return fromJson(*found);
}

void JsonFileDefaultsStore::setValue(const QString& key, const DefaultsValue& value) {
    values_->object[toStd(key)] = toJson(value);
    save();
}

void JsonFileDefaultsStore::removeValue(const QString& key) {
    if (values_->object.erase(toStd(key)) > 0) save();
}

QStringList JsonFileDefaultsStore::keys() const {
    QStringList keys;
    for (const auto& item : values_->object.items()) keys.append(fromStd(item.key()));
    return keys;
}

void JsonFileDefaultsStore::setEventListener(std::function<void(const DefaultsStoreEvent&)> listener) {
    listener_ = std::move(listener);
    if (loadProblem_) report(*loadProblem_);
}

void JsonFileDefaultsStore::report(const DefaultsStoreEvent& event) const {
    if (listener_) listener_(event);
}

void JsonFileDefaultsStore::save() {
    const auto failed = [this](const QString& reason, std::optional<Distrust> distrust = std::nullopt) {
        report({DefaultsStoreEvent::Kind::notSaved, filePath_, reason, std::move(distrust)});
    };
    if (values_->blockedBecause) {
        return failed(
            QStringLiteral("the unreadable file could not be moved aside (%1)").arg(*values_->blockedBecause));
    }
    if (const std::optional<Distrust>& why = values_->untrustedBecause) return failed(why->inEnglish(), why);
    const QString directory = QFileInfo(filePath_).absolutePath();
    const auto folderNotMade = [&] { failed(QStringLiteral("cannot create the folder %1").arg(directory)); };
    if (!makeUserOwnedFolder(directory)) return folderNotMade();
    // Looked at again, and written through what was looked at: made untrustworthy since the start,
    // it is left alone.
    const OwnershipCheck check = ownershipCheck();
    std::variant<Missing, UserOwnedFilePlace, Distrust> located = locateUserOwnedFile(filePath_, check);
    if (const Distrust* why = std::get_if<Distrust>(&located)) return failed(why->inEnglish(), *why);
    const UserOwnedFilePlace* place = std::get_if<UserOwnedFilePlace>(&located);
    if (!place) return folderNotMade();

    // A file the next start would refuse to read (and move aside, resetting every setting) is
    // never written: the change stays in memory only.
    const std::string text = fileText(values_->object);
    if (static_cast<qint64>(text.size()) > kMaxFileBytes) {
        return failed(QStringLiteral("the settings would take %1 bytes, more than the %2 MiB a settings file may hold")
                          .arg(text.size())
                          .arg(kMaxFileBytes / (1024 * 1024)));
    }
    std::optional<mode_t> keptMode;
    struct stat existing {};
    if (::fstatat(place->realFolder.get(), place->realName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode)) {
        const FileDescriptor file(::openat(place->realFolder.get(), place->realName.constData(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file && ::fstat(file.get(), &existing) != 0) return failed(systemError(errno));
        if (auto why = check.whyNotOwned(file.get(), existing, Distrust::Subject::file, filePath_)) {
            return failed(why->inEnglish(), *why);
        }
        // A file its owner made read-only is not replaced, also when root runs the program (whom
        // access() lets write anything): the mode says so. Nor is a file of root's that the user
        // reads.
        if (existing.st_uid != ::geteuid() || (existing.st_mode & S_IWUSR) == 0) return failed(systemError(EACCES));
        keptMode = existing.st_mode & 07777;
    }
    if (std::optional<QString> reason = replaceFile(place->realFolder.get(), place->realName, text, keptMode)) {
        return failed(*reason);
    }
    report({DefaultsStoreEvent::Kind::saved, filePath_, QString(), {}});
}

}  // namespace platform
