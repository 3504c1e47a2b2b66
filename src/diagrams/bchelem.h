// What every element of a Booch diagram shares: persistence type numbers, the kind ids of the
// model objects, the tags of child labels, and the link between a shape and its model object in
// the category's local object store.
//
// The linked elements (class, category and relation shapes) keep a DVBchModelLink: ShpId and LclId
// are stored with the drawing, the model object reference is run-time only. Both ids come from the
// store's one counter (LclIdCtr), so every id is new within the category. The link operations reach
// the store through the shape's collection, the collection's document and the document's local
// object store; without any of them (or without the document's record) they do nothing.
//
// The model object lives while a shape shows it: it lists every showing shape as a shape address
// (document record id, ShpId) and deletes itself when its last address goes. A shape's Removed
// releases its address; destroying a shape does not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/refcnt.h"

class DVShape;
class DVDocument;
class DVDbDrawDoc;
class DVDrawDoc;
class DVLclObj;
class DVLclDBData;
class DVLclObjMngr;
class DVPrjData;

// Persistence type numbers of the Booch elements (class indexes, stored in drawing files).
enum : int {
    kClsBchNoteShp = 62,
    kClsBchCompartment = 63,
    kClsBchPropShp = 64,
    kClsBchDataFlowShp = 65,
    kClsBchMsgShp = 66,
    kClsBchSelfLinkShp = 67,
    kClsBchLinkShp = 68,
    kClsBchObjShp = 69,
    kClsBchCatShp = 70,
    kClsBchCatSpec = 71,
    kClsBchClsRelShp = 72,
    kClsBchClsRelSpec = 73,
    kClsBchClsShp = 74,
    kClsBchClsSpec = 76,
};

// Access of a local object.
enum : uint8_t { kBchAccessLocal = 0, kBchAccessExported = 1, kBchAccessImported = 2 };

// The run-time context of a shape's model link: what the link operations need, all present or the
// lookup fails.
struct DVBchLinkEnv {
    DVDocument* doc = nullptr;
    RefCntObj lclDBHandle;          // keeps the store alive while the operation runs
    DVLclDBData* lclDB = nullptr;
    DVLclObjMngr* mngr = nullptr;
    int32_t docId = 0;              // ObjId of the document's record
    DVPrjData* prjData = nullptr;   // may be null; only some operations need it
};

// Collection, document, local object store with its manager and the document's record of shape;
// false when any of them is missing.
bool DVBchGetLinkEnv(DVShape* shape, DVBchLinkEnv& env);
// The project data of shape's document, or null.
DVPrjData* DVBchGetPrjData(DVShape* shape, RefCntObj& holder);

// The model link of a linked element.
struct DVBchModelLink {
    int32_t ShpId = 0;
    int32_t LclId = 0;
    DVLclObj* Model = nullptr;   // never stored

    // Copies keep the ids and no reference.
    DVBchModelLink() = default;
    DVBchModelLink(const DVBchModelLink& o) : ShpId(o.ShpId), LclId(o.LclId) {}
    DVBchModelLink& operator=(const DVBchModelLink&) = delete;

    void Clear() { Model = nullptr; }
    // Looks the model object up by LclId; nothing while ShpId is 0.
    void Resolve(DVShape* shape);
    // Takes the shape's address off the model object held (which may delete itself), then forgets it.
    void Release(DVShape* shape);
    // With a store: releases what is held, makes a new model object with make, adds it to the
    // store (a new LclId), takes the counter's next value as ShpId and adds the shape's address to
    // it. Without a store, or when make answers null (no memory), nothing changes; nor when the
    // store has not the two ids left (told in a box).
    void Create(DVShape* shape, DVLclObj* (*make)(DVShape* shape));
};

class DVWRect;
class DVWindow;
class DVCommand;
class DVShapeCollection;

// Whether a new linked element may be drawn into collection: true without a store, or when the
// store has the two ids left that it takes (its model object's and its shape's); else the store's
// file is named in a box with what its counter holds, and nothing is pending.
bool DVBchStoreHasIdsToLink(DVShapeCollection* collection);

// ---- name labels ---------------------------------------------------------------------------------
// A node element's name label: a text shape that lives as a child with tag 30001, not selectable by
// itself, opaque text off, font size 9, placed in box with the given justification.
DVShape* DVBchAddNameLabel(DVShape* element, const DVWRect& box, uint32_t justify);
// Sets the label's text (lines split at line feeds).
void DVBchSetLabelText(DVShape* label, const char* text);
// The label's text, lines joined by line feeds, in a new[] string; null without one.
char* DVBchGetLabelText(DVShape* label);
// A name typed on the canvas into an element's name label, of every kind: by the rule of every name
// field (NameAsTyped), what it leaves out told once; the label then holds the name as stored,
// without what the rule left out nor the blank lines around it (the Return that ended the typing).
// Answers the name, empty when it shows no character: the label is then left as it is, and the
// element keeps its name.
std::string DVBchTakeTypedName(DVShape* label);
// The in-place edit of a label: a "Typing" command, or null. A name typed in it in which nothing
// draws (by the rule of names) is none, whatever key ends the typing: the label gets its former
// text back, and the element keeps its name (an object its label).
DVCommand* DVBchNewTypingCommand(DVShape* label, DVWindow* window, DVShapeCollection* collection);

// ---- names held otherwise than the rule of names makes them --------------------------------------
// An older program, or a hand, may have stored a name with characters that the rule of every name
// field leaves out (a direction override, say). Such a name is drawn and shown as the rule makes
// it, as the code and the file names have it; the stored bytes stay until the name is edited.

// A name held so: its kind ("class", "attribute", "object"...), its bytes as held.
struct DVBchHeldName {
    std::string kind;
    std::string held;
};
// The names that a diagram's file holds itself (the labels of its objects, links and messages),
// just read: each label takes its name as the rule makes it, the document unchanged; answers those
// that were held otherwise.
std::vector<DVBchHeldName> DVBchNameLabelsByRule(DVDrawDoc* diagram);
// Once the diagram is shown: when names are held otherwise than the rule makes them (the diagram's
// own and its category's in their records; its elements' in the category's store: classes with
// their attributes and operations, categories, relations; or in the diagram's file, fromFile), one
// note names them with what is held (QuotedName, QuotedHeld) and says how they are drawn.
void DVBchTellNamesHeldRaw(DVDbDrawDoc* diagram, const std::vector<DVBchHeldName>& fromFile);

// ---- elements that the store does not hold --------------------------------------------------
// A linked element (ShpId given) whose store holds no model object of its kind under its LclId:
// the store is older than the diagram (put back alone from a backup). The shape keeps its ids and
// is drawn as it was stored, and nothing is written for it: a store as new as the diagram put
// back finds its element again.
bool DVBchIsUnheld(DVShape* shape);
// The open diagram's shapes of elements that its category's store does not hold: one box lists
// them in the drawing's order and names the store's file, and so does a line on the console.
void DVBchTellUnheld(DVDbDrawDoc* diagram);
// At a double click on shape: when its store does not hold its element, a box says so and that it
// cannot be opened, naming the store's file, a line on the console too, and true is answered.
bool DVBchTellUnheldShape(DVShape* shape);

// The relation kind of a class relation shape (0 Association ... 5 Metaclass), from its model object;
// -1 when it has none.
int DVBchRelationKind(DVShape* relation);
