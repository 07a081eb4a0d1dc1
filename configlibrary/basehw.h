// The boundary between the config library and the base hardware library: the two entry
// points and the 256-byte SMBIOS request block. Shared by the library and the stand-in.
#ifndef VYRN_BASEHW_H
#define VYRN_BASEHW_H

#include <stddef.h>
#include <stdint.h>

// The base library's calling convention, named once: the C convention.
#if defined(_WIN32)
#define QWVBAS_CALL __cdecl
#else
#define QWVBAS_CALL
#endif

#define QWVBAS_MODULE_NAME "qwvbas32.dll"
#define QWVBAS_HOSTINFO_NAME "QWVBASHostInfoEx"
#define QWVBAS_SMBIOS_NAME "QWVBASSMBIOSCommand"

extern "C" {
// Fills the three 32-bit slots; a result of 0 is failure.
typedef uint16_t(QWVBAS_CALL* QwvbasHostInfoExFn)(uint32_t* first, uint32_t* second,
                                                  uint32_t* third);
// Runs the command in a 256-byte request block, in place.
typedef uint16_t(QWVBAS_CALL* QwvbasSmbiosCommandFn)(uint8_t* request);
}

namespace basehw {

constexpr size_t kRequestSize = 256;

// Fields of every command.
constexpr size_t kCommand = 0;  // 32 bits, in
constexpr size_t kStatus = 4;   // 32 bits, out; 0 is success

constexpr uint32_t kProbe = 41;
constexpr size_t kProbeArg0 = 8;   // 16 bits: 4136
constexpr size_t kProbeArg1 = 10;  // 16 bits: 12
constexpr size_t kProbeArg2 = 12;  // 16 bits: 0
constexpr size_t kProbeArg3 = 14;  // 8 bits: 5

constexpr uint32_t kTableInfo = 1;
constexpr size_t kTableVersion = 8;  // 16 bits, out; must be 1
constexpr size_t kTableLength = 22;  // 16 bits, out: the structure buffer's length

constexpr uint32_t kStructure = 2;
constexpr size_t kStructureType = 8;     // 8 bits, in
constexpr size_t kStructureHandle = 9;   // 16 bits, in: 0
constexpr size_t kStructureLength = 11;  // 16 bits, in
// The buffer's address, in the width of a pointer: 32 bits on win32, and on 64-bit hosts
// the whole pointer in 8 bytes (13 to 20), which overlap no field the command reads.
constexpr size_t kStructureBuffer = 13;

constexpr uint8_t kIpmiDeviceType = 38;

// Little-endian fields at any offset, written and read byte by byte.
inline void Put(uint8_t* block, size_t offset, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint64_t Get(const uint8_t* block, size_t offset, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(block[offset + i]) << (8 * i);
    return value;
}
inline void Put8(uint8_t* b, size_t o, uint8_t v) {
    Put(b, o, v, 1);
}
inline void Put16(uint8_t* b, size_t o, uint16_t v) {
    Put(b, o, v, 2);
}
inline void Put32(uint8_t* b, size_t o, uint32_t v) {
    Put(b, o, v, 4);
}
inline uint8_t Get8(const uint8_t* b, size_t o) {
    return static_cast<uint8_t>(Get(b, o, 1));
}
inline uint16_t Get16(const uint8_t* b, size_t o) {
    return static_cast<uint16_t>(Get(b, o, 2));
}
inline uint32_t Get32(const uint8_t* b, size_t o) {
    return static_cast<uint32_t>(Get(b, o, 4));
}
inline void PutAddress(uint8_t* b, size_t o, void* p) {
    Put(b, o, reinterpret_cast<uintptr_t>(p), sizeof(void*));
}
inline void* GetAddress(const uint8_t* b, size_t o) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(Get(b, o, sizeof(void*))));
}

}  // namespace basehw

#endif
