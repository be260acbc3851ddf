// A program run as a user runs it, for the tests that start a tool (or a
// client, a server, a shell): a child process whose standard input is a
// file or a pipe the test writes when it likes, whose standard output is a
// file or a pipe the test reads a row at a time, and whose standard error
// is a file or the test's own. Every test that starts a program starts it
// here.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

namespace ptztools::testing {

// Where a program's standard streams go, and what it finds around it.
struct ToolStreams {
    std::string input{};  // a file to read; empty: a pipe that write() fills
    std::string output{}; // a file, made anew; empty: a pipe that row() and rest() read
    std::string errors{}; // a file, made anew (the output's own path: the same file);
                          // empty: the test's own standard error
    // NAME=VALUE set, or NAME alone taken away, over the test's environment.
    std::vector<std::string> environment{};
    bool ownProcessGroup = false; // the test's terminal signals stay with the test
};

// A shell command line as a program to start, for the tests whose command
// names a variable, a redirection or a pipe the way a user types it.
inline std::vector<std::string> shellCommand(const std::string &line)
{
    return {"/bin/sh", "-c", line};
}

class ToolProcess {
public:
    // Starts argv[0] (a path, or a name found on PATH) with the streams given; throws, with the
    // system's reason, when it cannot.
    ToolProcess(const std::vector<std::string> &argv, const ToolStreams &streams)
    {
        start(argv, streams);
    }
    // Standard input on a pipe, standard output to `outputPath`, standard
    // error to `errorsPath`.
    ToolProcess(const std::vector<std::string> &argv, const std::string &outputPath,
                const std::string &errorsPath)
        : ToolProcess(argv, ToolStreams{.output = outputPath, .errors = errorsPath})
    {
    }
    ~ToolProcess()
    {
        closeInput();
        if (output_ >= 0)
            ::close(output_);
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const
    {
        if (pid_ > 0 && !status_)
            ::kill(pid_, number);
    }

    // Standard input, when it is a pipe: written whole; false when the
    // program stopped reading first (its SIGPIPE does not end the test).
    bool write(std::string_view text) const
    {
        sigset_t brokenPipe;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
        while (input_ >= 0 && !text.empty()) {
            const ssize_t n = ::write(input_, text.data(), text.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const timespec now{};
                ::sigtimedwait(&brokenPipe, nullptr, &now);
                break;
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return input_ >= 0 && text.empty();
    }
    void closeInput()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }

    // The next row of standard output, when it is a pipe, without its line
    // end; empty when none comes within `patience` or the output ends first.
    std::optional<std::string> row(std::chrono::milliseconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string text = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return text;
            }
            if (!readSome(deadline))
                return std::nullopt;
        }
    }
    // All that standard output, when it is a pipe, still brings until it
    // ends (or `patience` runs out).
    std::string rest(std::chrono::milliseconds patience = std::chrono::seconds(120))
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (readSome(deadline)) {
        }
        return std::exchange(pending_, {});
    }

    // The exit status (128 + N for a signal that killed it), once it has
    // ended; `meanwhile` runs while waiting. Empty when it does not end in
    // time (a patience of 0: whether it has ended now).
    std::optional<int> wait(const std::function<void()> &meanwhile = nullptr,
                            std::chrono::seconds patience = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (pid_ > 0 && !status_) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_)
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else if (meanwhile)
                meanwhile();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

private:
    void start(const std::vector<std::string> &argv, const ToolStreams &streams)
    {
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        if (streams.input.empty() && ::pipe2(input, O_CLOEXEC) != 0)
            throw failure("cannot make a pipe for the standard input of ", argv);
        if (streams.output.empty() && ::pipe2(output, O_CLOEXEC) != 0)
            throw failure("cannot make a pipe for the standard output of ", argv);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        constexpr int kMade = O_WRONLY | O_CREAT | O_TRUNC;
        if (streams.input.empty())
            posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams.input.c_str(),
                                             O_RDONLY, 0);
        if (streams.output.empty())
            posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.output.c_str(), kMade,
                                             0644);
        if (!streams.errors.empty() && streams.errors == streams.output)
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        else if (!streams.errors.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.errors.c_str(), kMade,
                                             0644);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (streams.ownProcessGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }

        const std::vector<std::string> environment = environmentWith(streams.environment);
        const int error = ::posix_spawnp(&pid_, argv.at(0).c_str(), &actions, &attributes,
                                         pointers(argv).data(), pointers(environment).data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        for (int end : {input[0], output[1]})
            if (end >= 0)
                ::close(end);
        input_ = input[1];
        output_ = output[0];
        if (error != 0) {
            pid_ = -1;
            errno = error;
            throw failure("cannot start ", argv);
        }
    }

    // Reads what standard output has until `deadline`; false once it has
    // ended or the time is up.
    bool readSome(std::chrono::steady_clock::time_point deadline)
    {
        while (output_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd ready{output_, POLLIN, 0};
            const int polled =
                ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 200)));
            if (polled <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(output_);
                output_ = -1;
                return false;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    static std::vector<std::string> environmentWith(const std::vector<std::string> &changes)
    {
        std::vector<std::string> environment;
        for (char **entry = environ; *entry != nullptr; ++entry)
            environment.emplace_back(*entry);
        for (const std::string &change : changes) {
            const std::string name = change.substr(0, change.find('='));
            std::erase_if(environment,
                          [&](const std::string &e) { return e.rfind(name + "=", 0) == 0; });
            if (change.find('=') != std::string::npos)
                environment.push_back(change);
        }
        return environment;
    }
    static std::vector<char *> pointers(const std::vector<std::string> &texts)
    {
        std::vector<char *> list;
        for (const std::string &text : texts)
            list.push_back(const_cast<char *>(text.c_str())); // posix_spawn writes none of it
        list.push_back(nullptr);
        return list;
    }
    static std::runtime_error failure(const std::string &what, const std::vector<std::string> &argv)
    {
        return std::runtime_error(what + (argv.empty() ? std::string("a program") : argv[0]) +
                                  ": " + std::strerror(errno));
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_; // standard output read, not yet handed out
    std::optional<int> status_;
};

// What a program did, run to its end.
struct ToolOutcome {
    std::optional<int> status; // empty: it did not end in time and was killed
    std::string output;        // its standard output, when that went to a pipe
};

// Runs a program to its end with the streams given (standard input, when
// a pipe, gets `input` and its end), and hands back its status and, when
// it went to a pipe, its standard output.
inline ToolOutcome runTool(const std::vector<std::string> &argv, const ToolStreams &streams,
                           const std::string &input = "",
                           std::chrono::seconds patience = std::chrono::seconds(120))
{
    ToolProcess process(argv, streams);
    // A large input goes in from a thread of its own, so that a program
    // that writes much before it reads all cannot hold both up.
    std::thread feeder([&] {
        process.write(input);
        process.closeInput();
    });
    ToolOutcome outcome;
    if (streams.output.empty())
        outcome.output = process.rest(patience);
    feeder.join();
    outcome.status = process.wait(nullptr, patience);
    return outcome;
}

} // namespace ptztools::testing
