#include "assistant/account/JsonNumberTexts.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace assistant {

namespace {

// Walks the document as parse events. The JSON pointer of the current value is spelled out only
// while it leads towards one of the wanted pointers; below any other container only the nesting is
// followed, one small frame per level.
class NumberTextCollector {
public:
    using Json = nlohmann::json;

    NumberTextCollector(std::map<std::string, std::string>& texts, std::vector<std::string> wanted)
        : texts_(texts), wanted_(std::move(wanted)) {}

    bool null() { return other(); }
    bool boolean(bool) { return other(); }
    bool number_integer(Json::number_integer_t v) { return number(std::to_string(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return number(std::to_string(v)); }
    bool number_float(Json::number_float_t, const Json::string_t& text) { return number(text); }
    bool string(Json::string_t&) { return other(); }
    bool binary(Json::binary_t&) { return other(); }
    bool start_object(std::size_t) { return startContainer(false); }
    bool key(Json::string_t& key) {
        if (frames_.back().onTrack) frames_.back().key = key;
        return true;
    }
    bool end_object() { return endContainer(); }
    bool start_array(std::size_t) { return startContainer(true); }
    bool end_array() { return endContainer(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame {
        bool isArray;
        bool onTrack;             // the container's pointer leads towards a wanted pointer
        std::size_t index = 0;    // of the next element, in an array on track
        std::string key;          // of the current member, in an object on track
        std::size_t outerLength;  // of path_ before the container, when it is on track
    };

    static void appendEscaped(std::string& pointer, const std::string& token) {
        for (char c : token) {
            if (c == '~')
                pointer += "~0";
            else if (c == '/')
                pointer += "~1";
            else
                pointer += c;
        }
    }

    /// The pointer of the current value, when its container is on track.
    std::optional<std::string> currentPointer() const {
        if (frames_.empty()) return std::string();
        const Frame& frame = frames_.back();
        if (!frame.onTrack) return std::nullopt;
        std::string pointer = path_ + "/";
        if (frame.isArray)
            pointer += std::to_string(frame.index);
        else
            appendEscaped(pointer, frame.key);
        return pointer;
    }

    bool isWanted(const std::string& pointer) const {
        return std::find(wanted_.begin(), wanted_.end(), pointer) != wanted_.end();
    }

    bool leadsToWanted(const std::string& pointer) const {
        return std::any_of(wanted_.begin(), wanted_.end(), [&](const std::string& wanted) {
            return wanted.size() > pointer.size() && wanted.compare(0, pointer.size(), pointer) == 0 &&
                   wanted[pointer.size()] == '/';
        });
    }

    bool value() {
        if (!frames_.empty() && frames_.back().isArray) ++frames_.back().index;
        return true;
    }

    // A later duplicate key hides whatever the earlier one held, at its pointer and below.
    void forget(const std::string& pointer) {
        std::erase_if(texts_, [&](const auto& entry) {
            const std::string& key = entry.first;
            return key.compare(0, pointer.size(), pointer) == 0 &&
                   (key.size() == pointer.size() || key[pointer.size()] == '/');
        });
    }

    bool other() {
        if (std::optional<std::string> pointer = currentPointer()) forget(*pointer);
        return value();
    }

    bool number(const std::string& text) {
        if (std::optional<std::string> pointer = currentPointer()) {
            forget(*pointer);
            if (isWanted(*pointer)) texts_[*pointer] = text;
        }
        return value();
    }

    bool startContainer(bool isArray) {
        std::optional<std::string> pointer = currentPointer();
        if (pointer) forget(*pointer);
        const bool onTrack = pointer && leadsToWanted(*pointer);
        frames_.push_back({isArray, onTrack, 0, {}, path_.size()});
        if (onTrack) path_ = std::move(*pointer);
        return true;
    }

    bool endContainer() {
        if (frames_.back().onTrack) path_.resize(frames_.back().outerLength);
        frames_.pop_back();
        return value();
    }

    std::map<std::string, std::string>& texts_;
    std::vector<std::string> wanted_;
    std::string path_;  // the pointer of the innermost container on track
    std::vector<Frame> frames_;
};

}  // namespace

std::optional<JsonNumberTexts> JsonNumberTexts::parse(std::string_view json,
                                                      std::initializer_list<std::string_view> pointers) {
    JsonNumberTexts result;
    NumberTextCollector collector(result.texts_, std::vector<std::string>(pointers.begin(), pointers.end()));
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
