// The sweep list: every object reachable from a set of roots, each once, in the order the object
// files write them: objects shorter than 4 bytes first (in order of discovery), then the others
// breadth-first from the roots, except that an object moved aside for a short one goes to the
// end. Pointer members, embedded bases and members and the slots of arrays are followed as the
// class, pointer-target and member tables describe them. Objects are never written to while
// they are collected: the entry of each object is kept in a side index.
#pragma once

#include <cstdint>

#include "persistence/zzclass.h"

struct ZZsweepEntry {
    void* object;
    const char* typeName; // the class's name, "ZZarray" or "char *"; set when the collection ends
    int32_t cls;          // a class index, -4 an array header, -1 a text
};

// Objects the framework expects to save; 0: the object counter sizes the table instead.
extern int32_t ZZsweepHint;

// Collects from count roots whose classes are named in rootNames (a name not in the class table
// makes the root a text). Array headers stay in the list only with keepArrays. Answers the number
// of entries, or -1 when the table cannot be allocated (bit 0x01, SD 15). Errors found while
// collecting set bit 0x10 and report D 18.
int ZZcollect(ZZclassRec* classTable, const int32_t* ptrTargets, void* const* roots, const char* const* rootNames,
              int count, int keepArrays);

// Calls callback(object, class index, size, data) for every entry in order; size is the class's
// image size, 28 for an array header, 0 for a text.
void ZZsweepForEach(void (*callback)(void* object, int cls, int size, void* data), void* data);

int ZZsweepCount();
const ZZsweepEntry* ZZsweepEntryAt(int i);
// The entry whose object contains address p (its own start included), with p's byte offset
// inside that object's memory in *offset; -1 when p lies in no collected object. This is how a
// pointer into a base part or an embedded member is traced to the record that holds it:
// ZZnativeToImagePos of the entry's class turns the offset into the image's.
int ZZsweepLocate(const void* p, int32_t* offset);
// Releases the table; capacity and counts return to 0.
void ZZsweepFree();
