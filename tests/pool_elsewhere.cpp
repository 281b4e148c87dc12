/*
 * Hands out the pointers from scores.h as this translation unit resolves them.
 */
#include "pool_elsewhere.h"

#include "scores/scores.h"

namespace pool_elsewhere {

const char* pool() { return scores::name_pool; }

const char* willi() { return scores::willi; }

}  // namespace pool_elsewhere
