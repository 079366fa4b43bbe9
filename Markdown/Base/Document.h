// The root of every parsed tree: a block container without payload.
#pragma once

#include "Markdown/Base/Containers.h"
#include "Markdown/Base/ParseOptions.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace markdown {

class MARKDOWN_TEXT_OWNER Document final : public BasicContainerNode<Document, BlockMarkup, MarkupKind::document, BlockMarkup>,
                       public BlockContainer<Document> {
public:
    using BasicContainerNode::BasicContainerNode;

    /// Parses Markdown text into a new tree; every source location carries `source`. With
    /// parseBlockDirectives the text goes through the block-directive pre-parser first. Never fails.
    static Document parsing(std::string_view text, const std::optional<SourceURL>& source = std::nullopt,
                            ParseOptions options = {});

    /// Reads a whole file and parses it as text, with a file URL of its path as the source. The
    /// bytes are read as UTF-8 (a leading byte-order mark is dropped, ill-formed sequences become
    /// U+FFFD); UTF-16 with a byte-order mark is converted. Throws std::filesystem::filesystem_error
    /// when the file cannot be read, and parses nothing then; only a regular file is read (symlinks
    /// followed): a directory, a device, a FIFO or a socket throws at once, unread.
    static Document parsingFile(const std::filesystem::path& file, ParseOptions options = {});
};

}  // namespace markdown
