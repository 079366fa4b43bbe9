# Clang reports a view of a node's text that is kept past the temporary it was read from, as the
# error the project's clang builds make of it, and draws nothing from the sound uses of the views.
#
#   cmake -DCLANGXX=<clang++> -DROOT=<source tree> -P ViewLifetimeTests.cmake
#
# ViewLifetime/DanglingViews.cpp marks each line that must be reported with "// dangles"; no other
# line may draw a diagnostic. ViewLifetime/KeptViews.cpp must compile without any.
cmake_minimum_required(VERSION 3.25)

if(NOT CLANGXX)
  message(FATAL_ERROR "clang++ was not found when the build was configured (scripts/setup installs it)")
endif()
set(folder ${ROOT}/tests/Markdown/ViewLifetime)
set(flags -std=c++20 -fsyntax-only -fno-color-diagnostics -ferror-limit=0 -I${ROOT} -Wall -Wextra -Werror=dangling)

execute_process(COMMAND ${CLANGXX} ${flags} -Werror ${folder}/KeptViews.cpp ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR errors)
  message(FATAL_ERROR "Sound uses of node texts draw diagnostics:\n${errors}")
endif()

set(expected "")
set(number 0)
file(STRINGS ${folder}/DanglingViews.cpp lines)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "// dangles$")
    list(APPEND expected ${number})
  endif()
endforeach()

execute_process(COMMAND ${CLANGXX} ${flags} ${folder}/DanglingViews.cpp ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REGEX MATCHALL "DanglingViews\\.cpp:[0-9]+:[0-9]+: (warning|error): [^\n]*" diagnostics "${errors}")
set(reported "")
set(faults "")
foreach(diagnostic IN LISTS diagnostics)
  string(REGEX MATCH "^DanglingViews\\.cpp:([0-9]+):" ignored "${diagnostic}")
  set(line ${CMAKE_MATCH_1})
  list(APPEND reported ${line})
  if(NOT diagnostic MATCHES "error: .*\\[-Werror,-W(dangling|dangling-gsl|return-stack-address)\\]$")
    string(APPEND faults "  line ${line}: not a dangling-view error: ${diagnostic}\n")
  endif()
endforeach()
foreach(line IN LISTS expected)
  if(NOT line IN_LIST reported)
    string(APPEND faults "  line ${line}: the view outlives its node, yet clang says nothing\n")
  endif()
endforeach()
foreach(line IN LISTS reported)
  if(NOT line IN_LIST expected)
    string(APPEND faults "  line ${line}: reported, yet not marked as dangling\n")
  endif()
endforeach()
if(status EQUAL 0)
  string(APPEND faults "  the file compiled, so dangling views are not errors\n")
endif()
if(faults)
  message(FATAL_ERROR "Views kept past their node:\n${faults}\nclang said:\n${errors}")
endif()
