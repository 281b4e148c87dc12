/*
 * Defines B's one printing method, which a C inherits unchanged.
 */
#include "downcast/family.h"

#include <iostream>

void B::foo() const { std::cout << "B::foo()\n"; }
