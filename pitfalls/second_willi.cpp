// Wrong on purpose: a "willi" literal of its own, which the linker may or may not merge with
// the one in willi_in_two_files.cpp.
#include "pitfalls/second_willi.h"

const char* second_willi() { return "willi"; }
