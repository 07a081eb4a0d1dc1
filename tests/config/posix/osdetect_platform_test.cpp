#include "mire_config.h"
#include "osdetect.h"
#include "test_support.h"

namespace {

// This system has neither Terminal Services nor remote sessions in that sense.
TEST(OsDetectionPosix, BothQuestionsAnswerNo) {
    EXPECT_EQ(MireIsTerminalServer(), 0);
    EXPECT_EQ(MireIsRemoteSession(), 0);
    EXPECT_EQ(mire::config::HasProductSuite("Terminal Server"), 0);
}

}  // namespace
