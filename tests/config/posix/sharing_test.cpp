// POSIX has no mandatory sharing modes: a file that someone holds open for writing is read
// all the same (Windows refuses it; see winnt/sharing_test.cpp).
#include <stdio.h>

#include <string>

#include "mire_config.h"
#include "test_support.h"

namespace {

TEST(Sharing, WriterDoesNotKeepReadersOut) {
    const std::string path = testsupport::WriteTempFile("shared.ini", "port=1\n");
    FILE* writer = fopen(path.c_str(), "a");
    ASSERT_NE(writer, nullptr);
    char* value = MireReadConfigValue(path.c_str(), "port", "default");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "1");
    MireFree(value);
    fclose(writer);
}

}  // namespace
