// The project's own cmark-gfm (see third_party/cmark-gfm/CMarkGFMBuild.cmake): its C interface under
// the library's usual names, which the included map turns into the prefixed symbols of the static
// libraries. Include it instead of the packaged library's headers, and never both in one file.
#pragma once

#ifndef CMARK_GFM_STATIC_DEFINE
#define CMARK_GFM_STATIC_DEFINE
#endif
#ifndef CMARK_GFM_EXTENSIONS_STATIC_DEFINE
#define CMARK_GFM_EXTENSIONS_STATIC_DEFINE
#endif

#include <zarvo-cmark-gfm/symbols.h>

#include <zarvo-cmark-gfm/cmark-gfm-core-extensions.h>
#include <zarvo-cmark-gfm/cmark-gfm-extension_api.h>
#include <zarvo-cmark-gfm/cmark-gfm.h>

// The node types of the core extensions, which they register at run time.
extern "C" {
extern cmark_node_type CMARK_NODE_TABLE, CMARK_NODE_TABLE_ROW, CMARK_NODE_TABLE_CELL, CMARK_NODE_STRIKETHROUGH;
}
