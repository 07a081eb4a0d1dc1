# Cross-build for 64-bit Windows with mingw-w64. Doubles are computed in SSE2 registers, the
# architecture's own floating point.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
