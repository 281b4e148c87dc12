// Wrong on purpose: a "willi" literal of its own, which only the linker can merge with another.
#include "pitfalls/second_willi.h"

const char* second_willi() { return "willi"; }
