// Three structs whose objects hold nothing but their dynamic type, which is what a checked
// downcast tests.
#ifndef DOWNCAST_FAMILY_H
#define DOWNCAST_FAMILY_H

struct A {
  virtual ~A() = default;
};

struct B : A {
  // Writes "B::foo()\n" to cout without flushing it.
  void foo() const;
};

struct C : B {};

#endif  // DOWNCAST_FAMILY_H
