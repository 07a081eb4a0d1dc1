// Shared memory: one block seen through several views, in one process and in two, with the
// size it was created with.
#include <string.h>

#include <string>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

// Unlike the other kinds, shared memory has no unnamed form: a null name and an empty one are both
// refused.
TEST(SharedMemory, RefusesWhatIsNotABlock) {
    EXPECT_EQ(MireCreateSharedMemory(nullptr, 64), nullptr);
    EXPECT_EQ(MireCreateSharedMemoryEx(nullptr, 64, 0), nullptr);
    EXPECT_EQ(MireCreateSharedMemory("", 64), nullptr);
    const std::string name = ipctest::ObjectName("refused");
    EXPECT_EQ(MireCreateSharedMemory(name.c_str(), 0), nullptr);
    // The refused size of 0 must not have left a block under the name.
    EXPECT_EQ(MireOpenSharedMemory(name.c_str()), nullptr);
    EXPECT_EQ(MireOpenSharedMemory(nullptr), nullptr);
    EXPECT_EQ(MireGetSharedMemoryAddress(nullptr), nullptr);
    MireObject* event = MireCreateEvent(nullptr, 1, 0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(MireGetSharedMemoryAddress(event), nullptr);
    MireCloseSharedMemory(event);  // ignored: not shared memory
    // Shows that the event survived the wrong close above and still works.
    EXPECT_STATUS(MireSetEvent(event), MIRE_OK);
    MireCloseEvent(event);
}

TEST(SharedMemory, ViewsShareTheBytesAndTheBlockKeepsItsSize) {
    const std::string name = ipctest::ObjectName("views");
    // Not a multiple of 4096, so with pages of that size the last byte lies inside a page, not at
    // its end.
    constexpr uint32_t kSize = 10000;
    MireObject* first = MireCreateSharedMemory(name.c_str(), kSize);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, MIRE_OBJECT_SHARED_MEMORY);
    auto* bytes = static_cast<unsigned char*>(MireGetSharedMemoryAddress(first));
    ASSERT_NE(bytes, nullptr);
    for (uint32_t i = 0; i < kSize; ++i)
        ASSERT_EQ(bytes[i], 0) << "new blocks are zero-filled, byte " << i;
    bytes[0] = 0x5A;
    // Marks the first and last bytes, so that a view cut short would show.
    bytes[kSize - 1] = 0xA5;

    // A second create, asking for a different size, opens the block as it is.
    MireObject* second = MireCreateSharedMemoryEx(name.c_str(), 16, 0);
    MireObject* opened = MireOpenSharedMemory(name.c_str());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(opened, nullptr);
    for (MireObject* view : {second, opened}) {
        auto* other = static_cast<unsigned char*>(MireGetSharedMemoryAddress(view));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other[0], 0x5A);
        // Byte 9999 lies far beyond the 16 bytes the second create asked for, so its view must
        // cover the whole block.
        EXPECT_EQ(other[kSize - 1], 0xA5);
    }
    static_cast<unsigned char*>(MireGetSharedMemoryAddress(opened))[100] = 7;
    EXPECT_EQ(bytes[100], 7);
    MireCloseSharedMemory(second);
    MireCloseSharedMemory(first);
    // The creator's view is closed by now. The block and its contents last as long as any view is
    // open.
    EXPECT_EQ(static_cast<unsigned char*>(MireGetSharedMemoryAddress(opened))[kSize - 1], 0xA5);
    MireCloseSharedMemory(opened);
}

// Checks the parent's text at the start of the block and writes its answer behind it.
MIRE_CHILD_ROLE(shared_memory_answer) {
    MireObject* block = MireOpenSharedMemory(args.at(0).c_str());
    if (block == nullptr) return 2;
    auto* text = static_cast<char*>(MireGetSharedMemoryAddress(block));
    const int result = strcmp(text, "question") == 0 ? 0 : 1;
    // The offset is shared with the parent's check. It keeps the answer clear of the question and
    // well inside the block's 8192 bytes.
    strcpy(text + 4096, "answer");
    MireCloseSharedMemory(block);
    return result;
}

TEST(SharedMemoryBetweenProcesses, SameBytesInBothProcesses) {
    const std::string name = ipctest::ObjectName("answer");
    MireObject* block = MireCreateSharedMemory(name.c_str(), 8192);
    ASSERT_NE(block, nullptr);
    auto* text = static_cast<char*>(MireGetSharedMemoryAddress(block));
    strcpy(text, "question");
    // Waits for the child to end, so its answer is complete before it is read, with no further
    // synchronisation. The parent keeps its view open meanwhile, so the child's close does not end
    // the block.
    EXPECT_EQ(testsupport::RunChild("shared_memory_answer", {name}), 0);
    EXPECT_STREQ(text + 4096, "answer");
    MireCloseSharedMemory(block);
}

}  // namespace
