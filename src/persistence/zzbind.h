// Object files ("bind files"): saving a graph of persistent objects and reading it back.
//
// A graph is saved from its key entries, a short list of root objects each named by its class.
// Every object reachable from them through pointer members, embedded members and arrays is
// written; reading recreates every object, relocates every pointer to the new objects and returns
// the key entries in the order they were saved.
//
// Binary form, in order (every number 32-bit little-endian):
//   type table     per class, then the end record: 13 words {name length, start, size, numPtr,
//                  selfIndex, propIndex, stampIndex, arrayStart, ptrInd, firstMember, 0, 0,
//                  vptrSize} and the name with its zero byte; the end record is named "ZZendMark",
//                  words 1-7 are -1 and words 8, 9 the totals of pointers and member entries
//   pointer names  per pointer: chunk {0, -1, length} and the name with its zero byte
//   member table   per entry and the end entry {-1, -1, -1, "ZZendMark"}: chunk {0, -1, 16},
//                  {class, offset, count, 0}, chunk {0, -1, length} and the name
//   records        chunk {save-time address, type, byte count} and the bytes: a class's 32-bit
//                  object image, a text with its zero byte (-1), an array header (-4, 28 bytes
//                  {slots, last, element type, element size, increment, data address, target})
//                  followed by its slots (-5, 4 bytes each)
//   end            chunk {0, -1, -1}
// The key entries are the first records, in order; every object follows as a full record.
//
// ASCII form: the same tables and records as lines ("%s %d ..." per class, one pointer name per
// line, "%d %d %d %s" per member entry, "%u %d %d %d" per record header, then per element a
// pointer line and a data line; bases and embedded members follow as records of their own), ended
// by "0 -1 -1 0". Lines may be of any length. A text file that ends before that line was cut
// short (a full disk, a crash) and fails to read; a binary file without its end record reads up
// to its last complete record.
//
// Failures are reported only through ZZstatus and the runtime's messages: the caller clears
// ZZstatus before a call and treats any bit found afterwards as a failure.
#pragma once

#include <cstdint>

// Runtime settings; the caller sets them before every call.
extern int32_t ZZasciiFlag;      // 1 ASCII through a FILE, 0 binary through ZZioMode
extern int32_t ZZoutsideControl; // non-zero: the file is an open stream that the caller keeps
extern int32_t ZZnTbType;        // format of the type-table records; only 9 is written and read
extern int32_t ZZpTbType;        // 1: the pointer-name table is written and read; only 1 is supported

// Saves the graph reachable from keys[0..count-1], names[i] being the registered class name of
// keys[i]. A null key entry or an unknown name is refused (S 21, bit kZZbadData) and nothing is
// written. Unless ZZoutsideControl is 2 the file is finished with its end record. The result is
// not used; success is ZZstatus staying 0.
int ZZsave(void* file, int count, void** keys, const char** names);
// Reads a graph: keys[i] the i-th key entry (null when it cannot be given), names[i] its class's
// name in this program (null for a text or an unknown class). 0 on success; otherwise ZZstatus
// after bit 0x40 (the file cannot be opened) or 0x10 (its contents cannot be bound) was set, and
// nothing that the read created survives.
int ZZopen(void* file, int count, void** keys, const char** names);
// ZZopen for a caller that needs the whole graph it names: every key entry must be given, and
// where expected[i] is not null key entry i must be of exactly that registered class. Otherwise
// the read fails (bit 0x10) and nothing that it created survives. expected may be names itself.
int ZZopenChecked(void* file, int count, void** keys, const char** names, const char* const* expected);
// Takes apart a graph that a read gave, whatever state its links are in: every object, text and
// array reachable from root (root's class named by rootName) loses its pointer members first and
// is then destroyed, so that no destructor walks a link. Nothing for a null root.
void ZZfreeGraph(void* root, const char* rootName);
// The same for the graph of several roots read together: an object reachable from more than one of
// them is destroyed once. Null roots are skipped.
void ZZfreeGraphs(void** roots, const char** rootNames, int count);

// Reads a whole bind file in the form ZZasciiFlag names: 0 bound, 2 the file cannot be opened,
// 4 it cannot be bound. flag is unused.
int ZZreadBind(void* file, int count, void** keys, const char** names, int flag);
// What the last read (ZZopen, ZZopenChecked, ZZreadBind) found in a text of its file that no text
// may hold, where it refused the file for it: a NUL byte before the text's end, which would end
// the text in memory there (what follows it would be lost at the next save). what says it ("a NUL
// byte, which no text of this program may hold"), at is its byte, counted from the first byte
// that the read took; what is empty when the read found no such text.
struct ZZreadFaultText {
    const char* what;
    int64_t at;
};
ZZreadFaultText ZZreadFault();

// Writes the end record of a file that ZZsave registered and forgets it (D 26 when it is not).
void ZZcloseFile(void* file);
