#include "special_files.h"

#include <stdio.h>

#include <future>
#include <memory>

#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace specialfiles {

const std::vector<SpecialFile>& SpecialFiles() {
    static const std::vector<SpecialFile> files = [] {
        const std::string dir = testsupport::TempDirectory();
        const std::string tag = std::to_string(testsupport::ProcessId());
        std::vector<SpecialFile> list;
#ifdef _WIN32
        // The server end stays open and never writes: a reader that opens the client end and
        // reads would wait for ever.
        const std::string pipe = "\\\\.\\pipe\\mire-special-" + tag;
        HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                                         PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (server != INVALID_HANDLE_VALUE) list.push_back({"a pipe that is never written", pipe});
        list.push_back({"the NUL device", "NUL"});
        list.push_back({"a directory", dir.substr(0, dir.size() - 1)});
#else
        const std::string fifo = dir + "fifo-" + tag;
        if (mkfifo(fifo.c_str(), 0600) == 0) list.push_back({"a FIFO without a writer", fifo});
        list.push_back({"/dev/zero", "/dev/zero"});
        list.push_back({"a directory", dir});
        const std::string link = dir + "dangling-" + tag;
        if (symlink((dir + "no-such-file").c_str(), link.c_str()) == 0)
            list.push_back({"a dangling link", link});
#endif
        return list;
    }();
    return files;
}

bool AnswersWithin(std::chrono::milliseconds limit, std::function<void()> operation) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> answered = done->get_future();
    std::thread worker([operation = std::move(operation), done] {
        operation();
        done->set_value();
    });
    // An operation that answered is joined: the MinGW threads library can hang a detached
    // thread as it ends, which would leave the next operation waiting behind it.
    if (answered.wait_for(limit) == std::future_status::ready) {
        worker.join();
        return true;
    }
    worker.detach();
    return false;
}

GrowingFile::GrowingFile(const std::string& name, const std::string& line, size_t initial) {
    std::string start;
    while (start.size() < initial)
        start += line;
    path_ = testsupport::WriteTempFile(name, start);
    writer_ = std::thread([this, line] {
        FILE* file = fopen(path_.c_str(), "ab");
        if (file == nullptr) return;
        std::string block;
        while (block.size() < 65536)
            block += line;
        for (size_t size = 0; size < (16u << 20) && !stop_.load(std::memory_order_relaxed);
             size += block.size()) {
            fwrite(block.data(), 1, block.size(), file);
            fflush(file);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        fclose(file);
    });
}

GrowingFile::~GrowingFile() {
    stop_.store(true);
    writer_.join();
}

}  // namespace specialfiles
