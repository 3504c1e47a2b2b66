// The project removes its reports through a save that takes their names in a container of the C++
// library's strings: a call of a primitive around the walk, as a save that takes one name is.
#include <string>
#include <vector>

bool RemoveWholeFiles(const std::vector<std::string>& paths);

bool DropReports(const std::vector<std::string>& paths) { return RemoveWholeFiles(paths); }
