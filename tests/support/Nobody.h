// The user and group id of "nobody" on Debian: a file a test gives them (as root) belongs to
// another user.
#pragma once

#include <sys/types.h>

namespace testsupport {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodyGroup = 65534;

}  // namespace testsupport
