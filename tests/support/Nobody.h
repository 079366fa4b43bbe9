// The user and group id of "nobody" on Debian: a file a test gives them (as root) belongs to
// another user, and a test run by root can do some work as that user.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodyGroup = 65534;

/// Runs `work` in a child process as nobody, with no other group, and gives the text it returned;
/// nothing when the child could not become nobody (the caller is not root) or did not finish.
inline std::optional<std::string> runAsNobody(const std::function<std::string()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyGroup) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const std::string text = work();
        for (std::size_t written = 0; written < text.size();) {
            const ssize_t count = ::write(pipe[1], text.data() + written, text.size() - written);
            if (count <= 0) ::_exit(3);
            written += static_cast<std::size_t>(count);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, count);
    ::close(pipe[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

}  // namespace testsupport
