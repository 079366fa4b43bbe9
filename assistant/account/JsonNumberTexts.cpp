#include "assistant/account/JsonNumberTexts.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace assistant {

namespace {

// Walks the document as parse events, keeping the JSON pointer of the current value.
class NumberTextCollector {
public:
    using Json = nlohmann::json;

    explicit NumberTextCollector(std::map<std::string, std::string>& texts) : texts_(texts) {}

    bool null() { return other(); }
    bool boolean(bool) { return other(); }
    bool number_integer(Json::number_integer_t v) { return number(std::to_string(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return number(std::to_string(v)); }
    bool number_float(Json::number_float_t, const Json::string_t& text) { return number(text); }
    bool string(Json::string_t&) { return other(); }
    bool binary(Json::binary_t&) { return other(); }
    bool start_object(std::size_t) {
        texts_.erase(currentPointer());
        frames_.push_back({currentPointer(), false, 0, {}});
        return true;
    }
    bool key(Json::string_t& key) {
        frames_.back().key = key;
        return true;
    }
    bool end_object() { return endContainer(); }
    bool start_array(std::size_t) {
        texts_.erase(currentPointer());
        frames_.push_back({currentPointer(), true, 0, {}});
        return true;
    }
    bool end_array() { return endContainer(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame {
        std::string pointer;  // of the container itself
        bool isArray;
        std::size_t index;
        std::string key;
    };

    static std::string escaped(const std::string& token) {
        std::string result;
        for (char c : token) {
            if (c == '~') result += "~0";
            else if (c == '/') result += "~1";
            else result += c;
        }
        return result;
    }

    std::string currentPointer() const {
        if (frames_.empty()) return "";
        const Frame& frame = frames_.back();
        return frame.pointer + "/" + (frame.isArray ? std::to_string(frame.index) : escaped(frame.key));
    }

    bool value() {
        if (!frames_.empty() && frames_.back().isArray) ++frames_.back().index;
        return true;
    }

    // A later duplicate key that is not a number hides an earlier number.
    bool other() {
        texts_.erase(currentPointer());
        return value();
    }

    bool number(const std::string& text) {
        texts_[currentPointer()] = text;
        return value();
    }

    bool endContainer() {
        frames_.pop_back();
        return value();
    }

    std::map<std::string, std::string>& texts_;
    std::vector<Frame> frames_;
};

}  // namespace

std::optional<JsonNumberTexts> JsonNumberTexts::parse(std::string_view json) {
    JsonNumberTexts result;
    NumberTextCollector collector(result.texts_);
    if (!nlohmann::json::sax_parse(json, &collector)) return std::nullopt;
    return result;
}

std::optional<std::string> JsonNumberTexts::textAt(const std::string& pointer) const {
    auto found = texts_.find(pointer);
    if (found == texts_.end()) return std::nullopt;
    return found->second;
}

std::optional<Decimal> JsonNumberTexts::decimalAt(const std::string& pointer) const {
    std::optional<std::string> text = textAt(pointer);
    if (!text) return std::nullopt;
    return Decimal::fromString(*text);
}

}  // namespace assistant
