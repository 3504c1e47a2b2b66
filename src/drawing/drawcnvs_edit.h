// The draw canvas's clipboard: shapes copied as the program's own format "DVCN" beside a picture,
// and pasted back from it.
//
// "DVCN" data (binary stream coding: integers 4 bytes, most significant first; a string is a
// 4-byte length, -1 for none, then its characters without terminator):
//   offset size meaning
//        0    1 format byte 2
//        1    1 stream mode 'B'
//        2    4 magic number 0x024F6499
//        6    4 compiler type 7
//       10    4 the document's change count
//       14    . Creator, CreatorSerialNo, DocTypeStr, DocTypeVersNum, DocNumber, Title, Author,
//               Notes: the document's header texts
//        .    . binary object image with one root of type "DVShapeCollection": the copied shapes
//               with their children, placed so that their invalid rectangle starts at (0, 0)
// The data's length is exactly what the two writes count on a DVCountingStream; nothing follows.
//
// Data on the clipboard may come from any process: its length bounds every read, and a paste is
// refused (20004) unless the header is sound, its document type is the pasting document's, the
// root is a shape collection and no shape in it is a linked model element (a pasted copy of one
// would share the original's shape id and model object).
#pragma once

#include <cstdint>
#include <functional>

class DVDocument;
class DVShapeCollection;
class DVStream;
class DVStreamHeader;
class DVWindow;

// The application format of copied shapes.
inline constexpr const char* kDrawClipFormat = "DVCN";

// Class numbers of linked model elements that are never pasted: category, class relation and
// class shapes (and what derives from them).
inline constexpr int kLinkedElementClasses[] = {70, 72, 74};

// The copy warning: on for the whole run until the user answers Don't Warn.
bool DVCopyWarningOn();
void DVSetCopyWarning(bool on);

// The header that copied data carries: the document's own, or, when it has none, one made as a
// save would make it (owned by the caller through *made). The document does not change.
DVStreamHeader* DVClipHeaderOf(DVDocument* doc, DVStreamHeader** made);

// Writes the header and the object image of shapes into stream; answers the pending code.
int32_t DVWriteClipData(DVStream& stream, DVStreamHeader* header, DVShapeCollection* shapes);

// Puts shapes as "DVCN" data on the open clipboard: counted first, then written into clipboard
// memory of exactly that size. Answers the pending code (set when the clipboard refuses).
int32_t DVPutClipData(DVDocument* doc, DVShapeCollection* shapes);

// Puts a picture of shapes drawn on white on the open clipboard (drawn in window, whose world
// origin is (0, 0) meanwhile). Answers the pending code.
int32_t DVPutClipPicture(DVWindow* window, DVShapeCollection* shapes);

// Reads "DVCN" data of size bytes for doc: the pasted collection, or null with a code pending.
DVShapeCollection* DVReadClipData(DVDocument* doc, char* data, int64_t size);

// Whether any shape of the collection, at any depth, is a linked model element.
bool DVHasLinkedElements(DVShapeCollection* shapes);

// Removes every shape of a collection that belongs to nobody and deletes it.
void DVDestroyCollection(DVShapeCollection* shapes);

// Answers of the copy warning.
enum : int { kCopyWarnOK = 1, kCopyWarnCancel = 2, kCopyWarnDontWarn = 3 };

// The copy of a drawing's selection from its deep copy (which this takes and destroys): marks
// the selected shapes with the edges and children that can go with them, asks the copy warning
// when something has to stay behind, removes the rest, moves what is left to (0, 0) and hands it
// to put (the caller's clipboard writes) between opening and closing the clipboard. Answers 1
// when the copy went ahead (also when nothing was left to copy after OK), 0 when it failed:
// Cancel, or a clipboard that could not be opened or refused the data (reported and cleared).
int DVCopySelection(DVShapeCollection* copy, DVWindow* window,
                    const std::function<int32_t(DVShapeCollection*)>& put);

// Selects in to the shapes selected in from, shape by shape in list order (a deep copy keeps the
// order but not the selection); answers 0, selecting nothing, when the two differ in size.
int DVCarrySelection(DVShapeCollection* from, DVShapeCollection* to);

// Centres pasted shapes in the visible world rectangle of window.
void DVCentrePasted(DVShapeCollection* pasted, DVWindow* window);
