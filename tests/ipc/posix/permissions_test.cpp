// linux: the backing files' permissions are set explicitly, whatever the umask.
#include <sys/stat.h>

#include <string>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace ipctest {
// Defined in backing_objects.cpp; the two signatures must stay the same or the test will not link.
std::string BackingPath(const std::string& derivedName);
}

namespace {

TEST(BackingObjects, PrivateToTheOwnerWithoutInitializeWhateverTheUmask) {
    // Mask 0 removes no permission bits and 0777 removes all of them, yet both must end at 0600.
    for (const mode_t mask : {mode_t{0}, mode_t{0777}}) {
        const mode_t previous = umask(mask);
        const std::string name = ipctest::ObjectName("mode");
        MireObject* event = MireCreateEvent(name.c_str(), 1, 0);
        // The umask belongs to the whole process, so it is restored before an ASSERT can return.
        umask(previous);
        ASSERT_NE(event, nullptr);
        struct stat info;
        ASSERT_EQ(stat(ipctest::BackingPath(event->name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "umask " << mask;
        MireCloseEvent(event);
    }
}

}  // namespace
