// The shared line reader with tiny read chunks and line buffers, so that carriage returns,
// Ctrl-Z and line feeds meet every boundary, against a model of text-mode fgets built on
// whole strings.
#include <stdio.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "text_file.h"

namespace {

// What a Windows text-mode stream read with fgets(line, capacity) hands out.
std::vector<std::string> ModelPieces(const std::string& raw, size_t capacity) {
    std::string text;
    for (size_t i = 0; i < raw.size() && raw[i] != '\x1A'; ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += raw[i];
    }
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size()) {
        size_t length = 0;
        while (at + length < text.size() && length < capacity - 1) {
            if (text[at + length++] == '\n') break;
        }
        pieces.push_back(text.substr(at, length));
        at += length;
    }
    return pieces;
}

// The pieces through ReadLine, or through NextLine when `inPlace`.
std::vector<std::string> ReaderPieces(const std::string& path, uint32_t chunkSize,
                                      uint32_t capacity, bool inPlace = false) {
    std::vector<char> chunk(chunkSize);
    std::vector<char> line(capacity);
    mire::config::TextFile file(chunk.data(), chunkSize);
    std::vector<std::string> pieces;
    if (!file.Open(path.c_str())) return {"<not opened>"};
    for (;;) {
        const char* text = line.data();
        const uint32_t length = inPlace ? file.NextLine(line.data(), capacity, &text)
                                        : file.ReadLine(line.data(), capacity);
        if (length == 0) break;
        // A piece ends after its line feed or with a terminator; its length is what was
        // read, zero bytes included.
        if (text[length - 1] != '\n') {
            EXPECT_EQ(text[length], '\0');
        }
        pieces.emplace_back(text, length);
    }
    return pieces;
}

TEST(TextFile, MatchesTextModeLines) {
    const std::vector<std::string> inputs = {
        "",
        "\n",
        "a\r\nb\r\n",
        "\r\r\n\r\n\r",
        "\r",
        "\r\r",
        "x\r\ny\rz\n\r\n",
        "ab\x1A\r\ncd",
        "\r\x1A\n",
        std::string("a\0b\r\n\0\n", 8),
        "one line without a line feed",
        "long\r\nlines\r\nthat\r\ncross\r\nmany\r\nchunks and pieces of the line\r\n\r\n",
        std::string(40, '\r') + std::string(40, '\n') + "\r\n\r\r\n\n",
    };
    int n = 0;
    for (const std::string& input : inputs) {
        const std::string path = testsupport::WriteTempFile("text" + std::to_string(n++), input);
        for (uint32_t chunkSize : {3u, 4u, 5u, 6u, 8u, 64u}) {
            for (uint32_t capacity : {2u, 3u, 5u, 8451u}) {
                SCOPED_TRACE("input " + std::to_string(n - 1) + ", chunk " +
                             std::to_string(chunkSize) + ", capacity " + std::to_string(capacity));
                const std::vector<std::string> expected = ModelPieces(input, capacity);
                EXPECT_EQ(ReaderPieces(path, chunkSize, capacity), expected);
                EXPECT_EQ(ReaderPieces(path, chunkSize, capacity, true), expected);
            }
        }
    }
}

TEST(TextFile, RealChunkSize) {
    // A CR LF pair, and a lone CR, at the end of the first read (which leaves one byte of
    // the chunk for the terminator) and around it.
    const uint32_t chunk = mire::config::kReadChunkSize;
    int n = 0;
    for (uint32_t crAt : {chunk - 3, chunk - 2, chunk - 1}) {
        for (const char* tail : {"\r\nport=1\r\n", "\rport=1\r\n"}) {
            const std::string input = std::string(crAt, 'q') + tail;
            const std::string path =
                testsupport::WriteTempFile("chunk" + std::to_string(n++), input);
            const auto expected = ModelPieces(input, mire::config::kLineBufferSize);
            EXPECT_EQ(ReaderPieces(path, chunk, mire::config::kLineBufferSize), expected);
            EXPECT_EQ(ReaderPieces(path, chunk, mire::config::kLineBufferSize, true), expected);
        }
    }
    EXPECT_EQ(ReaderPieces(testsupport::TempDirectory() + "absent", 16, 16),
              std::vector<std::string>{"<not opened>"});
}

// The file ends where it ended when it was opened: what is appended while it is read is not
// read, so a file that never stops growing still ends. (On Windows the open shares the file
// for reading only, so the append itself is refused.)
TEST(TextFile, EndsAtItsSizeWhenOpened) {
    const std::string path = testsupport::WriteTempFile("growing", "a=1\nb=2\n");
    std::vector<char> chunk(4);
    std::vector<char> line(64);
    mire::config::TextFile file(chunk.data(), static_cast<uint32_t>(chunk.size()));
    ASSERT_TRUE(file.Open(path.c_str()));
    std::vector<std::string> pieces;
    pieces.emplace_back(line.data(), file.ReadLine(line.data(), 64));
    if (FILE* append = fopen(path.c_str(), "ab")) {
        fputs("c=3\n", append);
        fclose(append);
    }
    for (uint32_t length; (length = file.ReadLine(line.data(), 64)) != 0;)
        pieces.emplace_back(line.data(), length);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a=1\n", "b=2\n"}));
}

}  // namespace
