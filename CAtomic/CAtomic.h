// The process-wide tree-identifier counter of the Markdown document model.
#ifndef CATOMIC_CATOMIC_H
#define CATOMIC_CATOMIC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Atomically adds one to the process-wide counter (acquire-release ordering) and returns the
/// new value. The counter starts at zero, so the first identifier handed out in a process is 1;
/// identifiers never repeat within a process.
uint64_t cmarkup_increment_and_get_unique_id(void);

#ifdef __cplusplus
}
#endif

#endif
