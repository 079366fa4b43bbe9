#include "platform/JsonFileDefaultsStore.h"

#include "platform/UserOwnedLocation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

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

/// Moves `path` to a new name beside it that no file has yet. The new path, or the reason it
/// could not be moved.
std::variant<QString, QString> moveAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 1; attempt < 100; ++attempt) {
        QString target = path + QStringLiteral(".unreadable-") + stamp;
        if (attempt > 1) target += QLatin1Char('-') + QString::number(attempt);
        const QByteArray to = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            return std::variant<QString, QString>(std::in_place_index<0>, target);
        }
        if (errno != EEXIST) return std::variant<QString, QString>(std::in_place_index<1>, systemError(errno));
    }
    return std::variant<QString, QString>(std::in_place_index<1>, systemError(EEXIST));
}

/// Makes a rename in `directory` durable.
void syncDirectory(const QString& directory) {
    const int descriptor = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

/// The file a chain of symlinks at `path` ends in (`path` itself when it is none).
QString symlinkTarget(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

/// What the name of every new file a write makes beside `target` starts with, and only theirs:
/// what a write cut short left behind is known by it.
QString temporaryPrefix(const QString& target) { return QFileInfo(target).fileName() + QStringLiteral(".writing-"); }

/// Removes what writes to `path` (the file its symlinks lead to) that were cut short left beside it:
/// files of this user's named as they name their new files, and nothing else.
void removeInterruptedWrites(const QString& path) {
    const QString target = symlinkTarget(path);
    const QDir folder = QFileInfo(target).absoluteDir();
    const QStringList names = folder.entryList({temporaryPrefix(target) + QLatin1Char('*')},
                                               QDir::Files | QDir::System | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QByteArray leftover = QFile::encodeName(folder.filePath(name));
        struct stat status {};
        if (::lstat(leftover.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
            ::unlink(leftover.constData());
        }
    }
}

/// Writes `bytes` to `path` (the file its symlinks lead to) in place of what is there, atomically:
/// into a new file beside it, which is synced and then renamed over it, and the rename made durable;
/// an existing file's permissions are kept. Nothing, or why the file was left as it was, in the
/// system's words: a short write is retried until it is done or the system says why not.
std::optional<QString> replaceFile(const QString& path, std::string_view bytes) {
    const QString finalPath = symlinkTarget(path);
    const QByteArray target = QFile::encodeName(finalPath);
    // A file its owner made read-only is not replaced, also when root runs the program (whom
    // access() lets write anything): the mode says so.
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && (existing.st_mode & S_IWUSR) == 0) return systemError(EACCES);
    QByteArray temporary;
    int descriptor = -1;
    // A new file takes the mode the umask gives it, and never one others may write; an existing
    // one's is set below.
    while (descriptor < 0) {
        temporary = QFile::encodeName(QFileInfo(finalPath).absoluteDir().filePath(
            temporaryPrefix(finalPath) + QString::number(QRandomGenerator::global()->generate64(), 36)));
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno != EEXIST) return systemError(errno);
    }
    const auto failed = [&](int error) {
        ::close(descriptor);
        ::unlink(temporary.constData());
        return std::optional<QString>(systemError(error));
    };
    if (exists && ::fchmod(descriptor, existing.st_mode & 07777) != 0) {
        return failed(errno);
    }
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(descriptor) != 0) return failed(errno);
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemError(error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemError(error);
    }
    syncDirectory(QFileInfo(finalPath).absolutePath());
    return std::nullopt;
}

}  // namespace

struct JsonFileDefaultsStore::Values {
    Json object = Json::object();
    /// The file could not be read nor moved aside: nothing may replace it.
    std::optional<QString> blockedBecause;
    /// Another user could have put the file there, or could replace it: it is neither read nor
    /// written.
    std::optional<QString> untrustedBecause;
};

JsonFileDefaultsStore::JsonFileDefaultsStore(QString filePath)
    : filePath_(std::move(filePath)), values_(std::make_unique<Values>()) {
    load();
}

void JsonFileDefaultsStore::load() {
    if (std::optional<QString> why = whyNotUserOwned(filePath_)) {
        values_->untrustedBecause = why;
        loadProblem_ = DefaultsStoreEvent{DefaultsStoreEvent::Kind::untrusted, filePath_, *why};
        return;
    }
    removeInterruptedWrites(filePath_);
    const QFileInfo info(filePath_);
    if (!info.exists() && !info.isSymLink()) return;  // nothing stored yet

    std::optional<Json> object;
    if (info.isFile() && info.size() <= kMaxFileBytes) {
        QFile file(filePath_);
        if (file.open(QIODevice::ReadOnly)) object = parseObject(file.read(kMaxFileBytes + 1), kMaxNestingDepth);
    }
    if (object) {
        values_->object = std::move(*object);
        return;
    }

    std::variant<QString, QString> moved = moveAside(filePath_);
    if (const QString* keptAt = std::get_if<0>(&moved)) {
        syncDirectory(info.absolutePath());
        loadProblem_ = DefaultsStoreEvent{DefaultsStoreEvent::Kind::unreadableKeptAside, *keptAt, QString()};
    } else {
        values_->blockedBecause = std::get<1>(moved);
        loadProblem_ =
            DefaultsStoreEvent{DefaultsStoreEvent::Kind::unreadableLeftInPlace, filePath_, std::get<1>(moved)};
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
    const auto failed = [this](const QString& reason) {
        report({DefaultsStoreEvent::Kind::notSaved, filePath_, reason});
    };
    if (values_->blockedBecause) {
        return failed(
            QStringLiteral("the unreadable file could not be moved aside (%1)").arg(*values_->blockedBecause));
    }
    if (values_->untrustedBecause) return failed(*values_->untrustedBecause);
    const QString directory = QFileInfo(filePath_).absolutePath();
    if (!makeUserOwnedFolder(directory)) return failed(QStringLiteral("cannot create the folder %1").arg(directory));
    // Made untrustworthy since the start: left alone.
    if (std::optional<QString> why = whyNotUserOwned(filePath_)) return failed(*why);

    // A file the next start would refuse to read (and move aside, resetting every setting) is
    // never written: the change stays in memory only.
    const std::string text = fileText(values_->object);
    if (static_cast<qint64>(text.size()) > kMaxFileBytes) {
        return failed(QStringLiteral("the settings would take %1 bytes, more than the %2 MiB a settings file may hold")
                          .arg(text.size())
                          .arg(kMaxFileBytes / (1024 * 1024)));
    }
    if (std::optional<QString> reason = replaceFile(filePath_, text)) return failed(*reason);
    report({DefaultsStoreEvent::Kind::saved, filePath_, QString()});
}

}  // namespace platform
