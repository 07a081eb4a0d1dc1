# The packages a user installs, made by CPack from the install components (MireInstall.cmake).
# Build them from a library-only build (scripts/package.sh does, through cmake/make-package.sh).
#
# linux: four Debian packages, for a build configured with the prefix /usr:
#   libmire5          libmire.so.5 and libvyrncfg.so (shlibs: "libmire 5 libmire5 (>= 5.9.3)");
#   qwvbas32-standin  the stand-in base library, which a machine with the real one goes without
#                     (both provide, and conflict on, qwvbas32);
#   libmire-dev       headers, libmire.so, libmire.a, mire.pc, the CMake package;
#   mire-tools        systype and pciids2db.
# Windows: mire-<version>-win32.zip (or -win64.zip) holding every component, and the licence
# notices of the compiler's runtime linked into its programs and DLLs.
set(CPACK_PACKAGE_NAME mire)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "mire maintainers <maintainers@mire.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime standin dev tools)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(mire_windows win64)
  else()
    set(mire_windows win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME mire-${PROJECT_VERSION}-${mire_windows})

  # Every shipped image keeps its link map, from which the notices are installed.
  set(maps "")
  foreach(target mire_shared vyrncfg qwvbas32 systype pciids2db)
    set(map ${CMAKE_BINARY_DIR}/link-maps/$<TARGET_FILE_NAME:${target}>.map)
    target_link_options(${target} PRIVATE -Wl,-Map=${map})
    list(APPEND maps ${map})
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/link-maps)
  install(CODE "set(MIRE_LINK_MAPS \"${maps}\")
                include(\"${CMAKE_CURRENT_LIST_DIR}/runtime_notices.cmake\")"
          COMPONENT runtime)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
  set(runtime_package libmire${PROJECT_VERSION_MAJOR})

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${runtime_package})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS qwvbas32)
  # A program built against this release needs this release or a later one of the same
  # soname.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
      "hardware configuration library and its support layer
The hardware configuration library (libvyrncfg.so) tells systems-management
software what kind of server it runs on; it loads the base hardware library
qwvbas32.dll for each call. Its support layer, libmire.so.${PROJECT_VERSION_MAJOR}, offers
transcoding, modules, threads, named interprocess objects, install paths,
configuration files, device names, text and value conversion, a format engine,
address text and MD5 to host programs.")

  set(CPACK_DEBIAN_STANDIN_PACKAGE_NAME qwvbas32-standin)
  set(CPACK_DEBIAN_STANDIN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_STANDIN_PACKAGE_PROVIDES qwvbas32)
  set(CPACK_DEBIAN_STANDIN_PACKAGE_CONFLICTS qwvbas32)
  set(CPACK_DEBIAN_STANDIN_PACKAGE_REPLACES qwvbas32)
  set(CPACK_COMPONENT_STANDIN_DESCRIPTION
      "stand-in for the base hardware library qwvbas32.dll
Answers the hardware configuration library's host-information and SMBIOS
requests from a profile named by QWVBAS_PROFILE, from this machine's SMBIOS
table, or with a built-in default identity. A machine that has the real base
library installs that in its place.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libmire-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  # libacl's link library serves the static link that pkg-config --static gives.
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${runtime_package} (= ${deb_version}), libacl1-dev")
  set(CPACK_COMPONENT_DEV_DESCRIPTION
      "development files of the hardware configuration library
Headers, the shared and static link libraries of the support layer, a
pkg-config file (mire) and a CMake package (find_package(mire)).")

  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME mire-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${runtime_package} (= ${deb_version})")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS pci.ids)
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION
      "tools of the hardware configuration library
systype prints this machine's system identifiers and hardware type through the
hardware configuration library; pciids2db makes the device identifier database
that the support layer's device name lookup reads from a PCI ID list (pci.ids).")
endif()

include(CPack)
