# Installs the build in four components, the parts of the packages (MirePackage.cmake):
#  runtime  the shared libraries: libmire.so.5 and libvyrncfg.so, or mire.dll and vyrncfg.dll;
#  standin  the stand-in base hardware library qwvbas32.dll;
#  dev      headers, the link and static libraries, mire.pc, the CMake package
#           (find_package(mire)), on Windows the import libraries for GNU ld and for MSVC and
#           the module-definition files; the README, the change log and the pages of docs/
#           that the README links to (with their examples and the benchmark chart);
#  tools    systype and pciids2db.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(FILES ${MIRE_PUBLIC_HEADERS} ${PROJECT_SOURCE_DIR}/configlibrary/vyrncfg.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mire COMPONENT dev)
install(TARGETS mire_shared vyrncfg EXPORT mireTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(TARGETS mire_static EXPORT mireTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
if(WIN32)
  foreach(library mire vyrncfg)
    install(FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${library}.def
            DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    if(MIRE_DLLTOOL)
      install(FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${library}.lib
              DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    endif()
  endforeach()
endif()

if(TARGET systype_installed)
  install(TARGETS systype_installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
else()
  install(TARGETS systype RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
install(TARGETS pciids2db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# On linux the stand-in sits beside the config library, where its loader looks first, and
# where the real base library would be installed in its place. Windows searches the program's
# directory before the system's, so there it has a directory of its own: copied beside a
# program, it would answer in place of a real base library installed on the machine.
if(WIN32)
  install(TARGETS qwvbas32 LIBRARY DESTINATION standin COMPONENT standin)
else()
  install(TARGETS qwvbas32 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT standin)
endif()

if(WIN32)
  set(mire_docdir .)
else()
  set(mire_docdir ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${mire_docdir} COMPONENT dev)
# The pages beside it, so that the installed README's links lead somewhere; reference.md is the
# generated reference's front page, which means nothing outside it.
file(GLOB mire_doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
list(REMOVE_ITEM mire_doc_pages ${PROJECT_SOURCE_DIR}/docs/reference.md)
install(FILES ${mire_doc_pages} DESTINATION ${mire_docdir}/docs COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/examples ${PROJECT_SOURCE_DIR}/docs/images
        DESTINATION ${mire_docdir}/docs COMPONENT dev)

set(mire_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/mire)
install(EXPORT mireTargets NAMESPACE mire:: DESTINATION ${mire_cmakedir} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/mire-config.cmake.in
  ${CMAKE_BINARY_DIR}/mire-config.cmake INSTALL_DESTINATION ${mire_cmakedir})
# Binary compatibility holds within a major version (the soname carries it), so a request
# for 5.2 accepts 5.9.3 and refuses 6.0 and 4.x.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/mire-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/mire-config.cmake ${CMAKE_BINARY_DIR}/mire-config-version.cmake
        DESTINATION ${mire_cmakedir} COMPONENT dev)

# pkg-config: the shared library by default; --static adds the system libraries the static
# one needs and the definition its declarations need (MIRE_STATIC), so that a static link
# (-static) takes libmire.a and nothing else. The prefix is found relative to the file, so
# the package may be installed under any prefix.
get_property(mire_system_libs GLOBAL PROPERTY MIRE_SYSTEM_LIBS)
list(REMOVE_DUPLICATES mire_system_libs)
set(MIRE_PC_LIBS_PRIVATE "")
foreach(lib IN LISTS mire_system_libs)
  string(APPEND MIRE_PC_LIBS_PRIVATE " -l${lib}")
endforeach()
if(NOT WIN32)
  string(APPEND MIRE_PC_LIBS_PRIVATE " -ldl")
endif()
file(RELATIVE_PATH MIRE_PC_PREFIX_FROM_FILE /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" MIRE_PC_PREFIX_FROM_FILE "${MIRE_PC_PREFIX_FROM_FILE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/mire.pc.in ${CMAKE_BINARY_DIR}/mire.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/mire.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)
