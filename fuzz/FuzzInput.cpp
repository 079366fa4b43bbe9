/*
 * Prints a broken fuzz promise to stderr and aborts the run.
 */
#include "fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void fail(std::string_view what) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace fuzz
