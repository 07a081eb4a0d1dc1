// Windows: configuration files and the identifier database are opened with read sharing
// only, so a file that someone holds open for writing is not read.
#include <windows.h>

#include <string>

#include "mire_config.h"
#include "test_support.h"

namespace {

std::string ReadValue(const std::string& path) {
    char* value = MireReadConfigValue(path.c_str(), "port", "default");
    std::string copy = value != nullptr ? value : "<null>";
    MireFree(value);
    return copy;
}

MireStatus LookUp(const std::string& path) {
    char vendor[32];
    char device[32];
    uint32_t vendorSize = sizeof vendor;
    uint32_t deviceSize = sizeof device;
    return MireLookupDeviceNames(1, 2, 0, 0, path.c_str(), vendor, &vendorSize, device,
                                 &deviceSize);
}

TEST(Sharing, WriterKeepsReadersOut) {
    const std::string path = testsupport::WriteTempFile("shared.ini", "port=1\n");
    const std::string db = testsupport::WriteTempFile("shared.db", "V\t1\tOne\nD\t2\tTwo\n");

    // Other readers are welcome, even while they let others write.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadValue(path), "1");
    CloseHandle(reader);

    // A writer that shares everything still keeps this layer out: it asks to deny writers.
    for (const std::string* file : {&path, &db}) {
        HANDLE writer = CreateFileA(file->c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE);
        if (file == &path)
            EXPECT_EQ(ReadValue(path), "default");
        else
            EXPECT_STATUS(LookUp(db), MIRE_E_NOT_FOUND);
        CloseHandle(writer);
    }
    EXPECT_EQ(ReadValue(path), "1");
    EXPECT_STATUS(LookUp(db), MIRE_OK);
}

}  // namespace
