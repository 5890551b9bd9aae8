// Child processes for the benchmarks that time whole programs: spawned with their standard output
// on a pipe and their standard error discarded, read until they close it, then reaped.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace kavlo::bench {

using Command = std::vector<std::string>;

inline std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
    std::int64_t spawnNs = 0;
    std::string text;
    bool open = true;
    int status = -1;         // as waitpid gives it
    std::int64_t exitNs = 0; // when it was reaped
};

inline std::optional<Child> spawnChild(const Command& command)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    Child child;
    child.spawnNs = monotonicNs();
    const int error = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
        return std::nullopt;
    }
    child.out = fds[0];
    return child;
}

// Reads every child's output until all have closed it or the time is up, then reaps them; a
// child still running at the deadline is killed.
inline void collect(std::vector<Child*> children, int timeoutSeconds)
{
    const std::int64_t deadline = monotonicNs() + std::int64_t{timeoutSeconds} * 1000000000;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Child*> owners;
        for (Child* child : children) {
            if (child->open) {
                fds.push_back({child->out, POLLIN, 0});
                owners.push_back(child);
            }
        }
        if (fds.empty())
            break;
        const std::int64_t left = deadline - monotonicNs();
        if (left <= 0)
            break;
        if (poll(fds.data(), fds.size(), static_cast<int>(left / 1000000) + 1) < 0)
            break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            char buffer[512];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                owners[i]->text.append(buffer, static_cast<std::size_t>(n));
            } else {
                owners[i]->open = false;
            }
        }
    }
    for (Child* child : children) {
        if (child->open)
            kill(child->pid, SIGKILL);
        close(child->out);
        waitpid(child->pid, &child->status, 0);
        child->exitNs = monotonicNs();
    }
}

} // namespace kavlo::bench
