// Wrong on purpose, and refused: dynamic_cast needs the object's dynamic type, which only a
// class with a virtual function carries, so from a root without one it does not compile.
struct A {};

struct B : A {};

struct C : B {};

int main() {
  B b;
  A* a = &b;
  return dynamic_cast<C*>(a) == nullptr ? 0 : 1;
}
