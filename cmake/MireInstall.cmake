# Installs the headers, the libraries, the stand-in, a CMake package configuration
# (find_package(mire)) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(FILES ${MIRE_PUBLIC_HEADERS} ${PROJECT_SOURCE_DIR}/configlibrary/vyrncfg.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mire)
install(TARGETS mire_static mire_shared vyrncfg EXPORT mireTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET systype_installed)
  install(TARGETS systype_installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(TARGETS systype RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The stand-in sits beside the config library, where its loader looks first.
if(WIN32)
  install(TARGETS qwvbas32 LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(TARGETS qwvbas32 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(EXPORT mireTargets NAMESPACE mire:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/mire)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/mire-config.cmake.in
  ${CMAKE_BINARY_DIR}/mire-config.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/mire)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/mire-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/mire-config.cmake ${CMAKE_BINARY_DIR}/mire-config-version.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/mire)

get_property(mire_system_libs GLOBAL PROPERTY MIRE_SYSTEM_LIBS)
set(MIRE_PC_LIBS_PRIVATE "")
foreach(lib IN LISTS mire_system_libs)
  string(APPEND MIRE_PC_LIBS_PRIVATE " -l${lib}")
endforeach()
if(NOT WIN32)
  string(APPEND MIRE_PC_LIBS_PRIVATE " -ldl")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/mire.pc.in ${CMAKE_BINARY_DIR}/mire.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/mire.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
