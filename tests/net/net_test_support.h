// Shared pieces of the network tests: a fixture with the service started, address bytes
// from text, and the dotted-text cases that both the portable reader and the system's own
// must agree on.
#ifndef MIRE_NET_TEST_SUPPORT_H
#define MIRE_NET_TEST_SUPPORT_H

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mire_net.h"

namespace nettest {

// Every test of the fixture runs with the service started and stops it afterwards.
class Started : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(MireNetStartup(), MIRE_TRUE); }
    void TearDown() override { MireNetShutdown(); }
};

// The 32-bit network-order form of a.b.c.d.
inline uint32_t Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t bytes[4] = {a, b, c, d};
    uint32_t address = 0;
    memcpy(&address, bytes, sizeof address);
    return address;
}

// Bytes from hex digits ("00ff..."); the text must hold an even number of them.
inline std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The dotted forms of inet_addr; all ones stands for "does not read".
struct DottedCase {
    const char* text;
    uint32_t address;
};
extern const std::vector<DottedCase> kDottedCases;

}  // namespace nettest

#endif
