#include "page.hpp"
#include <cstdio>
int main() { std::printf("%zu\n", tavolin::page().size()); return 0; }
