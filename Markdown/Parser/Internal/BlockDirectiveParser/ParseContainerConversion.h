// The pre-parser's containers turned into a document: directives and commands into their nodes,
// each line run into the blocks of its text's ordinary parse, with ranges in input terms.
#pragma once

#include "Markdown/Base/Document.h"
#include "Markdown/Base/ParseOptions.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainer.h"

#include <optional>

namespace markdown::ParseContainerConversion {

/// The document of a finished container tree. Line runs are parsed with `options`; the document's
/// range runs from line 1, column 1 to the largest end of any directive, command or block range.
/// Works with explicit stacks, so containers nested to any depth convert.
Document document(const ParseContainerTree& tree, const std::optional<SourceURL>& source, ParseOptions options);

/// The document of a text whose lines open nothing and are all ended by line feeds: the same as
/// `document` gives for the one line run that holds them all, without cutting the text into lines.
Document plainDocument(std::string_view text, const std::optional<SourceURL>& source, ParseOptions options);

}  // namespace markdown::ParseContainerConversion
