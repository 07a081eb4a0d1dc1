# cmake -DIN=linker.def -DOUT=name.def -DDLL=name.dll -P module_definition.cmake
# The module-definition file that ships beside a DLL, from the one the linker wrote: the DLL's
# name and its exports by name (DATA kept), without the linker's image base and ordinals, which
# are no part of the interface (import libraries import by name; ordinals follow the order of
# the names and move when one is added).
file(STRINGS ${IN} lines)
set(text "LIBRARY ${DLL}\nEXPORTS\n")
set(in_exports OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^EXPORTS")
    set(in_exports ON)
  elseif(in_exports AND line MATCHES "^[ \t]+([^ \t]+)[ \t]*(@[ \t]*[0-9]+)?[ \t]*(DATA)?")
    set(entry "    ${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_3)
      string(APPEND entry " DATA")
    endif()
    string(APPEND text "${entry}\n")
  endif()
endforeach()
file(WRITE ${OUT} "${text}")
