cmake_minimum_required(VERSION 3.25)
# Fails when a program or DLL in DIR is not of the build's architecture (FORMAT, as objdump
# names it: pei-i386 or pei-x86-64), imports anything but the system's own DLLs, or exports a
# decorated name; when a DLL imports TlsAlloc (a DLL that takes a TLS index, as the compiler
# runtime's emulated thread-locals do, never gives it back when it is unloaded, so a host that
# loads it per call runs out); or when the config library and the base library's stand-in
# beside it export other names than their own. The examples of the documentation
# (docs_example_*) are built against the layer's DLLs as a user's program is, so they may import
# mire.dll and vyrncfg.dll too; they are not shipped.
set(system_dlls kernel32.dll msvcrt.dll advapi32.dll user32.dll ws2_32.dll iphlpapi.dll
    version.dll shell32.dll ole32.dll userenv.dll ntdll.dll wtsapi32.dll bcrypt.dll)
set(exports_vyrncfg.dll VYRNGetSupportedSysType VYRNGetSysType VYRNGetSystemInfo)
set(exports_qwvbas32.dll QWVBASHostInfoEx QWVBASSMBIOSCommand)
file(GLOB_RECURSE images ${DIR}/*.dll ${DIR}/*.exe)
set(bad "")
foreach(image IN LISTS images)
  execute_process(COMMAND ${OBJDUMP} -p ${image} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND bad "${image}: objdump failed")
    continue()
  endif()
  if(NOT dump MATCHES "file format ${FORMAT}\n")
    list(APPEND bad "${image}: not ${FORMAT}")
  endif()
  if(image MATCHES "\\.dll$" AND dump MATCHES "[\t ]TlsAlloc\n")
    list(APPEND bad "${image}: TlsAlloc")
  endif()
  get_filename_component(file ${image} NAME)
  set(allowed ${system_dlls})
  if(file MATCHES "^docs_example_")
    list(APPEND allowed mire.dll vyrncfg.dll)
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  foreach(entry IN LISTS names)
    string(REPLACE "DLL Name: " "" dll "${entry}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST allowed AND NOT dll MATCHES "^api-ms-win-")
      list(APPEND bad "${image}: ${dll}")
    endif()
  endforeach()
  # The export names, one "[   n] name" line each after the table's heading.
  set(exported "")
  if(dump MATCHES "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*")
    string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" lines "${CMAKE_MATCH_0}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${line}")
      list(APPEND exported "${name}")
      if(name MATCHES "@|^_")
        list(APPEND bad "${image}: decorated export ${name}")
      endif()
    endforeach()
  endif()
  # The deployments under variants/ hold stand-ins that lack an entry point on purpose.
  get_filename_component(dir ${image} DIRECTORY)
  if(dir STREQUAL DIR AND DEFINED exports_${file} AND NOT exported STREQUAL "${exports_${file}}")
    list(APPEND bad "${image}: exports ${exported}")
  endif()
endforeach()
list(LENGTH images count)
if(bad)
  message(FATAL_ERROR "images of another architecture, imports outside the system's DLLs, "
                      "TlsAlloc in a DLL, or exports out of place:\n${bad}")
endif()
message(STATUS "${count} ${FORMAT} images import only system DLLs (the examples also the layer's) and "
               "export plain names")
