// Right: dynamic_cast to a reference checks as the pointer form does, but a reference cannot be
// null, so where the object is not a C it throws std::bad_cast instead.
#include <iostream>
#include <typeinfo>

#include "downcast/family.h"

int main() {
  B b;
  A& a = b;
  try {
    C& c = dynamic_cast<C&>(a);
    c.foo();
  } catch (const std::bad_cast&) {
    std::cout << "dynamic_cast<C&>(a): std::bad_cast" << std::endl;
  }
  return 0;
}
