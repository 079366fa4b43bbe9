/*
 * Builds the default custom prompts and stores a prompt list as a compact JSON array of objects
 * with "id", "icon", "title" and "systemPrompt". encodeList writes ids as uppercase hyphenated
 * text without braces; decodeList reads a list back all or nothing and returns no list when the
 * array or any element is malformed.
 */
#include "assistant/settings/CustomPrompt.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace assistant {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Uppercase hyphenated text without braces, the form uuidFromText reads back.
QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// The 36-character form with hyphens, hexadecimal digits of either case; nothing else.
std::optional<QUuid> uuidFromText(const std::string& text) {
    // Only the 36-character hyphenated form passes; braced or unhyphenated ids are rejected before
    // QUuid parses the text.
    if (text.size() != 36) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPosition ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
}

// A missing key or a non-string value, such as a number or null, gives no value.
std::optional<QString> stringMember(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

}  // namespace

CustomPrompt CustomPrompt::make(QString icon, QString title, QString systemPrompt) {
    // Each call draws a fresh random id.
    return {QUuid::createUuid(), std::move(icon), std::move(title), std::move(systemPrompt)};
}

const QList<CustomPrompt>& CustomPrompt::defaults() {
    // Built once on the first call, so the default ids stay fixed for the process but differ from
    // one run to the next.
    static const QList<CustomPrompt> prompts = {
        make(QString::fromUtf8("📖"), QString::fromUtf8("解释"),
             QString::fromUtf8("请清晰简洁地解释以下内容。如果是词语或短语，请给出定义和用法。\n\n{{text}}")),
        make(QString::fromUtf8("📝"), QString::fromUtf8("总结"),
             QString::fromUtf8("请简洁地总结以下内容，提炼关键要点。\n\n{{text}}")),
        make(QString::fromUtf8("🌐"), QString::fromUtf8("翻译为中文"),
             QString::fromUtf8("请将以下内容翻译为中文。只输出翻译结果，不需要解释。\n\n{{text}}")),
        make(QString::fromUtf8("\u270F\uFE0F"), QString::fromUtf8("润色"),
             QString::fromUtf8("请润色和改进以下内容，保持原意不变，使其更流畅、更专业。\n\n{{text}}")),
        make(QString::fromUtf8("💡"), QString::fromUtf8("续写"),
             QString::fromUtf8("请根据以下内容继续写作，保持一致的风格和语气。\n\n{{text}}")),
    };
    return prompts;
}

QByteArray CustomPrompt::encodeList(const QList<CustomPrompt>& prompts) {
    OrderedJson array = OrderedJson::array();
    for (const CustomPrompt& prompt : prompts) {
        array.push_back({{"id", uuidText(prompt.id).toStdString()},
                         {"icon", prompt.icon.toStdString()},
                         {"title", prompt.title.toStdString()},
                         {"systemPrompt", prompt.systemPrompt.toStdString()}});
    }
    // Compact output with non-ASCII text kept as UTF-8; invalid UTF-8 is replaced with U+FFFD
    // instead of throwing.
    return QByteArray::fromStdString(array.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

std::optional<QList<CustomPrompt>> CustomPrompt::decodeList(const QByteArray& bytes) {
    // With exceptions off, malformed bytes yield a discarded value, which is not an array, so they
    // give no list.
    const Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_array()) return std::nullopt;
    QList<CustomPrompt> prompts;
    for (const Json& element : json) {
        if (!element.is_object()) return std::nullopt;
        auto idText = element.find("id");
        if (idText == element.end() || !idText->is_string()) return std::nullopt;
        std::optional<QUuid> id = uuidFromText(idText->get<std::string>());
        std::optional<QString> icon = stringMember(element, "icon");
        std::optional<QString> title = stringMember(element, "title");
        std::optional<QString> systemPrompt = stringMember(element, "systemPrompt");
        // One bad field in any element rejects the whole list; duplicate ids are not checked.
        if (!id || !icon || !title || !systemPrompt) return std::nullopt;
        prompts.append({*id, *icon, *title, *systemPrompt});
    }
    // An empty array gives an empty list, which differs from no list.
    return prompts;
}

}  // namespace assistant
