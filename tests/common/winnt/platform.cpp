/*
 * Carries out the test helpers on Windows through the ANSI Win32 calls. Child processes share one
 * path: the arguments are quoted into a command line, a private environment block is built, and
 * the resulting process handle is wrapped in a StartedProcess, which owns it until WaitProcess
 * closes it; KillProcess ends in the same wait. RunProgram adds a pipe and drains it before
 * waiting. Temporary files live under a root that is created once, kept in a function-local static
 * and removed by an exit handler.
 */
#include <windows.h>

#include <mutex>

#include "test_support.h"

// The narrow form of the environment block: the header names it without the A suffix.
#undef GetEnvironmentStrings
#define ANSI_ENVIRONMENT_STRINGS GetEnvironmentStrings

namespace testsupport {

std::string SelfPath() {
    char path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

std::string ProgramDirectory() {
    std::string self = SelfPath();
    // The position after the last separator is the length kept: for "C:\t\a.exe" that is 4 + 1 =
    // 5, giving "C:\t\". With no separator, npos + 1 wraps to 0 and the result is empty.
    return self.substr(0, self.find_last_of("\\/") + 1);
}

uint32_t ProcessId() {
    return GetCurrentProcessId();
}

namespace {

std::string& TempRoot() {
    static std::string root;
    return root;
}

void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            // Without this skip "." would make RemoveTree recurse into the same directory without
            // end. In a do-while, continue goes to the condition, so FindNextFileA still advances.
            if (name == "." || name == "..") continue;
            std::string path = dir + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &entry));
        // Closed before RemoveDirectoryA, because an open search handle keeps the directory in
        // use; the directory must also be empty by then, hence the depth-first order.
        FindClose(find);
    }
    RemoveDirectoryA(dir.c_str());
}

void RemoveTempRoot() {
    if (!TempRoot().empty()) RemoveTree(TempRoot());
}

}  // namespace

std::string TempDirectory() {
    static std::once_flag once;
    std::call_once(once, [] {
        char base[MAX_PATH + 1];
        DWORD n = GetTempPathA(sizeof base, base);
        std::string root = std::string(base, n) + "mire-test-" + std::to_string(ProcessId());
        if (CreateDirectoryA(root.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
            TempRoot() = root;
            // Registered after TempRoot() has constructed its string, so at exit the handler runs
            // before that string is destroyed.
            atexit(RemoveTempRoot);
        }
    });
    return TempRoot() + "\\";
}

std::string WriteTempFile(const std::string& name, const std::string& contents) {
    std::string path = TempDirectory() + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
        CloseHandle(file);
    }
    return path;
}

void SetEnvironment(const char* name, const char* value) {
    SetEnvironmentVariableA(name, value);
    _putenv((std::string(name) + "=" + (value ? value : "")).c_str());
}

std::string ChangeDirectory(const std::string& dir) {
    char previous[MAX_PATH * 2];
    DWORD n = GetCurrentDirectoryA(sizeof previous, previous);
    // A result of sizeof previous or more is the size needed, not a length, so previous holds no
    // usable path then, and the change is not attempted.
    if (n == 0 || n >= sizeof previous || !SetCurrentDirectoryA(dir.c_str())) return "";
    return std::string(previous, n);
}

namespace {

std::string Quote(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only when a quote follows: n of them before a quote become 2n +
        // 1, so a\"b is written "a\\\"b"; before any other character they stay as they are.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

}  // namespace

namespace {

// Starts a program with this process's environment plus `env` (the block is built from the
// current one, so nothing of this process changes), its standard output and error sent to
// `output` when that is given. Returns the process handle, or null.
HANDLE Spawn(const std::string& program, const std::vector<std::string>& args,
             const Environment& env, HANDLE output) {
    std::string commandLine = Quote(program);
    for (const auto& a : args)
        commandLine += " " + Quote(a);

    std::string block;
    char* strings = ANSI_ENVIRONMENT_STRINGS();
    for (const char* e = strings; *e != '\0'; e += strlen(e) + 1) {
        std::string entry(e);
        bool replaced = false;
        for (const auto& [name, value] : env) {
            // The "=" is part of the comparison, so an override of PATH leaves PATHEXT alone; case
            // is ignored because Windows variable names ignore it.
            replaced |= _strnicmp(entry.c_str(), (name + "=").c_str(), name.size() + 1) == 0;
        }
        if (!replaced) block += entry + '\0';
    }
    FreeEnvironmentStringsA(strings);
    for (const auto& [name, value] : env)
        block += name + "=" + value + '\0';
    block += '\0';

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, output != nullptr, 0,
                        block.data(), nullptr, &startup, &info)) {
        return nullptr;
    }
    CloseHandle(info.hThread);
    return info.hProcess;
}

StartedProcess Started(HANDLE handle) {
    StartedProcess process;
    if (handle != nullptr) {
        process.handle = reinterpret_cast<uintptr_t>(handle);
        process.running = true;
    }
    return process;
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* output, const Environment& env) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    StartedProcess process = Started(Spawn(program, args, env, writeEnd));
    // The parent's copy must go before the read loop: ReadFile reports the end only once every
    // write end is closed, and this one would keep it waiting for ever.
    CloseHandle(writeEnd);
    std::string collected;
    char buffer[4096];
    DWORD got;
    while (process.running && ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        collected.append(buffer, got);
    }
    CloseHandle(readEnd);
    if (output != nullptr) {
        // Line ends as on the other platform, so tests compare one text.
        output->clear();
        for (size_t i = 0; i < collected.size(); ++i) {
            if (!(collected[i] == '\r' && i + 1 < collected.size() && collected[i + 1] == '\n')) {
                *output += collected[i];
            }
        }
    }
    return WaitProcess(process);
}

StartedProcess StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const Environment& env) {
    return Started(Spawn(program, args, env, nullptr));
}

int WaitProcess(StartedProcess& process) {
    if (!process.running) return -1;
    // Cleared first, so a second wait returns -1 and does not close the handle twice.
    process.running = false;
    HANDLE handle = reinterpret_cast<HANDLE>(process.handle);
    WaitForSingleObject(handle, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(handle, &exitCode);
    CloseHandle(handle);
    return static_cast<int>(exitCode);
}

void KillProcess(StartedProcess& process) {
    if (!process.running) return;
    TerminateProcess(reinterpret_cast<HANDLE>(process.handle), 137);
    WaitProcess(process);
}

bool ModuleIsLoaded(const char* name) {
    return GetModuleHandleA(name) != nullptr;
}

}  // namespace testsupport
