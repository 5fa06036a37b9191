// Child processes for tests of things that could hang or that must survive being killed: a
// body run in a child with a time limit, a program started and waited for with one, and what
// a folder holds (to show that a killed save left it as it was).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace testguard {

// Waits up to limit for the child; its wait status, or -1 when it had to be killed.
inline int waitWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

// Runs body in a child process: its result as exit code, or -1 when it did not end in time.
inline int exitCodeWithin(std::chrono::milliseconds limit, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    if (pid < 0) return -2;
    const int status = waitWithin(pid, limit);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a program with standard error into errFile; the child's pid.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& errFile = "/dev/null") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (FILE* f = std::freopen(errFile.c_str(), "w", stderr); !f) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// True when the process holds an open file in folder that has no name there: a save's
// unnamed temporary file, shown by the kernel as "folder/#inode (deleted)".
inline bool holdsUnnamedFileIn(pid_t pid, const std::string& folder) {
    std::error_code ec;
    const std::string prefix = std::filesystem::canonical(folder, ec).string() + "/";
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        if (!ec && target.rfind(prefix, 0) == 0 && target.size() > 10 &&
            target.compare(target.size() - 10, 10, " (deleted)") == 0)
            return true;
    }
    return false;
}

// Every entry of a folder with the content of its regular files (others read as their kind).
inline std::map<std::string, std::string> folderContents(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string& content = out[e.path().filename().string()];
        if (e.is_symlink()) {
            content = "<link>";
        } else if (!e.is_regular_file()) {
            content = "<not a file>";  // a pipe would block the read
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return out;
}

}  // namespace testguard
