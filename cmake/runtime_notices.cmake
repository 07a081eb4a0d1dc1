# Run at install time on Windows builds: installs the licence notices of the third-party code
# that the linker put into the images (the compiler's runtime, linked in statically). Each
# image's link map names the archive members and objects it took; every one outside the build
# (an absolute path) belongs to a Debian package of the toolchain, whose copyright file goes
# to licenses/<package>.txt, with the common licences it refers to in licenses/common/ and an
# index, licenses/README.txt, of what each image holds.
#
# Input: MIRE_LINK_MAPS, the map files (one per image, named <image>.map).
set(out "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/licenses")
find_program(dpkg_query dpkg-query)
if(NOT dpkg_query)
  message(FATAL_ERROR "dpkg-query not found: cannot tell whose runtime code the images hold")
endif()

string(CONCAT index
       "Third-party code in the programs and DLLs of this package, by the Debian package\n"
       "it was built from; licenses/<package>.txt is that package's copyright file, and\n"
       "licenses/common/ holds the common licences those files refer to.\n\n")
set(packages "")
foreach(map IN LISTS MIRE_LINK_MAPS)
  get_filename_component(image ${map} NAME_WLE)
  file(STRINGS ${map} lines REGEX "^(/[^( ]+\\.a\\(|LOAD /[^ ]+\\.o$)")
  set(inputs "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^LOAD " "" line "${line}")
    string(REGEX REPLACE "\\(.*$" "" path "${line}")
    cmake_path(SET path NORMALIZE "${path}")
    list(APPEND inputs "${path}")
  endforeach()
  list(REMOVE_DUPLICATES inputs)
  set(owners "")
  foreach(path IN LISTS inputs)
    execute_process(COMMAND ${dpkg_query} -S ${path} OUTPUT_VARIABLE owner RESULT_VARIABLE rc
                    ERROR_QUIET)
    if(NOT rc EQUAL 0)
      file(REAL_PATH ${path} real)
      execute_process(COMMAND ${dpkg_query} -S ${real} OUTPUT_VARIABLE owner RESULT_VARIABLE rc
                      ERROR_QUIET)
    endif()
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${image} holds code of ${path}, which no Debian package owns: its "
                          "licence notice cannot be installed")
    endif()
    # "package[:arch][, package...]: path"
    string(REGEX REPLACE ": /.*" "" owner "${owner}")
    string(REGEX REPLACE ":[a-z0-9]+" "" owner "${owner}")
    string(REPLACE ", " ";" owner "${owner}")
    list(APPEND owners ${owner})
  endforeach()
  list(REMOVE_DUPLICATES owners)
  list(SORT owners)
  list(JOIN owners ", " holds)
  string(APPEND index "${image}: ${holds}\n")
  list(APPEND packages ${owners})
endforeach()
list(REMOVE_DUPLICATES packages)

file(MAKE_DIRECTORY ${out}/common)
foreach(package IN LISTS packages)
  set(copyright /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${copyright})
    message(FATAL_ERROR "no copyright file for ${package} (${copyright})")
  endif()
  file(READ ${copyright} text)
  file(WRITE ${out}/${package}.txt "${text}")
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9+-]+(\\.[0-9]+)?" refs "${text}")
  foreach(ref IN LISTS refs)
    if(EXISTS ${ref})
      get_filename_component(name ${ref} NAME)
      file(READ ${ref} licence)
      file(WRITE ${out}/common/${name} "${licence}")
    endif()
  endforeach()
endforeach()
file(WRITE ${out}/README.txt "${index}")
message(STATUS "Installing: ${out} (notices of ${packages})")
