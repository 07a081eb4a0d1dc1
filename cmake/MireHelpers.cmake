# Helpers shared by the subsystems, the tests and the benchmarks.

# mire_add_sources(PORTABLE files... BACKEND files... LIBS libs... WINNT_LIBS libs... POSIX_LIBS libs...)
# Adds sources to the support layer. BACKEND files are named relative to the platform
# directory (winnt/ or posix/), which the build picks: both backends use the same file names.
function(mire_add_sources)
  cmake_parse_arguments(ARG "" "" "PORTABLE;BACKEND;HEADERS;WINNT_LIBS;POSIX_LIBS" ${ARGN})
  set(files)
  foreach(f IN LISTS ARG_PORTABLE)
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  foreach(f IN LISTS ARG_BACKEND)
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${MIRE_PLATFORM}/${f})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MIRE_SOURCES ${files})
  foreach(h IN LISTS ARG_HEADERS)
    set_property(GLOBAL APPEND PROPERTY MIRE_PUBLIC_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/${h})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MIRE_INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  if(WIN32)
    set_property(GLOBAL APPEND PROPERTY MIRE_SYSTEM_LIBS ${ARG_WINNT_LIBS})
  else()
    set_property(GLOBAL APPEND PROPERTY MIRE_SYSTEM_LIBS ${ARG_POSIX_LIBS})
  endif()
endfunction()

# mire_add_test(name SOURCES files... [LIBS libs...] [TIMEOUT seconds] [ARGS args...]
#               [OWN_NETWORK])
# One test program, linked with GoogleTest and the static support layer, registered as
# one CTest test. Under the win32 and win64 presets it runs through Wine. OWN_NETWORK: the
# program resolves names, so it runs in a network namespace of its own with a hosts file of
# its own (cmake/own-network.sh), and is skipped where no namespace can be made.
function(mire_add_test name)
  cmake_parse_arguments(ARG "OWN_NETWORK" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE mire_test_common ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_OWN_NETWORK)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/cmake/own-network.sh
             ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}> ${ARG_ARGS})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# mire_add_bench(name SOURCES files... [LIBS libs...])
# One benchmark program; register pairs with MIRE_BENCH_RATIO (bench_ratio.h) to have their
# ratio printed after the run.
function(mire_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE mire_bench_main mire_static ${ARG_LIBS})
endfunction()

# mire_import_libraries(target name)
# Windows: beside the DLL's import library for GNU ld (libname.dll.a), its module-definition
# file (name.def, made from the one the linker writes) and an import library for MSVC's linker
# (name.lib, which llvm-dlltool makes from that file).
function(mire_import_libraries target name)
  set(linker_def ${CMAKE_CURRENT_BINARY_DIR}/${name}.linker.def)
  set(def ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.def)
  target_link_options(${target} PRIVATE -Wl,--output-def,${linker_def})
  set(commands COMMAND ${CMAKE_COMMAND} -DIN=${linker_def} -DOUT=${def}
                       -DDLL=$<TARGET_FILE_NAME:${target}>
                       -P ${PROJECT_SOURCE_DIR}/cmake/module_definition.cmake)
  set(byproducts ${def})
  if(MIRE_DLLTOOL)
    set(lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.lib)
    list(APPEND commands COMMAND ${MIRE_DLLTOOL} -m ${MIRE_DLLTOOL_MACHINE} -d ${def} -l ${lib})
    list(APPEND byproducts ${lib})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} BYPRODUCTS ${byproducts} VERBATIM)
endfunction()
