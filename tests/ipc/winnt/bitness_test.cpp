// A 32-bit and a 64-bit process on one machine meet on the same named objects and agree on
// them: the same derived names, a mutex held by one seen held by the other (and taken over
// when its holder dies), one semaphore count, the same event states, the same bytes of a
// shared block for each set of access flags. The peer is this program built for the other
// pointer width, named by MIRE_PEER_PROGRAM (a path relative to this program's directory);
// the 64-bit build registers the test twice, once as the 64-bit parent of a 32-bit peer and
// once the other way round, both under one 64-bit Wine prefix.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

constexpr uint32_t kWaitMs = 10000;
constexpr int kPointerBits = static_cast<int>(sizeof(void*) * 8);

// The byte at offset i of a shared block as its creator fills it.
uint8_t Pattern(size_t i) {
    return static_cast<uint8_t>(i * 31 + 7);
}

// What the peer writes into the last bytes of a block.
std::string Reply(int bits) {
    return "peer of " + std::to_string(bits) + " bits";
}

// The derived names of `name` for the four kinds, one line each, with a mark for a wide form
// that is not the narrow one widened.
std::string NameLines(const std::string& name) {
    std::string lines;
    for (uint32_t kind :
         {MIRE_OBJECT_MUTEX, MIRE_OBJECT_SEMAPHORE, MIRE_OBJECT_SHARED_MEMORY, MIRE_OBJECT_EVENT}) {
        MireWChar wide[256];
        MireObject* record =
            MireBuildObjectName(name.c_str(), wide, sizeof wide, sizeof(MireObject), kind);
        if (record == nullptr) return "no record";
        const std::string narrow = record->name;
        bool same = true;
        for (size_t i = 0; i <= narrow.size(); ++i)
            same = same && wide[i] == static_cast<MireWChar>(narrow[i]);
        lines += narrow + (same ? "\n" : " (wide form differs)\n");
        MireFree(record);
    }
    return lines;
}

// ---- The peer's roles ----

MIRE_CHILD_ROLE(pointer_bits) {
    (void)args;
    printf("%d\n", kPointerBits);
    return 0;
}

MIRE_CHILD_ROLE(object_names) {
    printf("%s", NameLines(args.at(0)).c_str());
    return 0;
}

// The mutex is held elsewhere: it opens, and a take that only tries times out.
MIRE_CHILD_ROLE(mutex_probe) {
    MireObject* mutex = MireOpenMutex(args.at(0).c_str());
    if (mutex == nullptr) return 2;
    const MireStatus status = MireLockMutex(mutex, 0);
    MireCloseMutex(mutex);
    return status == MIRE_E_TIMEOUT ? 0 : 3;
}

// Takes the mutex, says so through the first event, and lets go once the second is set.
MIRE_CHILD_ROLE(mutex_hold) {
    MireObject* mutex = MireOpenMutex(args.at(0).c_str());
    MireObject* held = MireOpenEvent(args.at(1).c_str());
    MireObject* release = MireOpenEvent(args.at(2).c_str());
    int result = 0;
    if (mutex == nullptr || held == nullptr || release == nullptr) {
        result = 2;
    } else if (MireLockMutex(mutex, kWaitMs) != MIRE_OK) {
        result = 3;
    } else {
        MireSetEvent(held);
        if (MireWaitEvent(release, kWaitMs) != MIRE_OK) result = 4;
        if (MireUnlockMutex(mutex) != MIRE_OK) result = 5;
    }
    MireCloseEvent(release);
    MireCloseEvent(held);
    MireCloseMutex(mutex);
    return result;
}

// Takes the mutex and ends the process holding it.
MIRE_CHILD_ROLE(mutex_abandon) {
    MireObject* mutex = MireOpenMutex(args.at(0).c_str());
    if (mutex == nullptr) return 2;
    if (MireLockMutex(mutex, kWaitMs) != MIRE_OK) return 3;
    ExitProcess(0);
}

// The count the creator left (2): one taken, three posted (the count before is 1), and one
// more taken through a second record made by a create of the same name, which opens it.
MIRE_CHILD_ROLE(semaphore_count) {
    MireObject* semaphore = MireOpenSemaphore(args.at(0).c_str());
    MireObject* again = MireCreateSemaphore(args.at(0).c_str(), 9);
    int result = 0;
    int32_t previous = -1;
    if (semaphore == nullptr || again == nullptr) {
        result = 2;
    } else if (MireWaitSemaphore(semaphore, 0) != MIRE_OK) {
        result = 3;
    } else if (MirePostSemaphore(semaphore, 3, &previous) != MIRE_OK || previous != 1) {
        result = 4;
    } else if (MireWaitSemaphore(again, 0) != MIRE_OK) {
        result = 5;
    }
    MireCloseSemaphore(again);
    MireCloseSemaphore(semaphore);
    return result;
}

// The manual event is unsignalled; the automatic one is set here; then the manual one is
// awaited until the creator sets it.
MIRE_CHILD_ROLE(event_states) {
    MireObject* manual = MireOpenEvent(args.at(0).c_str());
    MireObject* automatic = MireOpenEvent(args.at(1).c_str());
    int result = 0;
    if (manual == nullptr || automatic == nullptr) {
        result = 2;
    } else if (MireWaitEvent(manual, 0) != MIRE_E_TIMEOUT) {
        result = 3;
    } else if (MireSetEvent(automatic) != MIRE_OK) {
        result = 4;
    } else if (MireWaitEvent(manual, kWaitMs) != MIRE_OK) {
        result = 5;
    }
    MireCloseEvent(automatic);
    MireCloseEvent(manual);
    return result;
}

// A create of the block's name with the same flags and another size opens the block: every
// byte of it as the creator wrote it; the reply goes into its last bytes.
MIRE_CHILD_ROLE(shared_bytes) {
    MireInitialize();
    const size_t size = static_cast<size_t>(ipctest::Number(args.at(1)));
    const uint32_t flags = static_cast<uint32_t>(strtoul(args.at(2).c_str(), nullptr, 0));
    MireObject* block = MireCreateSharedMemoryEx(args.at(0).c_str(), 64, flags);
    int result = 0;
    if (block == nullptr) {
        result = 2;
    } else {
        auto* bytes = static_cast<uint8_t*>(MireGetSharedMemoryAddress(block));
        for (size_t i = 0; i < size && result == 0; ++i)
            if (bytes[i] != Pattern(i)) result = 3;
        const std::string reply = Reply(kPointerBits);
        memcpy(bytes + size - reply.size() - 1, reply.c_str(), reply.size() + 1);
    }
    MireCloseSharedMemory(block);
    MireTerminate();
    return result;
}

// ---- The tests ----

class Bitness : public testing::Test {
  protected:
    void SetUp() override {
        const char* peer = getenv("MIRE_PEER_PROGRAM");
        if (peer == nullptr || *peer == '\0')
            GTEST_SKIP() << "MIRE_PEER_PROGRAM names no peer of the other pointer width";
        peer_ = testsupport::ProgramDirectory() + peer;
        MireInitialize();
    }
    void TearDown() override { MireTerminate(); }

    std::vector<std::string> PeerArgs(const std::string& role,
                                      const std::vector<std::string>& args) const {
        std::vector<std::string> all{"--mire-child=" + role};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    int RunPeer(const std::string& role, const std::vector<std::string>& args,
                std::string* output = nullptr) const {
        return testsupport::RunProgram(peer_, PeerArgs(role, args), output);
    }
    testsupport::StartedProcess StartPeer(const std::string& role,
                                          const std::vector<std::string>& args) const {
        return testsupport::StartProgram(peer_, PeerArgs(role, args));
    }

    std::string peer_;
};

TEST_F(Bitness, ThePeerHasTheOtherPointerWidth) {
    std::string output;
    ASSERT_EQ(RunPeer("pointer_bits", {}, &output), 0) << peer_;
    EXPECT_EQ(output, std::to_string(96 - kPointerBits) + "\n");
}

TEST_F(Bitness, SameDerivedNames) {
    for (const std::string& name :
         {std::string("mutex"), std::string("Global\\x"),
          std::string("\xC3\xA9t\xC3\xA9 of a long name ") + std::string(300, 'n')}) {
        std::string output;
        ASSERT_EQ(RunPeer("object_names", {name}, &output), 0);
        EXPECT_EQ(output, NameLines(name)) << name;
    }
}

TEST_F(Bitness, AMutexHeldByOneIsHeldForTheOther) {
    const std::string name = ipctest::ObjectName("mutex");
    MireObject* mutex = MireCreateMutex(name.c_str());
    ASSERT_NE(mutex, nullptr);

    // Held here: the peer sees it held.
    ASSERT_STATUS(MireLockMutex(mutex, 0), MIRE_OK);
    EXPECT_EQ(RunPeer("mutex_probe", {name}), 0);
    ASSERT_STATUS(MireUnlockMutex(mutex), MIRE_OK);

    // Held by the peer: this process sees it held, and takes it once the peer lets go.
    const std::string heldName = ipctest::ObjectName("held");
    const std::string releaseName = ipctest::ObjectName("release");
    MireObject* held = MireCreateEvent(heldName.c_str(), MIRE_TRUE, MIRE_FALSE);
    MireObject* release = MireCreateEvent(releaseName.c_str(), MIRE_TRUE, MIRE_FALSE);
    ASSERT_TRUE(held != nullptr && release != nullptr);
    testsupport::StartedProcess peer = StartPeer("mutex_hold", {name, heldName, releaseName});
    ASSERT_TRUE(peer.running);
    EXPECT_STATUS(MireWaitEvent(held, kWaitMs), MIRE_OK);
    EXPECT_STATUS(MireLockMutex(mutex, 0), MIRE_E_TIMEOUT);
    MireSetEvent(release);
    EXPECT_STATUS(MireLockMutex(mutex, kWaitMs), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(mutex), MIRE_OK);
    EXPECT_EQ(testsupport::WaitProcess(peer), 0);

    // Held by a peer that died: taken over here.
    EXPECT_EQ(RunPeer("mutex_abandon", {name}), 0);
    EXPECT_STATUS(MireLockMutex(mutex, kWaitMs), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(mutex), MIRE_OK);

    MireCloseEvent(release);
    MireCloseEvent(held);
    MireCloseMutex(mutex);
}

TEST_F(Bitness, OneSemaphoreCount) {
    const std::string name = ipctest::ObjectName("semaphore");
    MireObject* semaphore = MireCreateSemaphore(name.c_str(), 2);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(RunPeer("semaphore_count", {name}), 0);
    // 2 - 1 + 3 - 1 left.
    for (int i = 0; i < 3; ++i)
        EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_OK) << i;
    EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_E_TIMEOUT);
    MireCloseSemaphore(semaphore);
}

TEST_F(Bitness, SameEventStates) {
    const std::string manualName = ipctest::ObjectName("manual");
    const std::string automaticName = ipctest::ObjectName("automatic");
    MireObject* manual = MireCreateEvent(manualName.c_str(), MIRE_TRUE, MIRE_FALSE);
    MireObject* automatic = MireCreateEvent(automaticName.c_str(), MIRE_FALSE, MIRE_FALSE);
    ASSERT_TRUE(manual != nullptr && automatic != nullptr);
    testsupport::StartedProcess peer = StartPeer("event_states", {manualName, automaticName});
    ASSERT_TRUE(peer.running);
    // The peer's set releases this wait and leaves the automatic event unsignalled.
    EXPECT_STATUS(MireWaitEvent(automatic, kWaitMs), MIRE_OK);
    EXPECT_STATUS(MireWaitEvent(automatic, 0), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireSetEvent(manual), MIRE_OK);
    EXPECT_EQ(testsupport::WaitProcess(peer), 0);
    MireCloseEvent(automatic);
    MireCloseEvent(manual);
}

TEST_F(Bitness, SameBytesOfASharedBlockForEachSetOfFlags) {
    // All groups; the creating user; the user and read access for every group.
    for (uint32_t flags : {0xFFFFFFFFu, 0u, 0x02020202u}) {
        SCOPED_TRACE(flags);
        const std::string name = ipctest::ObjectName("block-" + std::to_string(flags));
        constexpr size_t kSize = 3 * 4096 + 123;
        MireObject* block = MireCreateSharedMemoryEx(name.c_str(), kSize, flags);
        ASSERT_NE(block, nullptr);
        auto* bytes = static_cast<uint8_t*>(MireGetSharedMemoryAddress(block));
        for (size_t i = 0; i < kSize; ++i)
            bytes[i] = Pattern(i);
        char flagsText[16];
        snprintf(flagsText, sizeof flagsText, "0x%08X", flags);
        EXPECT_EQ(RunPeer("shared_bytes", {name, std::to_string(kSize), flagsText}), 0);
        const std::string reply = Reply(96 - kPointerBits);
        EXPECT_STREQ(reinterpret_cast<char*>(bytes + kSize - reply.size() - 1), reply.c_str());
        MireCloseSharedMemory(block);
    }
}

}  // namespace
