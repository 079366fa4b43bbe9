#include "Markdown/Base/Document.h"
#include "Markdown/Infrastructure/Unicode.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainerConversion.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainerStack.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace markdown {

namespace {

/// Calls `found` with the position of every `byte` in `text` until it answers true; whether it did.
template <class Found>
bool anyAt(std::string_view text, char byte, Found found) {
    if (text.empty()) {
        return false;  // an empty view may carry no pointer, which memchr must never see
    }
    for (const char *at = text.data(), *end = text.data() + text.size();
         (at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at)))) != nullptr; ++at) {
        if (found(static_cast<std::size_t>(at - text.data()))) {
            return true;
        }
    }
    return false;
}

/// Whether the text is ordinary Markdown for the pre-parser as it stands: every line ends in a line
/// feed (no other character the pre-parser breaks lines at occurs) and no line starts, after spaces
/// and tabs, with "@" (nor, for Doxygen commands, with a backslash). Each byte that matters is
/// looked for on its own, which costs little beside the parse.
bool opensNothing(std::string_view text, ParseOptions options) {
    const auto startsLine = [text](std::size_t position) {
        while (position > 0 && (text[position - 1] == ' ' || text[position - 1] == '\t')) {
            --position;
        }
        return position == 0 || text[position - 1] == '\n';
    };
    const auto followedBy = [text](std::string_view bytes) {
        return [text, bytes](std::size_t position) { return text.substr(position + 1).starts_with(bytes); };
    };
    const auto any = [](std::size_t) { return true; };
    // Byte by byte (memchr): find_first_of tries each byte against every one of the set.
    return !anyAt(text, '\r', any) && !anyAt(text, '\v', any) && !anyAt(text, '\f', any) &&
           !anyAt(text, '@', startsLine) &&
           !(options.contains(ParseOptions::parseMinimalDoxygen) && anyAt(text, '\\', startsLine)) &&
           !anyAt(text, '\xC2', followedBy("\x85")) && !anyAt(text, '\xE2', followedBy("\x80\xA8")) &&
           !anyAt(text, '\xE2', followedBy("\x80\xA9"));
}

}  // namespace

Document Document::parsing(std::string_view text, const std::optional<SourceURL>& source, ParseOptions options) {
    if (!options.contains(ParseOptions::parseBlockDirectives)) {
        return MarkupParser::parseString(text, source, options);
    }
    if (opensNothing(text, options)) {
        return ParseContainerConversion::plainDocument(text, source, options);
    }
    // Directives and commands are found line by line first; the ordinary lines between them are
    // then parsed run by run.
    const ParseContainerStack stack(LazySplitLines(text, source), options);
    return ParseContainerConversion::document(stack.tree(), source, options);
}

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& file, std::error_code code) {
    throw std::filesystem::filesystem_error(what, file, code);
}

[[noreturn]] void failWithErrno(const char* what, const std::filesystem::path& file) {
    fail(what, file, std::error_code(errno, std::generic_category()));
}

/// Refuses what is not a regular file: a directory, and what would never end (a device) or block (a
/// FIFO without a writer, a socket).
void requireRegularFile(mode_t mode, const std::filesystem::path& file) {
    if (S_ISDIR(mode)) {
        fail("cannot read file", file, std::make_error_code(std::errc::is_a_directory));
    }
    if (!S_ISREG(mode)) {
        fail("not a regular file", file, std::make_error_code(std::errc::invalid_argument));
    }
}

/// Closes a file descriptor when it goes.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(descriptor_); }
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

std::string readBytes(const std::filesystem::path& file) {
    // What the path leads to (symlinks followed) is looked at before it is opened, so that nothing
    // else is even opened; what was opened is looked at again, in case the path changed in between.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        failWithErrno("cannot open file", file);
    }
    requireRegularFile(status.st_mode, file);
    // Without blocking, so that a FIFO put in the file's place meanwhile opens at once and is refused.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        failWithErrno("cannot open file", file);
    }
    const OpenFile opened(descriptor);
    if (::fstat(descriptor, &status) != 0) {
        failWithErrno("cannot read file", file);
    }
    requireRegularFile(status.st_mode, file);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)));
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0) {
            return bytes;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWithErrno("cannot read file", file);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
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
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size()))).toUTF8String(text);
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
