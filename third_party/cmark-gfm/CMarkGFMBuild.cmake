# The project's own cmark-gfm: Debian's source package at the version of the installed binary
# package, with the patches of patches/ applied, built as static libraries with hidden
# symbols whose every global name is prefixed with "zarvo_". The prefix keeps it apart from the
# packaged library, which the differential test and the parse benchmark still load as a reference.
# Code includes it through Markdown/Parser/Internal/CMarkGFM.h and links the target zarvo_cmark_gfm.
include(ExternalProject)

execute_process(COMMAND dpkg-query -W -f=\${source:Version} libcmark-gfm-dev
                OUTPUT_VARIABLE ZARVO_CMARK_GFM_VERSION RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR ZARVO_CMARK_GFM_VERSION STREQUAL "")
  message(FATAL_ERROR "libcmark-gfm-dev is not installed: run scripts/setup")
endif()

file(GLOB ZARVO_CMARK_GFM_PATCHES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/patches/*.patch)
list(SORT ZARVO_CMARK_GFM_PATCHES)

set(root ${CMAKE_BINARY_DIR}/cmark-gfm)
set(ZARVO_CMARK_GFM_INCLUDE_DIR ${root}/include)
set(core ${root}/lib/libzarvo-cmark-gfm.a)
set(extensions ${root}/lib/libzarvo-cmark-gfm-extensions.a)

# Flags of its own, like Debian's build (assertions stay on); the sanitizer, thread sanitizer and fuzz
# builds instrument it too.
set(flags "-fvisibility=hidden")
if(ZARVO_SANITIZE)
  set(type Debug)
  string(APPEND flags " -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
elseif(ZARVO_SANITIZE_THREAD)
  set(type Debug)
  string(APPEND flags " -O1 -g -fsanitize=thread -fno-omit-frame-pointer")
elseif(ZARVO_BUILD_FUZZ)
  set(type Debug)
  string(APPEND flags " -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
                      " -fno-omit-frame-pointer")
else()
  set(type None)
  string(APPEND flags " -O2 -g")
endif()

find_program(ZARVO_NM nm REQUIRED)
find_program(ZARVO_OBJCOPY objcopy REQUIRED)

ExternalProject_Add(cmark_gfm_build
  PREFIX ${root}
  SOURCE_DIR ${root}/source
  BINARY_DIR ${root}/build
  DOWNLOAD_COMMAND ${PROJECT_SOURCE_DIR}/scripts/prepare-cmark-gfm ${ZARVO_CMARK_GFM_VERSION} ${root}/cache
                   ${root}/source ${ZARVO_CMARK_GFM_PATCHES}
  UPDATE_COMMAND ""
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${type} -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_C_FLAGS=${flags}
             -DCMARK_TESTS=OFF -DCMARK_SHARED=OFF -DCMARK_STATIC=ON -DCMAKE_POLICY_VERSION_MINIMUM=3.5
             -Wno-dev --no-warn-unused-cli
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target libcmark-gfm_static libcmark-gfm-extensions_static
  INSTALL_COMMAND ${CMAKE_COMMAND} -DNM=${ZARVO_NM} -DOBJCOPY=${ZARVO_OBJCOPY} -DSOURCE_DIR=<SOURCE_DIR>
                  -DBINARY_DIR=<BINARY_DIR> -DOUTPUT_DIR=${root} -P ${CMAKE_CURRENT_LIST_DIR}/CMarkGFMSymbols.cmake
  BUILD_BYPRODUCTS ${core} ${extensions}
  LOG_DOWNLOAD ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
# A changed patch or script lays out the source again, which rebuilds the library.
ExternalProject_Add_StepDependencies(cmark_gfm_build download ${ZARVO_CMARK_GFM_PATCHES}
                                     ${PROJECT_SOURCE_DIR}/scripts/prepare-cmark-gfm
                                     ${CMAKE_CURRENT_LIST_DIR}/CMarkGFMSymbols.cmake)

file(MAKE_DIRECTORY ${ZARVO_CMARK_GFM_INCLUDE_DIR})
add_library(zarvo_cmark_gfm_core STATIC IMPORTED GLOBAL)
set_target_properties(zarvo_cmark_gfm_core PROPERTIES IMPORTED_LOCATION ${core})
add_library(zarvo_cmark_gfm STATIC IMPORTED GLOBAL)
set_target_properties(zarvo_cmark_gfm PROPERTIES
  IMPORTED_LOCATION ${extensions}
  INTERFACE_INCLUDE_DIRECTORIES ${ZARVO_CMARK_GFM_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "zarvo_cmark_gfm_core;Threads::Threads")
add_dependencies(zarvo_cmark_gfm cmark_gfm_build)
add_dependencies(zarvo_cmark_gfm_core cmark_gfm_build)
