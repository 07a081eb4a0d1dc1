// Text-mode reading over the raw bytes the backend hands out, so that both platforms see
// the same lines.
#include "text_file.h"

#include <string.h>

#include "config_platform.h"

namespace mire::config {

namespace {

constexpr char kEndOfFile = 0x1A;  // Ctrl-Z

}  // namespace

TextFile::~TextFile() {
    if (file_ != nullptr) platform::CloseTextFile(file_);
}

bool TextFile::Open(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    file_ = platform::OpenTextFile(path, &unread_);
    return file_ != nullptr;
}

bool TextFile::Refill() {
    begin_ = 0;
    end_ = 0;
    // A chunk can translate to nothing (a lone held carriage return), so read until there
    // is something to hand out or the file has ended.
    while (end_ == 0) {
        if (atEnd_ && !heldReturn_) return false;
        uint32_t raw = 0;
        if (heldReturn_) {
            chunk_[raw++] = '\r';
            heldReturn_ = false;
        }
        if (!atEnd_) {
            // The last byte of the chunk is kept for the terminator; nothing past the size
            // the file had when it was opened is read.
            uint32_t want = chunkSize_ - 1 - raw;
            if (want > unread_) want = static_cast<uint32_t>(unread_);
            const int32_t got = want != 0 ? platform::ReadTextFile(file_, chunk_ + raw, want) : 0;
            if (got <= 0) {
                atEnd_ = true;
            } else {
                unread_ -= static_cast<uint32_t>(got);
                const auto* stop = static_cast<const char*>(memchr(chunk_ + raw, kEndOfFile, got));
                if (stop != nullptr) {
                    atEnd_ = true;
                    raw = static_cast<uint32_t>(stop - chunk_);
                } else {
                    raw += static_cast<uint32_t>(got);
                }
            }
        }

        // Drop each carriage return that a line feed follows, compacting in place. A
        // carriage return in the last byte waits for the next read to learn its follower,
        // unless the file has ended.
        uint32_t out = 0;
        uint32_t in = 0;
        while (in < raw) {
            const auto* cr = static_cast<const char*>(memchr(chunk_ + in, '\r', raw - in));
            const uint32_t stop = cr == nullptr ? raw : static_cast<uint32_t>(cr - chunk_);
            if (out != in) memmove(chunk_ + out, chunk_ + in, stop - in);
            out += stop - in;
            in = stop;
            if (cr == nullptr) break;
            ++in;
            if (in == raw && !atEnd_) {
                heldReturn_ = true;
            } else if (in == raw || chunk_[in] != '\n') {
                chunk_[out++] = '\r';
            }
        }
        end_ = out;
        chunk_[end_] = '\0';
    }
    return true;
}

uint32_t TextFile::ReadLine(char* line, uint32_t capacity) {
    uint32_t length = 0;
    while (length < capacity - 1) {
        if (begin_ == end_ && !Refill()) break;
        uint32_t take = end_ - begin_;
        if (take > capacity - 1 - length) take = capacity - 1 - length;
        const auto* feed = static_cast<const char*>(memchr(chunk_ + begin_, '\n', take));
        if (feed != nullptr) take = static_cast<uint32_t>(feed - (chunk_ + begin_)) + 1;
        memcpy(line + length, chunk_ + begin_, take);
        length += take;
        begin_ += take;
        if (feed != nullptr) break;
    }
    line[length] = '\0';
    return length;
}

uint32_t TextFile::NextLine(char* line, uint32_t capacity, const char** text) {
    if (begin_ == end_ && !Refill()) {
        line[0] = '\0';
        *text = line;
        return 0;
    }
    const char* start = chunk_ + begin_;
    const uint32_t available = end_ - begin_;
    const uint32_t limit = capacity - 1;
    const auto* feed =
        static_cast<const char*>(memchr(start, '\n', available < limit ? available : limit));
    if (feed != nullptr) {
        const uint32_t length = static_cast<uint32_t>(feed - start) + 1;
        begin_ += length;
        *text = start;
        return length;
    }
    // The file's last piece, which the terminator after the chunk's bytes ends.
    if (available < limit && atEnd_ && !heldReturn_) {
        begin_ = end_;
        *text = start;
        return available;
    }
    *text = line;
    return ReadLine(line, capacity);
}

}  // namespace mire::config
