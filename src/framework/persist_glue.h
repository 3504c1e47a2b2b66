// The persistence glue: the framework's persistent classes under the object persistence runtime,
// the class-kind tests over the runtime's class table, and the object images through which
// documents and the clipboard load and save object graphs.
#pragma once

#include <cstdint>
#include <string>

// Object images: the way documents and the clipboard load and save object graphs.
//   ascii: 1 the ASCII object format, 0 binary.
//   medium: 1 an open FILE* the runtime reads and writes itself; 2 a DVStream reached through the
//           stream callbacks (binary only).
//   ownership: the runtime's file-control word; 1 = the caller keeps the file or stream open.
// Both answer the pending error code; any runtime failure becomes 20004.
enum { kImageMediumFile = 1, kImageMediumStream = 2 };
int32_t ReadObjectImage(int ascii, int medium, int ownership, void* source, int count, void** roots,
                        const char** rootTypes);
int32_t WriteObjectImage(int ascii, int medium, int ownership, void* target, int count, void** roots,
                         const char** rootTypes);
// Why an object image that a document or a store read from the byte imageAt of its file on and
// refused cannot be read, as the refusal tells it after the file's path: a text that holds what
// no text may hold, with its byte ("its contents are damaged: the text at byte 5821 holds a NUL
// byte, ..."); else, when the read stopped at the file's end (atEnd), that it was cut short; else
// that its contents are damaged.
std::string RefusedImageReason(bool atEnd, int64_t imageAt);
void InstallStreamIO();
int StreamReadCallback(void* stream, void* buffer, int n);
int StreamWriteCallback(void* stream, const void* buffer, int n);

// Registers the framework's persistent classes with the runtime. Runs once however often it is
// called; each subsystem built on the framework registers its own classes, and the product's
// start-up registers every subsystem's.
void RegisterFrameworkClasses();
// The framework's start-up, which the application object runs as it is made: the framework's
// classes registered, and the runtime's start-up run (templates and layouts of every class
// registered so far; a class registered later gets them at its registration).
void FrameworkStartUp();

// Class-kind tests over the persistent class table.
int ClassIndexOf(int staticIndex, const void* object);
int IsKindOf(int baseIndex, int classIndex);
int ObjIsKindOf(int baseIndex, int staticIndex, const void* object);
