/*
 * Gives tests their access to the process and system on Linux: its own path, scratch files,
 * environment, working directory, child programs and loaded modules. Scratch files share one
 * directory, made on first request and removed at normal exit. Both ways of starting a program go
 * through Spawn and record the child in a StartedProcess, which WaitProcess must reap. A run with
 * captured output reads the pipe to its end before waiting, since a child facing a full pipe would
 * block and never exit.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

#include "test_support.h"

extern char** environ;

namespace testsupport {

std::string SelfPath() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string ProgramDirectory() {
    std::string self = SelfPath();
    // Keeps the trailing slash, so names can be appended directly: "/opt/t/run" gives "/opt/t/".
    // Without a slash, npos + 1 wraps to 0 and the result is empty.
    return self.substr(0, self.rfind('/') + 1);
}

uint32_t ProcessId() {
    return static_cast<uint32_t>(getpid());
}

namespace {

std::string& TempRoot() {
    static std::string root;
    return root;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

void RemoveTempRoot() {
    // FTW_DEPTH hands over a directory after its contents, as it must be empty to be removed;
    // FTW_PHYS keeps the walk from following symbolic links out of the tree.
    if (!TempRoot().empty()) nftw(TempRoot().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

std::string TempDirectory() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mire-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            // mkdtemp has filled in the pattern in place. Creating the static string before
            // registering the handler means it is destroyed only after the handler has run.
            TempRoot() = pattern;
            atexit(RemoveTempRoot);
        }
    });
    return TempRoot() + "/";
}

std::string WriteTempFile(const std::string& name, const std::string& contents) {
    std::string path = TempDirectory() + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f != nullptr) {
        fwrite(contents.data(), 1, contents.size(), f);
        fclose(f);
    }
    return path;
}

void SetEnvironment(const char* name, const char* value) {
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

std::string ChangeDirectory(const std::string& dir) {
    char* previous = getcwd(nullptr, 0);
    std::string result = previous != nullptr && chdir(dir.c_str()) == 0 ? previous : "";
    free(previous);
    return result;
}

namespace {

// Starts a program with this process's environment plus `env`, its standard output and error
// sent to `outputFd` when that is not -1. Returns the process id, or -1.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const Environment& env, int outputFd) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        bool replaced = false;
        // The name is matched with its "=", so overriding A leaves AB alone.
        for (const auto& [name, value] : env)
            replaced |= entry.rfind(name + "=", 0) == 0;
        if (!replaced) envStrings.push_back(entry);
    }
    for (const auto& [name, value] : env)
        envStrings.push_back(name + "=" + value);
    // Pointers are taken only once the strings are complete, since a growing vector may move them.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd != -1) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    }
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* output, const Environment& env) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    StartedProcess process;
    const pid_t pid = Spawn(program, args, env, pipeFds[1]);
    // The parent's write end must be closed before reading, or the read would never see the end of
    // the stream.
    close(pipeFds[1]);
    if (pid != -1) {
        process.handle = static_cast<uintptr_t>(pid);
        process.running = true;
    }
    std::string collected;
    char buffer[4096];
    ssize_t got;
    while (process.running && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        collected.append(buffer, got);
    }
    close(pipeFds[0]);
    if (output != nullptr) *output = collected;
    return WaitProcess(process);
}

StartedProcess StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const Environment& env) {
    StartedProcess process;
    const pid_t pid = Spawn(program, args, env, -1);
    if (pid != -1) {
        process.handle = static_cast<uintptr_t>(pid);
        process.running = true;
    }
    return process;
}

int WaitProcess(StartedProcess& process) {
    if (!process.running) return -1;
    // Cleared before waiting, so a second call returns -1 instead of waiting for an id that may by
    // then belong to another child.
    process.running = false;
    int status = 0;
    if (waitpid(static_cast<pid_t>(process.handle), &status, 0) < 0) return -1;
    // An exit code of 3 returns 3; death by SIGKILL, signal 9, returns 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void KillProcess(StartedProcess& process) {
    if (!process.running) return;
    kill(static_cast<pid_t>(process.handle), SIGKILL);
    WaitProcess(process);
}

bool ModuleIsLoaded(const char* name) {
    void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    // RTLD_NOLOAD finds the module without loading it, but success still adds a reference, which
    // is released here.
    dlclose(handle);
    return true;
}

}  // namespace testsupport
