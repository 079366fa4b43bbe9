# scripts/check-markdown-layers reports each kind of include that breaks the layering, and only those,
# in a small tree written for the purpose.
#
#   cmake -DCHECK=<script> -DWORK=<scratch folder> -P LayerTests.cmake
file(REMOVE_RECURSE ${WORK})
function(source path)
  list(JOIN ARGN "\n" lines)
  file(WRITE ${WORK}/${path} "${lines}\n")
endfunction()

source(Markdown/Base/Document.h "#include \"Markdown/Infrastructure/SourceLocation.h\""
       "#include \"Markdown/Parser/ParseOptions.h\"")
source(Markdown/BlockNodes/BlockQuote.h "#include \"Markdown/Base/Containers.h\""
       "#include \"Markdown/InlineNodes/Text.h\"")
source(Markdown/HTML/HTMLFormatter.h "#include \"Markdown/HTML/Internal/HTMLEscaping.h\"")
source(Markdown/HTML/HTMLFormatter.cpp "#include \"Markdown/HTML/Internal/HTMLEscaping.h\""
       "#include \"Markdown/Parser/Internal/MarkupParser.h\"" "#include \"Markdown/Visitor/MarkupWalker.h\"")
source(Markdown/Parser/Internal/MarkupParser.h "#include \"Markdown/Parser/Internal/CMarkGFM.h\"")
source(Markdown/Extras/Thing.h "#include \"Markdown/Base/Markup.h\"")
source(Markdown/Markdown.h "#include \"Markdown/HTML/HTMLFormatter.h\"")
source(CAtomic/CAtomic.c "#include \"Markdown/Base/Markup.h\"")

execute_process(COMMAND ${CHECK} ${WORK} OUTPUT_VARIABLE report RESULT_VARIABLE status)
if(status EQUAL 0)
  message(FATAL_ERROR "The check passed a tree with broken layers:\n${report}")
endif()

set(expected
    "Markdown/Base/Document.h: Markdown/Parser/ParseOptions.h: includes a higher layer"
    "Markdown/BlockNodes/BlockQuote.h: Markdown/InlineNodes/Text.h: includes a folder of its own layer"
    "Markdown/HTML/HTMLFormatter.h: Markdown/HTML/Internal/HTMLEscaping.h: a public header includes an internal one"
    "Markdown/Extras/Thing.h: Markdown/Base/Markup.h: a folder without a layer"
    "CAtomic/CAtomic.c:")
foreach(line ${expected})
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The check missed \"${line}\" in:\n${report}")
  endif()
endforeach()
foreach(allowed "SourceLocation.h" "Containers.h" "HTMLFormatter.cpp" "MarkupParser.h:" "Markdown/Markdown.h")
  string(FIND "${report}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The check reported an allowed include (${allowed}):\n${report}")
  endif()
endforeach()
