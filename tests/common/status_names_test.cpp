// The failure messages of the status comparisons name both sides.
#include <gtest/gtest-spi.h>

#include "test_support.h"

namespace {

TEST(StatusMessages, NameBothSides) {
    EXPECT_NONFATAL_FAILURE(EXPECT_STATUS(MIRE_E_TIMEOUT, MIRE_OK),
                            "Which is: MIRE_E_TIMEOUT (3): timed out");
    EXPECT_NONFATAL_FAILURE(EXPECT_STATUS(MIRE_E_TIMEOUT, MIRE_OK),
                            "Which is: MIRE_OK (0): success");
    EXPECT_FATAL_FAILURE(ASSERT_STATUS(MIRE_OK, MIRE_E_SYSTEM),
                         "Which is: MIRE_E_SYSTEM (-1): system call failed");
    // A value that is no status shows as its number; a streamed message follows.
    EXPECT_NONFATAL_FAILURE(
        EXPECT_STATUS(12345, MIRE_OK) << "the case",
        "Which is: 12345\n  MIRE_OK\n    Which is: MIRE_OK (0): success\nthe case");
    EXPECT_STATUS(MIRE_E_NO_MEMORY, MIRE_E_NO_MEMORY);
}

}  // namespace
