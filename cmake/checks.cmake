# Build-wide checks, chosen at configure time:
#   QUILLARC_WERROR=ON           every warning is an error
#   QUILLARC_SANITIZE=LIST       -fsanitize=LIST for every target, e.g.
#                                "address,undefined" or "thread"
#   QUILLARC_FUZZ=ON             libFuzzer targets in fuzz/ (clang only): the
#                                whole tree gets coverage instrumentation
# Included before any target is made, so that every target takes them.
option(QUILLARC_WERROR "treat warnings as errors" OFF)
set(QUILLARC_SANITIZE "" CACHE STRING "sanitizers for every target (-fsanitize=...)")
option(QUILLARC_FUZZ "build the libFuzzer targets (clang)" OFF)

if(QUILLARC_WERROR)
  add_compile_options(-Werror)
endif()

if(QUILLARC_SANITIZE)
  add_compile_options(-fsanitize=${QUILLARC_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QUILLARC_SANITIZE})
  if(QUILLARC_SANITIZE MATCHES "undefined")
    # A finding of undefined behaviour stops the program, so a test fails.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

if(QUILLARC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUILLARC_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
