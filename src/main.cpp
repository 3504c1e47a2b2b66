// Brenik's entry point.
#include "bch/brenik.h"

int main(int argc, char** argv)
{
    return BrenikMain(argc, argv);
}
