// The program's string table: texts by id (error texts 20001 and up, package file lists 21001-21008,
// document type names and other texts of the program).
#pragma once

#include <cstdint>
#include <vector>

// The text of string id, or null when the table has no such string.
const char* ResGetString(int32_t id);
// The ids of the strings first..last that exist, in order.
std::vector<int32_t> ResStringIds(int32_t first, int32_t last);
// Adds or replaces a string (the program's own tables are built in; tests add fixtures).
void ResSetString(int32_t id, const char* text);
// Removes a string added with ResSetString or built in.
void ResRemoveString(int32_t id);
