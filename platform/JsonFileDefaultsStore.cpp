#include "platform/JsonFileDefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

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
    if (json.is_object() && json.size() == 1 && json.contains(kBytesMember) &&
        json[kBytesMember].is_string()) {
        const QByteArray text = QByteArray::fromStdString(json[kBytesMember].get<std::string>());
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) return DefaultsValue(decoded.decoded);
    }
    return std::nullopt;
}

}  // namespace

struct JsonFileDefaultsStore::Values {
    Json object = Json::object();
};

JsonFileDefaultsStore::JsonFileDefaultsStore(QString filePath)
    : filePath_(std::move(filePath)), values_(std::make_unique<Values>()) {
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) values_->object = std::move(parsed);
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

void JsonFileDefaultsStore::save() const {
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) return;
    const std::string text =
        values_->object.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) + "\n";
    file.write(text.data(), static_cast<qint64>(text.size()));
    // QSaveFile writes a temporary file beside the target and renames it over the target only
    // when everything was written.
    file.commit();
}

}  // namespace platform
