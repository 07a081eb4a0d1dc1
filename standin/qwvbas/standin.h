// The stand-in base hardware library: answers from a profile file, else from the machine's
// SMBIOS structure table, else from a built-in default identity.
#ifndef QWVBAS_STANDIN_H
#define QWVBAS_STANDIN_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace standin {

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
    std::vector<uint8_t> structure;
};

// The environment variable that names the profile.
constexpr const char* kProfileVariable = "QWVBAS_PROFILE";

// Fills `answers` for one call; false when the profile is unreadable or malformed, in which
// case every call fails.
bool LoadAnswers(Answers* answers);

// Parses profile text (key=value lines, '#' comments, blank lines) over the defaults.
bool ParseProfile(const char* text, size_t length, Answers* answers);

// Takes the table answers from a raw SMBIOS structure table.
void AnswersFromTable(const uint8_t* table, size_t length, Answers* answers);

// Platform: the profile's path (empty when unset), a whole file, the machine's structure
// table (false when none can be read).
bool ProfilePath(std::vector<char>* path);
bool ReadWholeFile(const char* path, std::vector<char>* contents);
bool ReadFirmwareTable(std::vector<uint8_t>* table);

}  // namespace standin

#endif
