// The registry-export file that stands in for the registry on this system: its encodings,
// its escapes and continued lines, and malformed files that hold no keys.
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "install_fixture.h"
#include "mire_config.h"
#include "special_files.h"
#include "test_support.h"

namespace {

// Writes registry-export files by hand and checks which install path, status and size
// MireReadProductInstallPath gives for them. Most cases go through RegistryFile::Read, which lets
// ClearRegistry name the file in MIRE_REGISTRY_FILE and then writes the case over that same file.
// The variable is set only on the first such write in the process, so a test that points it
// elsewhere has to restore it. The last tests go round Read to try a missing file, failing
// allocations and the cached paths behind MireInitInstallPaths.
const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
// Carries no line end, so that each case can add its own, cut off the closing bracket or put bytes
// after it.
const std::string kTabo =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane Computer Corporation\\Tessaline\\TABO]";

class RegistryFile : public testing::Test {
  protected:
    // Leaves a valid export without keys, so that no case's file is still there for the next test.
    void TearDown() override { installtest::ClearRegistry(); }

    // Writes the file (ClearRegistry has named it in the environment) and reads product 33.
    static MireStatus Read(const std::string& file, std::string* text, uint32_t* size) {
        installtest::ClearRegistry();
        testsupport::WriteTempFile("registry.reg", file);
        // The "x" is a marker: a failed read that left the buffer alone would return it instead of
        // the empty text the malformed cases expect.
        char buffer[256] = "x";
        *size = sizeof buffer;
        const MireStatus status = MireReadProductInstallPath(33, 2, buffer, size);
        *text = buffer;
        return status;
    }
};

TEST_F(RegistryFile, AcceptedForms) {
    std::string utf16 = "\xFF\xFE";
    utf16 += installtest::Utf16(
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane Computer Corporation\\Tessaline\\TABO]\r\n"
        u"\"InstallPath\"=\"/opt/caf\u00E9\"\r\n",
        false);
    const struct {
        const char* what;
        std::string file;
        std::string expected;
    } cases[] = {
        {"UTF-16LE with a byte-order mark", utf16, "/opt/caf\xC3\xA9"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF" + kHeader + kTabo + "\r\n\"InstallPath\"=\"/opt/tabo\"\r\n", "/opt/tabo"},
        {"line feeds only, comments, blanks",
         "\n" + kHeader + "; the product\n" + kTabo + "\n  \"InstallPath\" = \"/opt/tabo\"  \n",
         "/opt/tabo"},
        {"escapes", kHeader + kTabo + "\n\"InstallPath\"=\"/opt/a\\\\b\\\"c\"\n", "/opt/a\\b\"c"},
        {"key path and value name without regard to case",
         kHeader + "[hkey_local_machine\\software\\CORVANE computer corporation\\tessaline\\tabo]\n"
                   "\"installpath\"=\"/opt/tabo\"\n",
         "/opt/tabo"},
        {"expandable string continued over lines",
         kHeader + kTabo +
             "\n\"InstallPath\"=hex(2):2f,00,6f,00,70,00,74,00,2f,00,\\\r\n"
             "  25,00,4d,00,49,00,52,00,45,00,5f,00,52,00,46,00,25,00,00,00\r\n",
         "/opt/expanded"},
        {"a later setting wins, also in a repeated section",
         kHeader + kTabo + "\n\"InstallPath\"=\"/opt/first\"\n" + kTabo +
             "\n\"InstallPath\"=\"/opt/second\"\n",
         "/opt/second"},
        {"a removed value falls back to TlInstallPath",
         kHeader + kTabo + "\n\"InstallPath\"=\"/opt/a\"\n\"TlInstallPath\"=\"/opt/tl\"\n" + kTabo +
             "\n\"InstallPath\"=-\n",
         "/opt/tl"},
        {"a value of another type falls back to TlInstallPath",
         kHeader + kTabo +
             "\n\"InstallPath\"=dword:00000001\n@=\"/opt/default\"\n"
             "\"TlInstallPath\"=\"/opt/tl\"\n",
         "/opt/tl"},
        {"values of other roots and removed keys are not the key's",
         kHeader +
             "[HKEY_CURRENT_USER\\SOFTWARE\\Corvane Computer Corporation\\Tessaline\\TABO]\n"
             "\"InstallPath\"=\"/opt/user\"\n" +
             kTabo + "\n\"TlInstallPath\"=\"/opt/machine\"\n[-" + kTabo.substr(1) +
             "\n\"InstallPath\"=\"/opt/removed\"\n",
         "/opt/machine"},
    };
    installtest::SetVariable("mire_rf", "expanded");
    installtest::SetVariable("LC_ALL", "C.UTF-8");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        uint32_t size = 0;
        EXPECT_STATUS(Read(c.file, &text, &size), MIRE_OK);
        EXPECT_EQ(text, c.expected);
    }
    installtest::SetVariable("LC_ALL", nullptr);
    installtest::SetVariable("mire_rf", nullptr);
}

TEST_F(RegistryFile, MalformedFilesHoldNoKeys) {
    const std::string value = "\n\"InstallPath\"=\"/opt/tabo\"\n";
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"no header", kTabo + value},
        {"another header", "REGEDIT4\n" + kTabo + value},
        {"a comment before the header", "; exported\n" + kHeader + kTabo + value},
        {"unclosed key", kHeader + kTabo.substr(0, kTabo.size() - 1) + value},
        {"unclosed string", kHeader + kTabo + "\n\"InstallPath\"=\"/opt/tabo\n"},
        {"unknown escape", kHeader + kTabo + "\n\"InstallPath\"=\"/opt\\tabo\"\n"},
        {"unknown value form", kHeader + kTabo + "\n\"InstallPath\"=text\n"},
        {"stray line", kHeader + kTabo + value + "stray\n"},
        {"bad hex digit", kHeader + kTabo + "\n\"InstallPath\"=hex(2):2g,00\n"},
        {"hex list ending in a comma", kHeader + kTabo + "\n\"InstallPath\"=hex(2):2f,00,\n"},
        {"invalid UTF-8", kHeader + kTabo + "\n\"InstallPath\"=\"/opt/\xC3\"\n"},
        {"a zero byte", kHeader + kTabo + std::string(1, '\0') + value},
        {"odd UTF-16 length", "\xFF\xFE" + installtest::Utf16(u"W", false) + "x"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        uint32_t size = 99;
        EXPECT_STATUS(Read(c.file, &text, &size), MIRE_E_SYSTEM);
        EXPECT_EQ(text, "");
        EXPECT_EQ(size, 0u);
    }
}

TEST_F(RegistryFile, MissingFileAndTheDefaultLocation) {
    installtest::ClearRegistry();
    const char* named = getenv("MIRE_REGISTRY_FILE");
    ASSERT_NE(named, nullptr);
    const std::string saved = named;
    char buffer[64];
    uint32_t size = sizeof buffer;
    installtest::SetVariable("MIRE_REGISTRY_FILE", (saved + ".missing").c_str());
    EXPECT_STATUS(MireReadProductInstallPath(33, 2, buffer, &size), MIRE_E_SYSTEM);
    EXPECT_EQ(size, 0u);
    // An empty variable names no file: the fixed location is read, which the tests do not
    // own; whatever it holds, the answer is one of the two.
    installtest::SetVariable("MIRE_REGISTRY_FILE", "");
    size = sizeof buffer;
    const MireStatus status = MireReadProductInstallPath(33, 2, buffer, &size);
    EXPECT_TRUE(status == MIRE_OK || status == MIRE_E_SYSTEM);
    installtest::SetVariable("MIRE_REGISTRY_FILE", saved.c_str());
}

// A registry file that is no ordinary file holds no keys, at once: the lookup and the cache's
// load never wait on a FIFO or read a device without end.
TEST_F(RegistryFile, SpecialFilesHoldNoKeys) {
    installtest::ClearRegistry();
    const std::string saved = getenv("MIRE_REGISTRY_FILE");
    for (const auto& file : specialfiles::SpecialFiles()) {
        SCOPED_TRACE(file.what);
        installtest::SetVariable("MIRE_REGISTRY_FILE", file.path.c_str());
        auto status = std::make_shared<MireStatus>(MIRE_OK);
        EXPECT_TRUE(specialfiles::AnswersWithin(specialfiles::kHangBound, [status] {
            char buffer[64];
            uint32_t size = sizeof buffer;
            *status = MireReadProductInstallPath(33, 2, buffer, &size);
        }));
        EXPECT_STATUS(*status, MIRE_E_SYSTEM);
        // The cache loads completely, with nothing in it.
        auto cached = std::make_shared<MireStatus>(MIRE_OK);
        EXPECT_TRUE(specialfiles::AnswersWithin(specialfiles::kHangBound, [cached] {
            if (MireInitInstallPaths() == 1) {
                char buffer[64];
                uint32_t size = sizeof buffer;
                *cached = MireGetInstallPath(33, 2, buffer, &size);
            }
            MireTermInstallPaths();
        }));
        EXPECT_STATUS(*cached, MIRE_E_FAILED);
    }
    installtest::SetVariable("MIRE_REGISTRY_FILE", saved.c_str());
}

TEST_F(RegistryFile, FailedAllocationsAreMissingKeys) {
    installtest::ClearRegistry();
    testsupport::WriteTempFile("registry.reg", kHeader + kTabo + "\n\"InstallPath\"=\"/opt/t\"\n");
    testsupport::ForEachAllocationFailure([](uint32_t) {
        char buffer[64];
        uint32_t size = sizeof buffer;
        const MireStatus status = MireReadProductInstallPath(33, 2, buffer, &size);
        EXPECT_STATUS(status, mire::heap_testing::FailureFired() ? MIRE_E_SYSTEM : MIRE_OK);
    });
}

// The cache's existence check looks at a symbolic link itself, as the Windows attribute query
// does: a link whose target is gone still exists.
TEST_F(RegistryFile, DanglingLinkStillExists) {
    const std::string target = testsupport::TempDirectory() + "link-target";
    const std::string link = testsupport::TempDirectory() + "link";
    ASSERT_TRUE(installtest::MakeDirectory(target));
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    installtest::StoreRegistry({installtest::StringValue(
        "Tessaline\\TABO", "InstallPath", std::u16string(link.begin(), link.end()))});
    ASSERT_EQ(MireInitInstallPaths(), 1);
    ASSERT_TRUE(installtest::RemoveEmptyDirectory(target));
    char buffer[256];
    uint32_t size = sizeof buffer;
    EXPECT_STATUS(MireGetInstallPath(33, 2, buffer, &size), MIRE_OK);
    EXPECT_EQ(std::string(buffer), link);
    ASSERT_EQ(unlink(link.c_str()), 0);
    size = sizeof buffer;
    EXPECT_STATUS(MireGetInstallPath(33, 2, buffer, &size), MIRE_E_INVALID_STATE);
    MireTermInstallPaths();
}

}  // namespace
