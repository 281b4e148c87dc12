// Two checked downcasts from A: a C converts to B, a B does not convert to C.
#include <iostream>
#include <new>

#include "downcast/family.h"

int main() {
  // Neither object is ever deleted, on purpose: the end of the process reclaims both. A failed
  // allocation leaves `a` null, so its conversion is null too, and the walk goes on.
  A* a = new (std::nothrow) C;
  if (B* b = dynamic_cast<B*>(a)) {
    b->foo();
  }
  a = new (std::nothrow) B;
  if (C* c = dynamic_cast<C*>(a)) {
    c->foo();
  }
  if (std::cout.flush()) {
    return 0;
  }
  std::cerr << "write error" << std::endl;
  return 1;
}
