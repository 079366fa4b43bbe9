# scripts/check-layers reports each kind of include that breaks the layering, and only those, in a small
# tree written for the purpose: every line it prints is one of those expected, and each expected one is printed.
#
#   cmake -DCHECK=<script> -DWORK=<scratch folder> -P LayerTests.cmake
file(REMOVE_RECURSE ${WORK})
function(source path)
  set(includes ${ARGN})
  list(TRANSFORM includes PREPEND "#include \"")
  list(TRANSFORM includes APPEND "\"")
  list(JOIN includes "\n" lines)
  file(WRITE ${WORK}/${path} "${lines}\n")
endfunction()

# The Markdown library and CAtomic/.
source(Markdown/Base/Document.h Markdown/Infrastructure/SourceLocation.h Markdown/Parser/ParseOptions.h)
source(Markdown/BlockNodes/BlockQuote.h Markdown/Base/Containers.h Markdown/InlineNodes/Text.h)
source(Markdown/HTML/HTMLFormatter.h Markdown/HTML/Internal/HTMLEscaping.h)
source(Markdown/HTML/HTMLFormatter.cpp Markdown/HTML/Internal/HTMLEscaping.h Markdown/Parser/Internal/MarkupParser.h
       Markdown/Visitor/MarkupWalker.h CAtomic/CAtomic.h)
source(Markdown/Parser/Internal/MarkupParser.h Markdown/Parser/Internal/CMarkGFM.h Markdown/Base/Internal/Arena.h)
source(Markdown/Visitor/MarkupWalker.h Markdown/Base/Markup.h assistant/render/MarkdownElement.h)
source(Markdown/Extras/Thing.h Markdown/Base/Markup.h)
source(Markdown/Markdown.h Markdown/HTML/HTMLFormatter.h Markdown/Dumper/DebugDescription.h)
source(CAtomic/CAtomic.c CAtomic/CAtomic.h Markdown/Base/Markup.h)

# The application.
source(platform/x11/HotKeys.cpp platform/Log.h platform/x11/Display.h assistant/network/Http.h)
source(assistant/chat/ChatClient.cpp assistant/network/Http.h platform/Log.h assistant/account/Account.h
       Markdown/Markdown.h Markdown/Base/Markup.h assistant/ui/extras/Thing.h)
source(assistant/render/Render.cpp Markdown/Parser/Internal/MarkupParser.h CAtomic/CAtomic.h)
source(assistant/ui/panel/PanelView.cpp assistant/ui/render/AnswerView.h assistant/ui/widgets/Button.h
       assistant/panel/Panel.h assistant/render/MarkdownRender.h)
source(assistant/ui/render/AnswerView.h assistant/ui/panel/PanelView.h)
source(assistant/ui/widgets/Layout.h platform/x11/Display.h assistant/ui/widgets/Palette.h
       assistant/render/Element.h)
source(assistant/app/Application.cpp assistant/ui/panel/PanelView.h assistant/system/Tray.h platform/Log.h)
source(assistant/ui/Loose.h platform/Log.h)

execute_process(COMMAND ${CHECK} ${WORK} OUTPUT_VARIABLE report RESULT_VARIABLE status)
if(status EQUAL 0)
  message(FATAL_ERROR "The check passed a tree with broken layers:\n${report}")
endif()

set(expected
    "Markdown/Base/Document.h:2: Markdown/Parser/ParseOptions.h: includes a higher layer"
    "Markdown/BlockNodes/BlockQuote.h:2: Markdown/InlineNodes/Text.h: includes a folder of its own layer"
    "Markdown/HTML/HTMLFormatter.h:1: Markdown/HTML/Internal/HTMLEscaping.h: a public header includes an internal one"
    "Markdown/Visitor/MarkupWalker.h:2: assistant/render/MarkdownElement.h: the library includes the application"
    "Markdown/Extras/Thing.h: its folder has no layer"
    "CAtomic/CAtomic.c:2: Markdown/Base/Markup.h: CAtomic/ includes nothing above it"
    "platform/x11/HotKeys.cpp:3: assistant/network/Http.h: includes a higher layer"
    "assistant/chat/ChatClient.cpp:3: assistant/account/Account.h: includes a folder of its own layer"
    "assistant/chat/ChatClient.cpp:6: assistant/ui/extras/Thing.h: is in no layer"
    "assistant/render/Render.cpp:1: Markdown/Parser/Internal/MarkupParser.h: an internal header of the library"
    "assistant/render/Render.cpp:2: CAtomic/CAtomic.h: CAtomic/ belongs to the library"
    "assistant/ui/render/AnswerView.h:1: assistant/ui/panel/PanelView.h: includes a folder of its own layer"
    "assistant/ui/widgets/Layout.h:3: assistant/render/Element.h: its folder includes only platform, platform/x11"
    "assistant/ui/Loose.h: its folder has no layer")
string(REGEX REPLACE "\n$" "" report "${report}")
string(REPLACE "\n" ";" reported "${report}")
list(SORT reported)
list(SORT expected)
if(NOT reported STREQUAL expected)
  list(JOIN expected "\n" expected)
  message(FATAL_ERROR "The check reported:\n${report}\n\nwhere it should have reported:\n${expected}")
endif()
