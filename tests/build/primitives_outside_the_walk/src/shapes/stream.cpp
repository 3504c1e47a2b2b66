// The C++ library's file stream opens its file by name.
#include <fstream>
#include <string>

std::string FirstLine(const std::string& name)
{
    std::ifstream in(name);
    std::string line;
    std::getline(in, line);
    return line;
}
