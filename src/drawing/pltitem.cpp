/*
 * Defines the palette item: a picture shape carrying a command, an id and attribute bits, which
 * may own a group of sub-items shown in a sub-palette. Sub-items are children of the item in the
 * shape tree and are also held in a collection tied to it through DVPltItemCol. OpenSubPalette
 * takes a pooled window from the top palette and sets it up with that collection at the item's
 * top-right corner. Adopt hands a chosen sub-item's command and picture up to the group items
 * above it.
 */
#include "drawing/pltitem.h"

#include "drawing/plt.h"
#include "foundation/error.h"
#include "framework/tplvlwin.h"
#include "shapes/shpfnctr.h"

#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 1

void RegisterPltClasses()
{
    // Shape classes are registered before the palette item, once per run.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeClasses();
    ZZregister<DVPaletteItem>();
}

DVPaletteItem::DVPaletteItem()
{
    RegisterPltClasses();
    ZZconstructed(this);
}

DVPaletteItem::DVPaletteItem(uint32_t pixmapId, uint32_t cmndId, uint32_t id, uint32_t attr,
                             DVShapeCollection* subItems)
    : DVPixShape(pixmapId), Id(id), CmndId(cmndId), Attr(attr)
{
    RegisterPltClasses();
    ZZconstructed(this);
    if (subItems != nullptr)
        AddSubItem(subItems);
}

DVPaletteItem::DVPaletteItem(const DVPaletteItem& other)
    : DVPixShape(other), Id(other.Id), CmndId(other.CmndId), Attr(other.Attr)
{
    ZZconstructed(this);
    // The shape copy took the sub-items along as children; a copy has no group of its own.
    while (DVShape* c = GetLastChild()) {
        c->RemoveFromParent();
        DVDestroyShapeFunctor destroy;
        c->ApplyTreePost(destroy);
    }
}

DVPaletteItem::~DVPaletteItem()
{
    RemoveFromParent();
    // Only the collection is deleted here: DetachAll empties it rather than destroying its shapes.
    if (DVShapeCollection* sub = DVPltItemCol.Remove(this)) {
        sub->DetachAll();
        delete sub;
    }
    ZZdestructed(this);
}

DVShape* DVPaletteItem::Clone() { return new DVPaletteItem(*this); }

void DVPaletteItem::AddSubItem(DVShapeCollection* items) { DVPltItemCol.Set(this, items); }

void DVPaletteItem::AddToGroup(DVPaletteItem* item)
{
    if (item == nullptr)
        return;
    // The group's collection is made with its first sub-item.
    if (GetSubItems() == nullptr)
        AddSubItem(new DVShapeCollection);
    GetSubItems()->Add(item);
    // The item goes both into the collection the sub-palette shows and into the shape tree as a
    // child.
    AddChild(item);
}

// The selection is drawn in exclusive-or mode by the palette: the item's box inverted.
void DVPaletteItem::DrawHandles(DVWindow* window, const DVWRect*)
{
    if (window == nullptr)
        return;
    CPEN pen{1, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    CBRUSH brush{PAT_SOLID, COLOR_BLACK};
    window->SetPen(pen);
    window->SetBrush(&brush);
    DVWRect r;
    GetBounds(r);
    window->DrawRect(r);
}

void DVPaletteItem::DrawShape(DVWindow* window, const DVWRect* clip)
{
    DVPixShape::DrawShape(window, clip);
    if (GetSubItems() == nullptr || window == nullptr)
        return;
    // A group item carries a small black triangle below its top-right corner.
    DVWRect r;
    GetBounds(r);
    PNT c = window->GetTransform().WorldToDev(r.TopRight());
    // The triangle is in device pixels: a corner at v 10, h 50 gives 11,46, 17,46 and 14,49, a
    // 6-pixel mark pointing right inside the corner.
    PNT tri[3] = {{static_cast<int16_t>(c.v + 1), static_cast<int16_t>(c.h - 4)},
                  {static_cast<int16_t>(c.v + 7), static_cast<int16_t>(c.h - 4)},
                  {static_cast<int16_t>(c.v + 4), static_cast<int16_t>(c.h - 1)}};
    CPEN pen{1, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    CBRUSH brush{PAT_SOLID, COLOR_BLACK};
    window->SetPen(pen);
    window->SetBrush(&brush);
    xvt_dwin_draw_polygon(window->GetWindow(), tri, 3);
}

void DVPaletteItem::OpenSubPalette(DVPaletteWindow* palette)
{
    if (GetSubItems() == nullptr || palette == nullptr)
        return;
    DVTpLvlPaletteWindow* top = palette->GetTopPalette();
    if (top == nullptr)
        return;
    DVPaletteWindow* sub = top->TakeFreePalette();
    if (sub == nullptr)
        return;
    // The sub-palette becomes active before SetUp, so the events queued from now on go to it.
    top->SetActive(sub);
    // The item's top-right corner, from the palette's world to the drawing window's.
    DVWRect r;
    GetBounds(r);
    PNT p = palette->GetTransform().WorldToDev(r.TopRight());
    DVWPoint at = r.TopRight();
    // The corner goes through the drawing window's pixels into its world, since sub-palettes are
    // its child windows; without an owner, the palette's world point is used.
    if (DVTopLevelWindow* owner = palette->GetTopLevelWindow(); owner != nullptr && owner->GetWindow() != nullptr) {
        xvt_vobj_translate_points(palette->GetWindow(), owner->GetWindow(), &p, 1);
        at = owner->GetTransform().DevToWorld(p);
    }
    sub->SetUp(GetSubItems(), at, palette, top, PassesChooseInit() != 0);
}

void DVPaletteItem::Adopt(DVTpLvlPaletteWindow* top)
{
    // Only items flagged kAdoptedByParent pass themselves upward.
    if ((Attr & kAdoptedByParent) == 0)
        return;
    const uint32_t c = CmndId;
    const uint32_t x = GetPixmapId();
    for (auto* p = dynamic_cast<DVPaletteItem*>(GetParent()); p != nullptr;) {
        p->CmndId = c;
        // A picture is passed only when the item has one and the parent shows a different one.
        if (x != 0 && x != p->GetPixmapId()) {
            p->Pixmap.Reset(x, nullptr);
            // Only a root item stands in the visible top palette, so only it is laid out again if
            // needed and repainted.
            if (p->GetParent() == nullptr && top != nullptr) {
                if (!p->LayoutValid)
                    p->UpdateLayout(top);
                DVWRect b;
                p->GetBounds(b);
                top->Invalidate(&b);
            }
        }
        // The climb stops at the root or at a parent without the flag; that parent has still taken
        // the command. With item, G1 and G0 all flagged, both G1 and G0 take it; if G1 is
        // unflagged, only G1 does.
        if (p->GetParent() == nullptr || (p->Attr & kAdoptedByParent) == 0)
            break;
        p = dynamic_cast<DVPaletteItem*>(p->GetParent());
    }
}
