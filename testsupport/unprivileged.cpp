/*
 * Runs work in this process when the effective user is not root. Under root it forks a child that
 * becomes nobody, runs work and writes "+" and the result, or "-" and a reason, to a pipe. The
 * parent reads that reply to the end, reaps the child and strips the first byte.
 */
#include "testsupport/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ts::testsupport {

std::optional<std::string> runUnprivileged(const std::function<std::string()>& work, std::string& whyNot) {
    if (::geteuid() != 0) return work();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        whyNot = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        whyNot = std::string("fork: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        // The first byte tells the parent whether the child became nobody.
        std::string reply;
        // Groups and the gid are dropped first, because after setuid the process may no longer
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyId) != 0 || ::setuid(kNobodyId) != 0) {
            reply = std::string("-cannot become nobody: ") + std::strerror(errno);
        } else {
            reply = "+" + work();
        }
        // Loops over partial writes. A failed write ends the reply early.
        for (size_t off = 0; off < reply.size();) {
            const ssize_t n = ::write(pipeFds[1], reply.data() + off, reply.size() - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        ::_exit(0);  // no destructors or leak report for the parent's objects
    }
    ::close(pipeFds[1]);
    std::string reply;
    char buf[512];
    // Reading stops at end of file, which comes once the child exits. The parent's own write end
    // was closed just before this, so the end can come.
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        reply.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // The child is reaped, retrying when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An empty reply means the child ended before writing anything.
    if (reply.empty() || reply[0] != '+') {
        whyNot = reply.empty() ? "the unprivileged child said nothing" : reply.substr(1);
        return std::nullopt;
    }
    return reply.substr(1);
}

}  // namespace ts::testsupport
