// Brenik's entry point.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::puts("Brenik 1.0");
    return 0;
}
