// The registry lookup of a product's installation directory, from real registry values
// (Wine's own registry on win32, a registry-export file on linux).
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "install_fixture.h"
#include "mire_config.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using installtest::kBinary;
using installtest::kExpandString;
using installtest::kSep;
using installtest::kString;
using installtest::RegistryValue;
using installtest::StringValue;

// These three keys are the sources of the family directory, in this order: the shared directory is
// taken as it is, and the other two give their parent directory.
constexpr char kShared[] = "Tessaline\\Shared";
// This key also answers for product 35.
constexpr char kKivr[] = "Corvane KIVR";
constexpr char kBrindlecore[] = "Tessaline\\Brindlecore";

// A native path from parts joined by the separator, as narrow and as UTF-16 text.
std::string Path(std::initializer_list<const char*> parts) {
    // An empty last part adds a trailing separator, as in Path({"D:", "Fam", ""}), while an empty
    // first part adds nothing. Tests use this to store directories that end in a separator.
    std::string path;
    for (const char* part : parts) {
        if (!path.empty()) path += kSep;
        path += part;
    }
    return path;
}

// Each char is widened on its own, so the text must be ASCII. Where char is signed, the byte E9
// would become U+FFE9, so tests append other characters as UTF-16 literals.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

RegistryValue Install(const std::string& key, const std::string& path) {
    return StringValue(key, "InstallPath", Wide(path));
}

// These tests call the registry reader directly and load no cache. Each one stores its own
// registry contents, and only the clean-up is shared.
class InstallLookup : public testing::Test {
  protected:
    void TearDown() override { installtest::ClearRegistry(); }

    // Reads a product's directory into a 256-byte buffer.
    MireStatus Read(MireProductId product, std::string* text, uint32_t* size = nullptr) {
        char buffer[256];
        // The fill leaves no zero byte in the buffer, so a read that forgets its terminator shows
        // up as "<unterminated>" instead of running past the end.
        memset(buffer, 'x', sizeof buffer);
        uint32_t capacity = sizeof buffer;
        // Kind 2 stands for them all here, since CallerBuffersAndIdentifiers shows that the reader
        // gives the same directory for each kind it tries.
        const MireStatus status = MireReadProductInstallPath(product, 2, buffer, &capacity);
        *text = memchr(buffer, '\0', sizeof buffer) != nullptr ? buffer : "<unterminated>";
        if (size != nullptr) *size = capacity;
        return status;
    }
};

// Covers which key and value each product reads, what is used when one is missing or unusable, and
// how a directory is trimmed or derived from another.
TEST_F(InstallLookup, ProductsAndFallBacks) {
    // Nothing creates these directories, yet the reads succeed: the reader returns what the
    // registry says and leaves the check for existence to others.
    const std::string fam = Path({"D:", "Prog", "Fam"});
    const std::string fam2 = Path({"E:", "Other"});
    // Each row carries a full registry, so it does not depend on the rows before it.
    struct Case {
        const char* what;
        std::vector<RegistryValue> registry;
        MireProductId product;
        MireStatus status;
        std::string expected;
    };
    const Case cases[] = {
        {"shared directory first, one separator trimmed",
         {Install(kShared, fam2 + kSep), Install(kKivr, fam + kSep + "KIVR")},
         -1,
         MIRE_OK,
         fam2},
        {"family directory from the KIVR directory's parent",
         {Install(kKivr, fam + kSep + "KIVR" + kSep), Install(kBrindlecore, fam2 + kSep + "B")},
         -1,
         MIRE_OK,
         fam},
        {"family directory from the Brindlecore directory's parent",
         {Install(kBrindlecore, fam + kSep + "Brindlecore")},
         -1,
         MIRE_OK,
         fam},
        {"no family key", {Install("Tessaline\\TABO", fam)}, -1, MIRE_E_SYSTEM, ""},
        {"support library beside Brindlecore",
         {Install(kBrindlecore, fam + kSep + "Brindlecore")},
         45,
         MIRE_OK,
         fam + kSep + "shared"},
        {"support library below a Brindlecore directory stored with a separator",
         {Install(kBrindlecore, fam + kSep + "Brindlecore" + kSep)},
         45,
         MIRE_OK,
         fam + kSep + "Brindlecore" + kSep + "shared"},
        {"only one of two trailing separators goes",
         {Install("Tessaline\\TABO", fam + kSep + kSep)},
         33,
         MIRE_OK,
         fam + kSep},
        {"Brindlecore", {Install(kBrindlecore, fam)}, 34, MIRE_OK, fam},
        {"Gaugework reads the KIVR key", {Install(kKivr, fam)}, 35, MIRE_OK, fam},
        {"ZUNA", {Install("CorvaneZUNA", fam)}, 44, MIRE_OK, fam},
        {"YEFL", {Install("Tessaline\\YEFL", fam)}, 88, MIRE_OK, fam},
        {"key names ignore case", {Install("tessaline\\yefl", fam)}, 88, MIRE_OK, fam},
        {"only TlInstallPath",
         {StringValue("Tessaline\\TABO", "TlInstallPath", Wide(fam))},
         33,
         MIRE_OK,
         fam},
        {"InstallPath of another type falls back to TlInstallPath",
         {RegistryValue{"Tessaline\\TABO", "InstallPath", kBinary, installtest::Utf16(Wide(fam2))},
          StringValue("Tessaline\\TABO", "TlInstallPath", Wide(fam))},
         33,
         MIRE_OK,
         fam},
        {"binary value only",
         {RegistryValue{"Tessaline\\TABO", "InstallPath", kBinary, installtest::Utf16(Wide(fam))}},
         33,
         MIRE_E_SYSTEM,
         ""},
        {"string stored without its terminator",
         {RegistryValue{"Tessaline\\TABO", "InstallPath", kString,
                        installtest::Utf16(Wide(fam), false)}},
         33,
         MIRE_OK,
         fam},
        {"text ends at the byte count even when the data holds more",
         {RegistryValue{"Tessaline\\TABO", "InstallPath", kString,
                        installtest::Utf16(Wide(fam), false).substr(0, 2 * 4)}},
         33,
         MIRE_OK,
         fam.substr(0, 4)},
        {"the second value ends at its own byte count, not at the first one's",
         {RegistryValue{"Tessaline\\TABO", "InstallPath", kBinary,
                        installtest::Utf16(std::u16string(256, u'A'), false)},
          RegistryValue{"Tessaline\\TABO", "TlInstallPath", kString,
                        installtest::Utf16(Wide(fam), false)}},
         33,
         MIRE_OK,
         fam},
        {"missing key", {}, 33, MIRE_E_SYSTEM, ""},
        // An empty directory, or one of only a separator, names none: its key yields nothing.
        {"empty directory", {Install("Tessaline\\TABO", "")}, 33, MIRE_E_SYSTEM, ""},
        {"only a separator",
         {Install("Tessaline\\TABO", std::string(1, kSep))},
         33,
         MIRE_E_SYSTEM,
         ""},
        {"empty shared directory: the family comes from the KIVR directory",
         {Install(kShared, ""), Install(kKivr, fam + kSep + "KIVR")},
         -1,
         MIRE_OK,
         fam},
        {"shared directory of only a separator: the family comes from the next key",
         {Install(kShared, std::string(1, kSep)), Install(kKivr, ""),
          Install(kBrindlecore, fam + kSep + "B")},
         -1,
         MIRE_OK,
         fam},
        {"nothing is composed from an empty Brindlecore directory",
         {Install(kBrindlecore, "")},
         45,
         MIRE_E_SYSTEM,
         ""},
        {"nor from one of only a separator",
         {Install(kBrindlecore, std::string(1, kSep))},
         45,
         MIRE_E_SYSTEM,
         ""},
#ifdef _WIN32
        // A leading backslash follows no drive: nothing is cut there.
        {"family of a directory at the root",
         {Install(kBrindlecore, "\\brindle")},
         -1,
         MIRE_OK,
         "\\brindle"},
        {"support library of a directory at the root",
         {Install(kBrindlecore, "\\brindle")},
         45,
         MIRE_OK,
         "\\brindle\\shared"},
#else
        // The parent of a top-level directory is the root.
        {"family of a top-level directory", {Install(kBrindlecore, "/brindle")}, -1, MIRE_OK, "/"},
        {"support library beside a top-level directory",
         {Install(kBrindlecore, "/brindle")},
         45,
         MIRE_OK,
         "/shared"},
        {"family of a top-level KIVR directory stored with a separator",
         {Install(kKivr, "/kivr/")},
         -1,
         MIRE_OK,
         "/"},
#endif
    };
    for (const auto& c : cases) {
        // The row's description is printed with a failure, since the rows share the same checks.
        SCOPED_TRACE(c.what);
        // Storing replaces the whole registry, so keys from the previous row cannot act as
        // fall-backs.
        installtest::StoreRegistry(c.registry);
        std::string text;
        uint32_t size = 0;
        EXPECT_STATUS(Read(c.product, &text, &size), c.status);
        EXPECT_EQ(text, c.expected);
        // The size is compared only on success, because on failure it varies: LengthLimits has a
        // failing read that reports a byte count instead of 0.
        if (c.status == MIRE_OK) {
            EXPECT_EQ(size, c.expected.size() + 1);
        }
    }
}

TEST_F(InstallLookup, TheDocumentedSize) {
    // D:\Prog\Fam\KIVR\ gives D:\Prog\Fam, 12 bytes with the terminator.
    installtest::StoreRegistry({Install(kKivr, Path({"D:", "Prog", "Fam", "KIVR", ""}))});
    std::string text;
    uint32_t size = 0;
    ASSERT_STATUS(Read(-1, &text, &size), MIRE_OK);
    // The parts add up to 2 + 1 + 4 + 1 + 3 = 11 characters, and the terminator makes 12. The sum
    // is the same with either separator.
    EXPECT_EQ(size, 12u);
}

// References between percent signs are replaced only in values of the expandable type. The
// expanded text has to fit the same limit of 256 units as a plain value.
TEST_F(InstallLookup, ExpandableStrings) {
    installtest::SetVariable("MIRE_TEST_DRIVE", "Q:");
    // This text fits by itself, but not with the seven characters that the last row appends.
    installtest::SetVariable("MIRE_TEST_LONG", std::string(250, 'L').c_str());
    struct Case {
        uint32_t type;
        std::u16string stored;
        MireStatus status;
        std::string expected;
    };
    // Variable names match in any letter case. In "50%\\%MIRE_TEST_DRIVE%" the first two percent
    // signs enclose a lone backslash, which names no variable and stays. The scan goes on after
    // them, where only a single percent sign is left, so the real name is not replaced.
    const Case cases[] = {
        {kExpandString, u"%MIRE_TEST_DRIVE%\\fam", MIRE_OK, "Q:\\fam"},
        {kExpandString, u"%mire_test_drive%\\fam", MIRE_OK, "Q:\\fam"},
        {kString, u"%MIRE_TEST_DRIVE%\\fam", MIRE_OK, "%MIRE_TEST_DRIVE%\\fam"},
        {kExpandString, u"%MIRE_TEST_UNDEFINED%\\fam", MIRE_OK, "%MIRE_TEST_UNDEFINED%\\fam"},
        // An undefined reference stays whole and the scan goes on after it.
        {kExpandString, u"%MIRE_TEST_UNDEFINED%%MIRE_TEST_DRIVE%\\x", MIRE_OK,
         "%MIRE_TEST_UNDEFINED%Q:\\x"},
        {kExpandString, u"50%\\%MIRE_TEST_DRIVE%", MIRE_OK, "50%\\%MIRE_TEST_DRIVE%"},
        // 250 + 7 units do not fit 256 with the terminator.
        {kExpandString, u"%MIRE_TEST_LONG%\\abcdef", MIRE_E_SYSTEM, ""},
    };
    for (const auto& c : cases) {
        // The narrowing is harmless because the stored texts are ASCII, and it serves only the
        // message.
        SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
        installtest::StoreRegistry(
            {StringValue("Tessaline\\TABO", "InstallPath", c.stored, c.type)});
        std::string text;
        uint32_t size = 99;
        EXPECT_STATUS(Read(33, &text, &size), c.status);
        EXPECT_EQ(text, c.expected);
        if (c.status != MIRE_OK) {
            // Text that outgrows the limit when expanded reports 0, not the size it would have
            // needed.
            EXPECT_EQ(size, 0u);
        }
    }
    // TearDown clears only the registry, so the test must remove its variables itself.
    installtest::SetVariable("MIRE_TEST_DRIVE", nullptr);
    installtest::SetVariable("MIRE_TEST_LONG", nullptr);
}

// The limit belongs to the reader and not to the caller: a stored value may fill 512 bytes, which
// is 256 UTF-16 units including the terminator.
TEST_F(InstallLookup, LengthLimits) {
    // Marks a row whose size is not compared.
    constexpr uint32_t kAnySize = 0xFFFFFFFFu;
    // With its terminator this makes 256 units, or 512 bytes, exactly the largest value that is
    // accepted.
    const std::u16string longest(255, u'a');
    struct Case {
        const char* what;
        RegistryValue value;
        MireStatus status;
        uint32_t size;
    };
    // The second row also holds 512 bytes, but all of them are text, so no room is left for a
    // terminator and the value is refused. The last row has 255 + 4 units and a terminator, 260
    // units or 520 bytes, and that byte count is what the failing read reports.
    const Case cases[] = {
        {"255 units and the terminator", StringValue("Tessaline\\TABO", "InstallPath", longest),
         MIRE_OK, 256},
        // Wine's registry itself may refuse it for want of room for a terminator, and then
        // reports a size of its own.
        {"512 bytes without a terminator are refused, not cut",
         RegistryValue{"Tessaline\\TABO", "InstallPath", kString,
                       installtest::Utf16(longest + u"b", false)},
         MIRE_E_SYSTEM, kAnySize},
        {"a value over 512 bytes reports the size of TlInstallPath",
         StringValue("Tessaline\\TABO", "TlInstallPath", longest + u"bbbb"), MIRE_E_SYSTEM, 520},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        installtest::StoreRegistry({c.value});
        // With 300 bytes the caller's buffer is larger than any accepted text, so a refusal can
        // come only from the stored value.
        char buffer[300];
        uint32_t size = sizeof buffer;
        EXPECT_STATUS(MireReadProductInstallPath(33, 2, buffer, &size), c.status);
        if (c.size != kAnySize) {
            EXPECT_EQ(size, c.size);
        }
        // The buffer starts uninitialised, so strlen relies on the reader writing an empty string
        // on failure too.
        EXPECT_EQ(strlen(buffer), c.status == MIRE_OK ? 255u : 0u);
    }
}

// Separates failures that leave the caller's data alone from those that clear it. An unknown
// product changes neither buffer nor size, while a buffer that is too small becomes an empty
// string with size 0.
TEST_F(InstallLookup, CallerBuffersAndIdentifiers) {
    const std::string fam = Path({"D:", "Fam"});
    installtest::StoreRegistry({Install(kBrindlecore, Path({"D:", "Fam", "Brindlecore"}))});
    // The values lie below, between and above the known products. In particular 0 and -2 are
    // refused although -1 is valid.
    for (MireProductId product : {-2, 0, 7, 89, 1000}) {
        char buffer[8] = "keep";
        uint32_t size = sizeof buffer;
        EXPECT_STATUS(MireReadProductInstallPath(product, 2, buffer, &size), MIRE_E_BAD_PARAMETER);
        EXPECT_STREQ(buffer, "keep");
        EXPECT_EQ(size, 8u);
    }
    // Every kind names the same directory.
    for (MirePathKind kind : {2u, 4u, 8u, 16u, 32u, 64u, 5u}) {
        char buffer[64];
        uint32_t size = sizeof buffer;
        // Kind 5 is no single bit, yet the reader accepts it. The cache's query, in contrast,
        // refuses combined kinds for a loaded product.
        EXPECT_STATUS(MireReadProductInstallPath(34, kind, buffer, &size), MIRE_OK);
        EXPECT_EQ(buffer, Path({"D:", "Fam", "Brindlecore"}));
    }
    // Capacities: exactly enough, one short (also for product 45's composed text), none.
    const std::string shared = fam + kSep + "shared";
    // The text is D:, Fam and shared with two separators, 13 characters, so the capacities are 14,
    // 13 and 1. The last has room for a terminator only.
    for (uint32_t capacity :
         {static_cast<uint32_t>(shared.size() + 1), static_cast<uint32_t>(shared.size()), 1u}) {
        char buffer[64];
        memset(buffer, 'x', sizeof buffer);
        uint32_t size = capacity;
        // The capacity must exceed the length by at least one for the terminator: 14 > 13 fits, 13
        // > 13 does not.
        const bool fits = capacity > shared.size();
        // A short buffer gives MIRE_E_SYSTEM and size 0 here. The needed size is not reported, so
        // a caller cannot ask for it first as with MireGetInstallPath.
        EXPECT_STATUS(MireReadProductInstallPath(45, 2, buffer, &size),
                      fits ? MIRE_OK : MIRE_E_SYSTEM);
        EXPECT_EQ(std::string(buffer), fits ? shared : "");
        EXPECT_EQ(size, fits ? capacity : 0u);
        // The index is the first byte beyond the stated capacity, and it lies well inside the real
        // buffer of 64 bytes.
        EXPECT_EQ(buffer[capacity], 'x') << "written past the capacity " << capacity;
    }
    char buffer[64] = "keep";
    // With no capacity there is no room even for a terminator, so the buffer must keep its text.
    uint32_t size = 0;
    EXPECT_STATUS(MireReadProductInstallPath(34, 2, buffer, &size), MIRE_E_SYSTEM);
    EXPECT_STREQ(buffer, "keep");
    size = 64;
    // Without a buffer the size is still cleared, so a stale capacity cannot be taken for a
    // length.
    EXPECT_STATUS(MireReadProductInstallPath(34, 2, nullptr, &size), MIRE_E_SYSTEM);
    EXPECT_EQ(size, 0u);
    // Without a size the capacity is unknown, so nothing may be written to the buffer.
    EXPECT_STATUS(MireReadProductInstallPath(34, 2, buffer, nullptr), MIRE_E_SYSTEM);
    EXPECT_STREQ(buffer, "keep");
}

// A character with no exact form in the code page fails rather than naming another
// directory through a best-fit substitute.
TEST_F(InstallLookup, CharactersWithoutExactForm) {
#ifdef _WIN32
    // The expected byte depends on the code page, which the test does not change on this platform,
    // so it is skipped under any other.
    if (GetACP() != 1252) GTEST_SKIP() << "needs the ANSI code page 1252, not " << GetACP();
#else
    // Here the target encoding follows the locale variable, so the test sets it and has to put the
    // old value back.
    const char* saved = getenv("LC_ALL");
    // The value is copied because changing the variable may invalidate the pointer that getenv
    // returned.
    const std::string savedValue = saved != nullptr ? saved : "";
    installtest::SetVariable("LC_ALL", "en_US.ISO-8859-1");
#endif
    const std::string fam = Path({"D:", "Fam"});
    installtest::StoreRegistry(
        {StringValue("Tessaline\\TABO", "InstallPath", Wide(fam + kSep) + u"caf\u00E9")});
    std::string text;
    EXPECT_STATUS(Read(33, &text), MIRE_OK);
    // U+00E9 has an exact form, the single byte E9, in both code page 1252 and ISO-8859-1, so one
    // expectation serves both platforms.
    EXPECT_EQ(text, fam + kSep + "caf\xE9");
    // U+0142 has a best-fit "l" in code page 1252 but no exact form.
    installtest::StoreRegistry(
        {StringValue("Tessaline\\TABO", "InstallPath", Wide(fam + kSep) + u"\u0142odz")});
    uint32_t size = 0;
    // One character without an exact form fails the whole read: no part of the path before it is
    // returned, and the size becomes 0.
    EXPECT_STATUS(Read(33, &text, &size), MIRE_E_SYSTEM);
    EXPECT_EQ(text, "");
    EXPECT_EQ(size, 0u);
#ifndef _WIN32
    // A variable that was not set before is removed again and not left as empty. The old pointer
    // is only compared with null here, while the text comes from the copy.
    installtest::SetVariable("LC_ALL", saved != nullptr ? savedValue.c_str() : nullptr);
#endif
}

// Both helpers edit the text in place and set the size to the new length plus the terminator. If
// they change nothing, they leave the size alone.
TEST(PathSeparators, TrimAndCut) {
    const std::string s(1, kSep);
    struct Case {
        std::string text;
        std::string trimmed;
        uint32_t trimmedSize;  // 99: unchanged
        std::string cut;
        uint32_t cutSize;
    };
    // With "/" as separator, "a/b/" becomes "a/b" with size 4 under both helpers, since the cut
    // removes everything from the last separator on and nothing follows it there. "a/b" is cut to
    // "a", size 2. A lone separator is trimmed to the empty text, size 1, but the cut leaves it as
    // it is.
    const Case cases[] = {
        {"a" + s + "b" + s, "a" + s + "b", 4, "a" + s + "b", 4},
        {"a" + s + s, "a" + s, 3, "a" + s, 3},
        {"a" + s + "b", "a" + s + "b", 99, "a", 2},
#ifdef _WIN32
        {s + "b", s + "b", 99, s + "b", 99},
#else
        {s + "b", s + "b", 99, s, 2},  // the root stays
#endif
        {s, "", 1, s, 99},
        {"", "", 99, "", 99},
        {"ab", "ab", 99, "ab", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The rows have at most four characters, so the copies below fit with room to spare.
        char text[16];
        strcpy(text, c.text.c_str());
        // No row expects a new size of 99, so finding it afterwards proves that the helper did not
        // write it.
        uint32_t size = 99;
        MireTrimTrailingSeparator(text, &size);
        EXPECT_EQ(std::string(text), c.trimmed);
        EXPECT_EQ(size, c.trimmedSize);
        // The trim has edited the text in place, so the original is copied again and the cut
        // starts from the untrimmed form.
        strcpy(text, c.text.c_str());
        size = 99;
        MireCutLastPathComponent(text, &size);
        EXPECT_EQ(std::string(text), c.cut);
        EXPECT_EQ(size, c.cutSize);
        // The size is optional. These calls work on text that is already cut, including an empty
        // one, and only have to return.
        MireTrimTrailingSeparator(text, nullptr);
        MireCutLastPathComponent(text, nullptr);
    }
    // A null text is accepted too and nothing happens.
    MireTrimTrailingSeparator(nullptr, nullptr);
    MireCutLastPathComponent(nullptr, nullptr);
}

}  // namespace
