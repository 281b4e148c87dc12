// Wrong on purpose: static_cast<C*> of an object that is only a B, where C has a member of its
// own. The member is not there: reading it reads whatever lies past the B, which may be different
// on every run.
#include <iostream>

namespace {

struct A {
  virtual ~A() = default;
};

struct B : A {};

struct C : B {
  int count = 1;
};

}  // namespace

int main() {
  B b;
  A* a = &b;
  std::cout << "static_cast<C*>(a)->count: " << static_cast<C*>(a)->count << std::endl;
  return 0;
}
