// Known to pass the bench's count: a main that does nothing, which callgrind must count as a
// few instructions, not the process's thousands (bench/callgrind.cmake).
int main() { return 0; }
