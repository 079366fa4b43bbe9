/*
 * Stores a balance snapshot as compact JSON and reads it back while keeping the amount's exact
 * decimal digits. toJson writes the amount's own text instead of a double, and fromJson checks the
 * types with nlohmann::json before reading the amount again from its raw text through
 * JsonNumberTexts.
 */
#include "assistant/account/OpenRouterAccountState.h"

#include "assistant/account/JsonNumberTexts.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace assistant {

using Json = nlohmann::json;

std::optional<QByteArray> BalanceSnapshot::toJson() const {
    // nlohmann::json writes a NaN or infinite double as null, which fromJson would reject, so no
    // text is produced.
    if (!std::isfinite(updatedAt.secondsSinceReferenceDate)) return std::nullopt;
    // Written by hand around the amount, whose exact digits a double could not carry.
    const std::string text = "{\"availableAmount\":" + availableAmount.toString() +
                             ",\"updatedAt\":" + Json(updatedAt.secondsSinceReferenceDate).dump() + ",\"scope\":" +
                             Json(scope.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
    // The replace handler turns invalid UTF-8 in the scope into U+FFFD instead of throwing.
    return QByteArray::fromStdString(text);
}

std::optional<BalanceSnapshot> BalanceSnapshot::fromJson(const QByteArray& bytes) {
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // With exceptions off, malformed bytes give a discarded value, which is not an object, so they
    // yield nothing.
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) return std::nullopt;
    const auto amount = json.find("availableAmount");
    const auto updatedAt = json.find("updatedAt");
    const auto scope = json.find("scope");
    if (amount == json.end() || !amount->is_number()) return std::nullopt;
    if (updatedAt == json.end() || !updatedAt->is_number()) return std::nullopt;
    if (!std::isfinite(updatedAt->get<double>())) return std::nullopt;
    if (scope == json.end() || !scope->is_string()) return std::nullopt;

    // is_number above only proves that the value is a number; the exact digits come from its text,
    // and text that is no valid Decimal yields nothing.
    const std::optional<JsonNumberTexts> numbers = JsonNumberTexts::parse(text, {"/availableAmount"});
    if (!numbers) return std::nullopt;
    const std::optional<Decimal> exactAmount = numbers->decimalAt("/availableAmount");
    if (!exactAmount) return std::nullopt;
    return BalanceSnapshot{*exactAmount, Timestamp{updatedAt->get<double>()},
                           QString::fromStdString(scope->get<std::string>())};
}

}  // namespace assistant
