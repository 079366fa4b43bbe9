// A reader for JSON5 documents: JSON with comments, trailing commas, unquoted keys, single-quoted
// strings, more escapes and more number forms.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace markdown::json5 {

struct Member;

/// One JSON5 value. Numbers are doubles (Infinity and NaN included); object members keep their
/// order, and a key given twice keeps both members.
class Value {
public:
    using Array = std::vector<Value>;
    using Object = std::vector<Member>;
    using Storage = std::variant<std::nullptr_t, bool, double, std::string, Array, Object>;

    // Defined below Member: building a Storage needs the complete member type.
    Value();
    Value(Storage storage);

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(storage_); }
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const double* number() const { return std::get_if<double>(&storage_); }
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    const Object* object() const { return std::get_if<Object>(&storage_); }

    /// The value of the last member named `key` when this is an object; null otherwise.
    const Value* member(std::string_view key) const;

    const Storage& storage() const { return storage_; }

private:
    Storage storage_;
};

struct Member {
    std::string key;
    Value value;
};

inline Value::Value() : storage_(nullptr) {}
inline Value::Value(Storage storage) : storage_(std::move(storage)) {}

/// Why a text is not a JSON5 document, and where: `what()` reads
/// "JSON5 line 1, column 7: expected ':' after the key".
class ParseError : public std::runtime_error {
public:
    ParseError(std::size_t line, std::size_t column, const std::string& reason);
    /// From 1; columns count UTF-8 bytes.
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }
    const std::string& reason() const { return reason_; }

private:
    std::size_t line_;
    std::size_t column_;
    std::string reason_;
};

/// Arrays and objects nested deeper than this are refused with a ParseError.
inline constexpr std::size_t kMaximumNesting = 512;

/// Reads one JSON5 value, with white space and comments around it, from UTF-8 text. Throws
/// ParseError for anything else: ill-formed UTF-8, a syntax error, or text after the value.
Value parse(std::string_view text);

}  // namespace markdown::json5
