// Wrong on purpose: a second "willi" literal, in a file of its own.
#ifndef PITFALLS_SECOND_WILLI_H
#define PITFALLS_SECOND_WILLI_H

// Returns the "willi" literal written in second_willi.cpp.
const char* second_willi();

#endif  // PITFALLS_SECOND_WILLI_H
