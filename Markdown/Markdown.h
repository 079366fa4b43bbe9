// The whole public face of the Markdown library. Headers in an Internal/ folder are the library's own
// and stay out of it.
//
// How long a text lives: an accessor that gives a node's text (a TextView, an optional one) or
// another payload field by reference gives a view of bytes the node's tree holds, and the view
// lives as long as that tree: as long as the document or any node value of the tree (a copy of the
// node included) lives. A setter moves its node value to a new tree, so views read from it before
// last only while something else holds the old one. Copy a text that must live longer
// (`std::string text = node.string();`). Clang warns of a view kept past a temporary node it was
// read from (an error in the project's clang builds), though not through std::optional's `->` nor
// once the view is converted to a plain std::string_view.
#pragma once

#include "Markdown/Asides/Aside.h"
#include "Markdown/Base/DirectiveArgumentText.h"
#include "Markdown/Base/Document.h"
#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Base/Markup.h"
#include "Markdown/Base/ParseOptions.h"
#include "Markdown/Base/RawMarkup.h"
#include "Markdown/BlockDirectives/BlockDirective.h"
#include "Markdown/BlockDirectives/DoxygenAbstract.h"
#include "Markdown/BlockDirectives/DoxygenDiscussion.h"
#include "Markdown/BlockDirectives/DoxygenNote.h"
#include "Markdown/BlockDirectives/DoxygenParameter.h"
#include "Markdown/BlockDirectives/DoxygenReturns.h"
#include "Markdown/BlockNodes/BlockQuote.h"
#include "Markdown/BlockNodes/CodeBlock.h"
#include "Markdown/BlockNodes/CustomBlock.h"
#include "Markdown/BlockNodes/HTMLBlock.h"
#include "Markdown/BlockNodes/Heading.h"
#include "Markdown/BlockNodes/ListItem.h"
#include "Markdown/BlockNodes/OrderedList.h"
#include "Markdown/BlockNodes/Paragraph.h"
#include "Markdown/BlockNodes/ThematicBreak.h"
#include "Markdown/BlockNodes/UnorderedList.h"
#include "Markdown/Dumper/MarkupDumpOptions.h"
#include "Markdown/Dumper/MarkupTreeDumper.h"
#include "Markdown/Formatter/MarkupFormatter.h"
#include "Markdown/Formatter/MarkupFormatterOptions.h"
#include "Markdown/HTML/HTMLFormatter.h"
#include "Markdown/HTML/HTMLFormatterOptions.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/SourceLocation.h"
#include "Markdown/Infrastructure/TextView.h"
#include "Markdown/InlineNodes/CustomInline.h"
#include "Markdown/InlineNodes/Emphasis.h"
#include "Markdown/InlineNodes/Image.h"
#include "Markdown/InlineNodes/InlineAttributes.h"
#include "Markdown/InlineNodes/InlineCode.h"
#include "Markdown/InlineNodes/InlineHTML.h"
#include "Markdown/InlineNodes/LineBreak.h"
#include "Markdown/InlineNodes/Link.h"
#include "Markdown/InlineNodes/SoftBreak.h"
#include "Markdown/InlineNodes/Strikethrough.h"
#include "Markdown/InlineNodes/Strong.h"
#include "Markdown/InlineNodes/SymbolLink.h"
#include "Markdown/InlineNodes/Text.h"
#include "Markdown/Tables/Table.h"
#include "Markdown/Visitor/MarkupRewriter.h"
#include "Markdown/Visitor/MarkupVisitor.h"
#include "Markdown/Visitor/MarkupWalker.h"
