// Wrong on purpose: static_cast<C*> of an object that is only a B, which nothing checks.
#include <iostream>

#include "downcast/family.h"

int main() {
  B b;
  A* a = &b;
  std::cout << "static_cast<C*>(a)->foo(): " << std::flush;
  C* c = static_cast<C*>(a);
  c->foo();
  std::cout << "dynamic_cast<C*>(a): " << (dynamic_cast<C*>(a) == nullptr ? "null" : "a C")
            << std::endl;
  return 0;
}
