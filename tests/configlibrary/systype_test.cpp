// The main program against complete deployments: the program, the config library loaded by
// file name, and the stand-in (or a broken variant of it, or none) in one directory.
#include <string>

#include "test_support.h"

namespace {

#if defined(_WIN32)
constexpr const char* kProgram = "systype.exe";
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kProgram = "systype";
constexpr const char* kSeparator = "/";
#endif

std::string Deployment(const std::string& variant) {
    std::string dir = testsupport::ProgramDirectory();
    if (!variant.empty()) dir += std::string("variants") + kSeparator + variant + kSeparator;
    return dir + kProgram;
}

TEST(Systype, PrintsTheTypesOfTheMachine) {
    std::string output;
    const std::string profile =
        testsupport::WriteTempFile("systype-profile", "system_id=254\nsystem_id_ext=321\n");
    ASSERT_EQ(testsupport::RunProgram(Deployment(""), {}, &output, {{"QWVBAS_PROFILE", profile}}),
              0)
        << output;
    EXPECT_NE(output.find("system identifier:   254\n"), std::string::npos) << output;
    EXPECT_NE(output.find("extended identifier: 321\n"), std::string::npos) << output;
    EXPECT_NE(output.find("probe flag:          1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("hardware type:       4\n"), std::string::npos) << output;
    EXPECT_NE(output.find("supported type:      5\n"), std::string::npos) << output;

    // Without a profile the stand-in answers for this machine.
    ASSERT_EQ(testsupport::RunProgram(Deployment(""), {}, &output, {{"QWVBAS_PROFILE", ""}}), 0)
        << output;
    EXPECT_NE(output.find("hardware type:"), std::string::npos) << output;
}

TEST(Systype, EachFailureHasItsMessageAndStatus) {
    struct Case {
        const char* variant;
        const char* profile;
        int exit;
        const char* message;
    };
    const Case cases[] = {
        {"no-module", "", 3, "VYRNGetSystemInfo failed (-1)"},
        {"no-hostinfo", "", 3, "VYRNGetSystemInfo failed (-1)"},
        {"no-smbios", "", 3, "VYRNGetSystemInfo failed (-1)"},
        {"", "table_status=1\n", 4, "VYRNGetSysType failed (256)"},
        {"", "structure_result=0\n", 3, "VYRNGetSysType failed (-1)"},
    };
    for (const auto& c : cases) {
        std::string profile;
        if (*c.profile != '\0') {
            profile = testsupport::WriteTempFile(
                std::string("failure-") + c.variant + "-" + std::to_string(c.exit), c.profile);
        }
        std::string output;
        EXPECT_EQ(testsupport::RunProgram(Deployment(c.variant), {}, &output,
                                          {{"QWVBAS_PROFILE", profile}}),
                  c.exit)
            << c.variant << " " << c.profile;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(output.find("hardware type"), std::string::npos) << output;
    }
}

// A deployment without the base library fails even when the current directory holds one: a
// module loaded by name is looked for beside the object that loads it, never in the current
// directory.
TEST(Systype, IgnoresTheBaseLibraryInTheCurrentDirectory) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows searches the current directory for a module loaded by name";
#endif
    const std::string previous = testsupport::ChangeDirectory(testsupport::ProgramDirectory());
    ASSERT_FALSE(previous.empty());
    std::string output;
    EXPECT_EQ(
        testsupport::RunProgram(Deployment("no-module"), {}, &output, {{"QWVBAS_PROFILE", ""}}), 3)
        << output;
    EXPECT_NE(output.find("VYRNGetSystemInfo failed (-1)"), std::string::npos) << output;
    testsupport::ChangeDirectory(previous);
}

TEST(Systype, Help) {
    std::string output;
    EXPECT_EQ(testsupport::RunProgram(Deployment(""), {"--help"}, &output), 0);
    EXPECT_NE(output.find("usage: systype"), std::string::npos);
    EXPECT_EQ(testsupport::RunProgram(Deployment(""), {"--bogus"}, &output), 1);
}

}  // namespace
