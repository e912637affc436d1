// Running a piece of a test as a user without privileges: root may open any
// port whatever its mode and ignores a port's exclusive mode, so what an
// ordinary user sees has to be seen as one.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ts::testsupport {

// The user and group ids of "nobody".
inline constexpr unsigned kNobodyId = 65534;

// The text `work` returns, computed as an unprivileged user: in a child
// process that gives up root when the tests run as root, here otherwise.
// Nothing, and the reason in `whyNot`, when the child cannot give up root.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& work, std::string& whyNot);

}  // namespace ts::testsupport
