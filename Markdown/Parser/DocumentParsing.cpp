#include "Markdown/Base/Document.h"
#include "Markdown/Infrastructure/Unicode.h"
#include "Markdown/Parser/BlockDirectiveParser/LazySplitLines.h"
#include "Markdown/Parser/BlockDirectiveParser/ParseContainerConversion.h"
#include "Markdown/Parser/BlockDirectiveParser/ParseContainerStack.h"
#include "Markdown/Parser/MarkupParser.h"

#include <unicode/unistr.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace markdown {

Document Document::parsing(std::string_view text, const std::optional<SourceURL>& source, ParseOptions options) {
    if (!options.contains(ParseOptions::parseBlockDirectives)) {
        return MarkupParser::parseString(text, source, options);
    }
    // Directives and commands are found line by line first; the ordinary lines between them are
    // then parsed run by run.
    const ParseContainerStack stack(LazySplitLines(text, source), options);
    return ParseContainerConversion::document(stack.tree(), source, options);
}

namespace {

std::string readBytes(const std::filesystem::path& file) {
    // A directory opens as a stream on Linux and only fails on the first read, with an I/O stream
    // exception: refuse it up front like any other file that cannot be read.
    std::error_code status;
    if (std::filesystem::is_directory(file, status)) {
        throw std::filesystem::filesystem_error("cannot read file", file,
                                                std::make_error_code(std::errc::is_a_directory));
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::filesystem::filesystem_error("cannot open file", file,
                                                std::error_code(errno ? errno : ENOENT, std::generic_category()));
    }
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure& failure) {
        // The standard library's file buffer throws its own exception when a read fails (EIO midway,
        // say): it becomes the error every other unreadable file gives.
        throw std::filesystem::filesystem_error("cannot read file", file, failure.code());
    }
    if (stream.bad()) {
        throw std::filesystem::filesystem_error("cannot read file", file,
                                                std::error_code(errno ? errno : EIO, std::generic_category()));
    }
    return bytes;
}

std::string utf8FromUTF16(std::string_view bytes, const char* encoding) {
    std::string text;
    icu::UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), encoding).toUTF8String(text);
    return text;
}

/// The file's text as UTF-8: byte-order marks honoured and dropped, ill-formed UTF-8 replaced.
std::string decodedText(std::string bytes) {
    const std::string_view view(bytes);
    if (view.starts_with("\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
    } else if (view.starts_with("\xFF\xFE")) {
        return utf8FromUTF16(view.substr(2), "UTF-16LE");
    } else if (view.starts_with("\xFE\xFF")) {
        return utf8FromUTF16(view.substr(2), "UTF-16BE");
    }
    if (unicode::isValidUTF8(bytes)) {
        return bytes;
    }
    std::string text;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(text);
    return text;
}

std::string fileURL(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : std::filesystem::absolute(file).lexically_normal().string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 0xF]);
        }
    }
    return url;
}

}  // namespace

Document Document::parsingFile(const std::filesystem::path& file, ParseOptions options) {
    const std::string text = decodedText(readBytes(file));
    return parsing(text, SourceURL(fileURL(file)), options);
}

}  // namespace markdown
