/*
 * Reports a broken invariant on standard error, flushed so the message survives the abort.
 */
#include "Markdown/Infrastructure/FatalError.h"

#include <cstdio>
#include <cstdlib>

namespace markdown {

void fatalError(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace markdown
