// The fixed classification of system identifiers into hardware type numbers.
#include <algorithm>
#include <array>

#include "identity.h"

namespace {

constexpr uint32_t kDeferToExtended = 254;

constexpr std::array<uint16_t, 3> kTypeZero = {371, 384, 430};
constexpr std::array<uint16_t, 21> kTypeTwo = {124, 127, 129, 131, 132, 154, 155,
                                               156, 162, 166, 203, 205, 208, 209,
                                               217, 225, 226, 234, 236, 238, 239};
// Type 4 with a successful probe, else 1.
constexpr std::array<uint16_t, 18> kProbed = {142, 202, 206, 218, 222, 223, 224, 237, 267,
                                              284, 292, 308, 309, 321, 323, 357, 358, 359};
// Extended identifiers supported as type 5.
constexpr std::array<uint16_t, 6> kSupportedFive = {309, 321, 323, 357, 358, 359};

template <size_t N>
bool Listed(const std::array<uint16_t, N>& table, uint32_t id) {
    return std::find(table.begin(), table.end(), id) != table.end();
}

// The system identifier is the low byte of its slot; 254 defers to the low half of the
// extended slot.
uint32_t EffectiveIdentifier(uint32_t systemId, uint32_t systemIdExt) {
    uint32_t id = systemId & 0xFF;
    return id == kDeferToExtended ? (systemIdExt & 0xFFFF) : id;
}

}  // namespace

uint32_t ClassifySystem(uint32_t systemId, uint32_t systemIdExt, uint32_t hostValue3,
                        uint16_t probeOk, uint16_t structureOk) {
    (void)hostValue3;
    uint32_t id = EffectiveIdentifier(systemId, systemIdExt);
    if (Listed(kTypeZero, id))
        return 0;
    if (Listed(kTypeTwo, id))
        return 2;
    if (Listed(kProbed, id))
        return probeOk != 0 ? 4 : 1;
    return structureOk == 1 ? 4 : 0;
}

uint32_t SupportedSystemType(uint32_t systemId, uint32_t systemIdExt, uint32_t hardwareType) {
    if ((systemId & 0xFF) == kDeferToExtended && Listed(kSupportedFive, systemIdExt & 0xFFFF)) {
        return 5;
    }
    return hardwareType;
}
