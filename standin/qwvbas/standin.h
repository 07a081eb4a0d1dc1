// The stand-in base hardware library: answers from a profile file, else from the machine's
// SMBIOS structure table, else from a built-in default identity.
#ifndef QWVBAS_STANDIN_H
#define QWVBAS_STANDIN_H

#include <stddef.h>
#include <stdint.h>

namespace standin {

// A growable byte buffer on the C heap. The stand-in uses no container of the C++ library:
// their error paths bring in the runtime's per-thread exception state, which on win32 is an
// emulated thread-local that takes a TLS index at every load of the module and never gives
// it back, so a host that loads the stand-in on every call runs out of indices.
class Bytes {
  public:
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes();

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // All three false when the heap is exhausted, leaving the contents as they were.
    bool Append(const void* bytes, size_t count);
    bool Resize(size_t count);  // new bytes are zero
    bool Assign(const void* bytes, size_t count) {
        size_ = 0;
        return Append(bytes, count);
    }

  private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Everything one call may answer. A profile sets any of the fields; the rest keep the
// defaults below.
struct Answers {
    uint32_t systemId = 254;
    uint32_t systemIdExt = 1024;
    uint32_t hostValue3 = 0;
    uint16_t hostInfoResult = 1;
    uint16_t probeResult = 1;
    uint32_t probeStatus = 0;
    uint16_t tableResult = 1;
    uint32_t tableStatus = 0;
    uint16_t tableVersion = 1;
    uint16_t tableLength = 256;
    uint16_t structureResult = 1;
    bool structureFound = false;
    // The structure-38 bytes handed out by the structure query when it is found.
    Bytes structure;
};

// The environment variable that names the profile.
constexpr const char* kProfileVariable = "QWVBAS_PROFILE";

// Fills fresh `answers` for one call; false when the profile is unreadable or malformed, in
// which case every call fails.
bool LoadAnswers(Answers* answers);

// Parses profile text (key=value lines, '#' comments, blank lines) over the defaults.
bool ParseProfile(const char* text, size_t length, Answers* answers);

// Takes the table answers from a raw SMBIOS structure table.
void AnswersFromTable(const uint8_t* table, size_t length, Answers* answers);

// Platform: the profile's path with its terminator (false when unset), a whole file, the
// machine's structure table (false when none can be read).
bool ProfilePath(Bytes* path);
bool ReadWholeFile(const char* path, Bytes* contents);
bool ReadFirmwareTable(Bytes* table);

}  // namespace standin

#endif
