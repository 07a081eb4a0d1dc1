// The examples that the README and the pages of docs/ show, and the README's links. Each
// example is a program of its own, built against the shared libraries as a user builds it; it
// must run and print exactly its .out file, and every page must show each example's source and
// output exactly as the files hold them, so that neither the programs nor the pages can drift.
//
// A page marks what it shows with a comment line before a fenced block:
//     <!-- example: examples/runtime.c -->     the source, the path relative to the page
//     <!-- output: examples/runtime.out -->    what the program prints
#include <stdio.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct Example {
    const char* name;  // docs/examples/<name>.c, built as docs_example_<name>
    const char* page;  // the page that shows it, relative to the top of the tree
};

constexpr Example kExamples[] = {
    {"readme", "README.md"},        {"configlibrary", "docs/configlibrary.md"},
    {"runtime", "docs/runtime.md"}, {"ipc", "docs/ipc.md"},
    {"config", "docs/config.md"},   {"text", "docs/text.md"},
    {"format", "docs/format.md"},   {"net", "docs/net.md"},
    {"digest", "docs/digest.md"},
};

// A file of the source tree, whole, or nothing when it cannot be read.
std::optional<std::string> ReadSource(const std::string& path) {
    FILE* file = fopen((std::string(MIRE_SOURCE_DIR) + "/" + path).c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    fclose(file);
    return text;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

struct Shown {
    std::string kind;  // "example" or "output"
    std::string path;  // relative to the top of the tree
    std::optional<std::string> block;
};

// Every marked block of a page: the marker's path and the text of the fenced block after it
// (nothing when no block follows the marker at once).
std::vector<Shown> MarkedBlocks(const std::string& page, const std::string& text) {
    std::vector<Shown> shown;
    const std::string open = "<!-- ";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t lineEnd = text.find('\n', at);
        const std::string line = text.substr(at, lineEnd - at);
        const size_t colon = line.find(": ");
        const size_t close = line.rfind(" -->");
        if (colon == std::string::npos || close == std::string::npos || close < colon) continue;
        Shown s{line.substr(open.size(), colon - open.size()),
                DirectoryOf(page) + line.substr(colon + 2, close - colon - 2), std::nullopt};
        if (s.kind != "example" && s.kind != "output") continue;
        const size_t fence = lineEnd + 1;
        if (lineEnd != std::string::npos && text.compare(fence, 3, "```") == 0) {
            const size_t first = text.find('\n', fence);
            const size_t end = first == std::string::npos ? first : text.find("\n```", first);
            if (end != std::string::npos) s.block = text.substr(first + 1, end - first);
        }
        shown.push_back(s);
    }
    return shown;
}

TEST(DocsExamples, EachPrintsItsOutput) {
    // The stand-in answers with its default identity on every machine.
    const std::string profile =
        testsupport::WriteTempFile("default.profile", "# the default identity\n");
    // The examples that write a file write it in the current directory.
    const std::string previous = testsupport::ChangeDirectory(testsupport::TempDirectory());
    for (const Example& e : kExamples) {
#if defined(_WIN32)
        const std::string program =
            testsupport::ProgramDirectory() + "docs_example_" + e.name + ".exe";
#else
        const std::string program = testsupport::ProgramDirectory() + "docs_example_" + e.name;
#endif
        std::string output;
        EXPECT_EQ(testsupport::RunProgram(program, {}, &output, {{"QWVBAS_PROFILE", profile}}), 0)
            << e.name << ": " << output;
        const auto expected = ReadSource(std::string("docs/examples/") + e.name + ".out");
        ASSERT_TRUE(expected.has_value()) << e.name;
        EXPECT_EQ(output, *expected) << e.name;
    }
    testsupport::ChangeDirectory(previous);
}

TEST(DocsExamples, PagesShowTheFilesAsTheyAre) {
    std::set<std::string> pages;
    for (const Example& e : kExamples)
        pages.insert(e.page);
    std::set<std::string> shownPaths;
    for (const std::string& page : pages) {
        const auto text = ReadSource(page);
        ASSERT_TRUE(text.has_value()) << page;
        for (const Shown& s : MarkedBlocks(page, *text)) {
            const auto file = ReadSource(s.path);
            ASSERT_TRUE(file.has_value()) << page << " shows " << s.path << ", which is not there";
            ASSERT_TRUE(s.block.has_value()) << page << ": no fenced block after " << s.path;
            EXPECT_EQ(*s.block, *file) << page << " shows " << s.path << " otherwise";
            shownPaths.insert(s.path);
        }
    }
    for (const Example& e : kExamples) {
        const std::string base = std::string("docs/examples/") + e.name;
        EXPECT_EQ(shownPaths.count(base + ".c"), 1u) << e.page << " does not show " << base << ".c";
        EXPECT_EQ(shownPaths.count(base + ".out"), 1u)
            << e.page << " does not show " << base << ".out";
    }
}

// The README is no part of the generated site, whose browser check follows the pages' links:
// its own links into the tree are checked here.
TEST(DocsExamples, TheReadmeLinksToFilesThatExist) {
    const auto text = ReadSource("README.md");
    ASSERT_TRUE(text.has_value());
    int links = 0;
    for (size_t at = text->find("]("); at != std::string::npos; at = text->find("](", at + 1)) {
        const size_t end = text->find(')', at);
        ASSERT_NE(end, std::string::npos);
        const std::string target = text->substr(at + 2, end - at - 2);
        if (target.find("://") != std::string::npos || target.rfind('#', 0) == 0) continue;
        EXPECT_TRUE(ReadSource(target.substr(0, target.find('#'))).has_value())
            << "README.md links to " << target << ", which is not there";
        ++links;
    }
    EXPECT_GT(links, 0);
}

}  // namespace
