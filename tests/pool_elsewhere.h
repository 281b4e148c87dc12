// Test helper: the pool as another source file than the test's sees it.
#ifndef TESTS_POOL_ELSEWHERE_H
#define TESTS_POOL_ELSEWHERE_H

namespace pool_elsewhere {

// The pool's address, and the name willi's, in a source file of their own.
const char* pool();
const char* willi();

}  // namespace pool_elsewhere

#endif  // TESTS_POOL_ELSEWHERE_H
