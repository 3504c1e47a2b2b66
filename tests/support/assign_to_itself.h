// Assigns an object to itself through a second name, as code that does not know the two are one
// does (a compiler warns of the plain "x = x").
#pragma once

template <class T>
void AssignToItself(T& x)
{
    T& same = x;
    x = same;
}
