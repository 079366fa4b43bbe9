# The assistant's sources that use the Markdown library keep no view of a node's text past its node,
# as clang sees it: each compiles (syntax only) with dangling views as errors. The library's own
# sources are compiled by clang, with the same errors, in the fuzz build (scripts/fuzz).
#
#   cmake -DCLANGXX=<clang++> -DROOT=<source tree> -DINCLUDES=<dir|dir...> -DDEFINES=<def|def...>
#         -P DanglingViewsCheck.cmake
#
# INCLUDES and DEFINES are those the assistant's libraries are built with, "|"-separated.
cmake_minimum_required(VERSION 3.25)

if(NOT CLANGXX)
  message(FATAL_ERROR "clang++ was not found when the build was configured (scripts/setup installs it)")
endif()

set(sources)
file(GLOB_RECURSE assistant ${ROOT}/assistant/*.cpp)
foreach(file IN LISTS assistant)
  file(STRINGS ${file} includes REGEX "^#include \"(Markdown/|assistant/render/Markdown)")
  if(includes)
    list(APPEND sources ${file})
  endif()
endforeach()
if(NOT sources)
  message(FATAL_ERROR "No source of the assistant includes the Markdown library")
endif()

set(flags -std=c++20 -fsyntax-only -fPIC -fno-color-diagnostics -Wno-everything -Werror=dangling -I${ROOT})
string(REPLACE "|" ";" includes "${INCLUDES}")
list(REMOVE_DUPLICATES includes)
# The compiler's own directories stay where its search order puts them.
list(REMOVE_ITEM includes "" "${ROOT}" /usr/include /usr/local/include)
foreach(directory IN LISTS includes)
  list(APPEND flags -isystem ${directory})
endforeach()
string(REPLACE "|" ";" defines "${DEFINES}")
list(REMOVE_DUPLICATES defines)
list(REMOVE_ITEM defines "")
foreach(define IN LISTS defines)
  list(APPEND flags -D${define})
endforeach()

# Three compilers at once, each over a third of the files: given as the commands of one pipeline,
# they run side by side (none reads what another writes).
set(groups 3)
set(commands)
set(index 0)
foreach(file IN LISTS sources)
  math(EXPR group "${index} % ${groups}")
  list(APPEND group${group} ${file})
  math(EXPR index "${index} + 1")
endforeach()
foreach(group RANGE 2)
  if(group${group})
    list(APPEND commands COMMAND ${CLANGXX} ${flags} ${group${group}})
  endif()
endforeach()
execute_process(${commands} ERROR_VARIABLE errors RESULTS_VARIABLE statuses)
list(LENGTH sources count)
list(REMOVE_ITEM statuses 0)
if(statuses OR errors)
  message(FATAL_ERROR "Clang reports in the ${count} files of the assistant that use the library:\n${errors}")
endif()
message(STATUS "${count} files read without a dangling view")
