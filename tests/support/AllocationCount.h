// The heap allocations made through operator new so far, in the whole process: a count that tells
// whether some work made objects anew (laid out a text again, say), where its time would not tell
// reliably; and the bytes they hold now, which tell what some object keeps. A test program that
// asks for it has its global operator new and delete replaced by ones that count (and allocate
// with malloc).
#pragma once

#include <cstdint>

namespace testsupport {

int64_t allocationCount();
/// The bytes held by what operator new allocated and operator delete has not freed yet.
int64_t allocatedBytes();

}  // namespace testsupport
