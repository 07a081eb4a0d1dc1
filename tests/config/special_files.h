// Things that are not ordinary files, named where a reader expects one: the readers must
// refuse each of them at once, never wait on one or read one without end.
#ifndef MIRE_TESTS_SPECIAL_FILES_H
#define MIRE_TESTS_SPECIAL_FILES_H

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace specialfiles {

struct SpecialFile {
    std::string what;
    std::string path;
};

// The special files this platform has: a FIFO without a writer, /dev/zero, a directory and
// a dangling link on linux; a pipe whose server never writes, the NUL device and a
// directory on Windows. They stay in place until the program ends.
const std::vector<SpecialFile>& SpecialFiles();

// How long a reader may take before it counts as hanging. Refusing a special file takes well
// under a millisecond; the bound only has to tell a wait without end from a loaded machine
// (several Wine programs at once on two cores).
inline constexpr std::chrono::seconds kHangBound{10};

// True when `operation` returns within `limit`. One that does not is left running on a
// thread of its own (the test has failed; the program's end takes it down), so it must own
// whatever it writes to.
bool AnswersWithin(std::chrono::milliseconds limit, std::function<void()> operation);

// A file under the temporary directory that a thread keeps appending `line` to, 64 KiB a
// millisecond, from construction until destruction or until it holds 16 MiB more. It starts
// with `initial` bytes of that line repeated.
class GrowingFile {
  public:
    GrowingFile(const std::string& name, const std::string& line, size_t initial);
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

}  // namespace specialfiles

#endif
