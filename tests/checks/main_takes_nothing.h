// Forced in before each of a program's own sources by main_takes_nothing.cmake. main is never
// overloaded, and so, once declared here without parameters, a main that takes any (argc and
// argv, or the environment as a third) conflicts with this declaration, and the compiler says so,
// showing the line below, which names the rule.
int main(/* main must take no parameters */);
