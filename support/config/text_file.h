// Line-by-line reading of a text file, as the configuration reader and the device name
// lookup share it. Not part of the public interface.
//
// The file's bytes go through the translation of a Windows text-mode stream on every
// platform: a carriage return directly before a line feed is dropped, any other carriage
// return is kept, and a Ctrl-Z (0x1A) ends the file. Lines are then taken as fgets takes
// them: each piece holds at most capacity - 1 characters and ends after its line feed or at
// the end of the file, so a longer line comes in several pieces. The file ends where it
// ended when it was opened: bytes appended while it is read are not read.
#ifndef MIRE_CONFIG_TEXT_FILE_H
#define MIRE_CONFIG_TEXT_FILE_H

#include <stdint.h>

namespace mire::config {

// The line buffer of both readers: at most 8450 characters per piece and the terminator.
constexpr uint32_t kLineBufferSize = 8451;
// Bytes read from the system at a time, kept in the same heap block as the line buffer.
constexpr uint32_t kReadChunkSize = 32768;
// The readers' one heap block: the line buffer, then the read chunk.
constexpr uint32_t kReaderBlockSize = kLineBufferSize + kReadChunkSize;

class TextFile {
  public:
    // `chunk` (at least 3 bytes) receives the raw bytes, and a zero byte after the last one
    // read; it belongs to the caller and must outlive the reader.
    TextFile(char* chunk, uint32_t chunkSize) : chunk_(chunk), chunkSize_(chunkSize) {}
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Opens the file for reading (see OpenTextFile in config_platform.h); false when it
    // cannot be opened or is no ordinary file.
    bool Open(const char* path);

    // Reads the next piece into `line` (capacity at least 2), terminated, and returns its
    // length; 0 at the end of the file. A read error ends the file: what was read before it
    // is still handed out.
    uint32_t ReadLine(char* line, uint32_t capacity);

    // The same pieces as ReadLine, handed out where they lie when they can be: *text points
    // into the read chunk when the whole piece is there, and into `line` (filled as ReadLine
    // fills it) when it is not. The piece's text ends after its line feed, or at a zero byte;
    // what follows a line feed is not part of it. Valid until the next call.
    uint32_t NextLine(char* line, uint32_t capacity, const char** text);

  private:
    // Reads and translates the next bytes into the chunk; false at the end of the file.
    bool Refill();

    void* file_ = nullptr;
    char* chunk_;
    uint32_t chunkSize_;
    uint64_t unread_ = 0;  // bytes of the file's size at opening not yet read
    uint32_t begin_ = 0;   // translated bytes not yet handed out: [begin_, end_)
    uint32_t end_ = 0;
    bool heldReturn_ = false;  // a carriage return ended the last read; its follower is unread
    bool atEnd_ = false;       // the system has no more bytes (end, error or Ctrl-Z)
};

}  // namespace mire::config

#endif
