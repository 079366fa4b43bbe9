# Markdown/Markdown.h pulls in every public header of the library and no internal one (a header in
# an Internal/ folder), as the compiler lists them.
#
#   cmake -DCXX=<compiler> -DROOT=<source tree> -P PublicHeaderTests.cmake
execute_process(COMMAND ${CXX} -std=c++20 -I${ROOT} -MM -x c++ ${ROOT}/Markdown/Markdown.h
                OUTPUT_VARIABLE dependencies ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Markdown/Markdown.h does not compile on its own:\n${errors}")
endif()
string(REPLACE "${ROOT}/" "" dependencies "${dependencies}")
string(REGEX MATCHALL "Markdown/[A-Za-z0-9_/]+\\.h" included "${dependencies}")

file(GLOB_RECURSE headers RELATIVE ${ROOT} ${ROOT}/Markdown/*.h)
set(faults "")
foreach(header ${headers})
  list(FIND included ${header} found)
  if(header MATCHES "/Internal/")
    if(NOT found EQUAL -1)
      string(APPEND faults "  ${header}: internal, yet Markdown/Markdown.h includes it\n")
    endif()
  elseif(found EQUAL -1)
    string(APPEND faults "  ${header}: public, yet Markdown/Markdown.h does not include it\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "The public face of the Markdown library is wrong:\n${faults}")
endif()
