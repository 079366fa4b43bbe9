/*
 * Hands out process-wide identifiers from one atomic counter, starting at 1.
 */
#include "CAtomic/CAtomic.h"

#include <stdatomic.h>

static _Atomic uint64_t cmarkup_unique_id = 0;

uint64_t cmarkup_increment_and_get_unique_id(void) {
    return atomic_fetch_add_explicit(&cmarkup_unique_id, 1, memory_order_acq_rel) + 1;
}
