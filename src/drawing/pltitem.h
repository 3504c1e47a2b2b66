// DVPaletteItem: one button of a palette. A pixmap shape that carries the command it posts, its
// behaviour bits and, for a group button, the collection of items its sub-palette shows. The items
// of a sub-item collection are also tree children of their group item, so the tree depth of the
// top-level items tells how many sub-palettes can be open at once. A group button shows the tool
// last chosen from its group: choosing a sub-item with bit 8 hands its command and pixmap upwards.
#pragma once

#include <cstdint>

#include "persistence/zzorg.h"
#include "shapes/pixshp.h"
#include "shapes/shpcol.h"

class DVPaletteWindow;
class DVTpLvlPaletteWindow;

class DVPaletteItem : public DVPixShape {
public:
    ZZ_PERSISTENT(DVPaletteItem, 57)
    ZZ_VIRTUAL_TYPE(DVPaletteItem)
    static void ZZparts(ZZpartRecorder& r, const DVPaletteItem* o) { r.Part<DVPixShape>(o); }
    static void ZZfields(ZZfieldVisitor& v, DVPaletteItem& o)
    {
        ZZfieldOf(v, "Id", 88, ZZfmt::LU, o.Id);
        ZZfieldOf(v, "CmndId", 92, ZZfmt::LU, o.CmndId);
        ZZfieldOf(v, "Attr", 96, ZZfmt::LU, o.Attr);
    }
    explicit DVPaletteItem(ZZregTag t) : DVPixShape(t) { ZZrecordLayout(this); }

    // Attr bits.
    enum : uint32_t { kSelectable = 1, kOpensAfterDelay = 2, kPassesChooseInit = 4, kAdoptedByParent = 8 };

    DVShapeCollection* aZZfDVPltItemCol = nullptr;   // the sub-items, owned
    static constexpr auto ZZfirstPtr = &DVPaletteItem::aZZfDVPltItemCol;
    uint32_t Id = 0;
    uint32_t CmndId = 0;
    uint32_t Attr = 0;

    DVPaletteItem();
    DVPaletteItem(uint32_t pixmapId, uint32_t cmndId, uint32_t id, uint32_t attr, DVShapeCollection* subItems);
    // Copies the pixmap shape, Id, CmndId and Attr; the copy has no sub-items.
    DVPaletteItem(const DVPaletteItem& other);
    ~DVPaletteItem() override;

    DVShape* Clone() override;
    void DrawHandles(DVWindow* window, const DVWRect* clip) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    int IsSelectable() override { return (Attr & kSelectable) != 0; }

    // Links the sub-item collection (a second one is refused; the first stays).
    void AddSubItem(DVShapeCollection* items);
    DVShapeCollection* GetSubItems() const { return aZZfDVPltItemCol; }
    // Appends an item to the sub-items (made on first use) and makes it a tree child.
    void AddToGroup(DVPaletteItem* item);
    int OpensAfterDelay() const { return (Attr & kOpensAfterDelay) != 0; }
    int PassesChooseInit() const { return (Attr & kPassesChooseInit) != 0; }
    uint32_t GetPixmapId() const { return Pixmap.GetId(); }
    void OpenSubPalette(DVPaletteWindow* palette);
    void Adopt(DVTpLvlPaletteWindow* top);
};

inline ZZlink<DVPaletteItem, DVShapeCollection, &DVPaletteItem::aZZfDVPltItemCol> DVPltItemCol{"DVPltItemCol"};

// Registers the palette item with the persistence runtime and lets the pixmap functors reach the
// picture of every pixmap shape (once).
void RegisterPltClasses();
