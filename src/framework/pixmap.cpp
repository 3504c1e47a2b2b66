/*
 * Provides pictures loaded from PCX files under the configuration directory's pcx folder, with
 * each loaded picture shared through a reference-counted DVPixData. DVPixManager caches one
 * DVPixResource per id, and the DVPixmap inside each entry holds one reference of its own. Other
 * DVPixmaps with the same id take the cached Data and add a reference to it. Purge deletes entries
 * that only the cache still holds. Until SetPixmapSource has been called, nothing is ever loaded.
 */
#include "framework/pixmap.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "foundation/error.h"
#include "foundation/reach.h"
#include "framework/dvpcx.h"
#include "framework/window.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 17

namespace {

// Both stay null until SetPixmapSource is called; Load and OpenPCXFile do nothing while they are
// null.
DVPixManager* gPixManager = nullptr;
const DIRECTORY* gConfigDir = nullptr;

}  // namespace

void SetPixmapSource(DVPixManager* manager, const DIRECTORY* configDir)
{
    gPixManager = manager;
    gConfigDir = configDir;
}

DVPixManager* GetPixManager()
{
    return gPixManager;
}

// ---- DVPixData ------------------------------------------------------------------------------

DVPixData::~DVPixData()
{
    if (Picture != nullptr)
        xvt_pict_destroy(Picture);
}

bool DVPixData::BeginPicture(DVWindow* window, int16_t width, int16_t height)
{
    // The size is recorded even when recording fails. On success, drawing into the window goes
    // into a white width-by-height picture until EndPicture is called.
    Width = width;
    Height = height;
    WINDOW win = window != nullptr ? window->GetWindow() : NULL_WIN;
    if (win == NULL_WIN)
        return false;
    RCT r;
    xvt_rect_set(&r, 0, 0, width, height);
    if (!xvt_dwin_open_pict(win, &r))
        return false;
    xvt_dwin_set_draw_mode(win, M_COPY);
    xvt_dwin_clear(win, COLOR_WHITE);
    return true;
}

bool DVPixData::EndPicture(DVWindow* window)
{
    if (window == nullptr)
        return false;
    if (Picture != nullptr)
        xvt_pict_destroy(Picture);
    // Any earlier picture is destroyed before the new one replaces it.
    Picture = window->ClosePicture();
    return Picture != nullptr;
}

// ---- DVPixmap -------------------------------------------------------------------------------

DVPixmap::DVPixmap() : Id(0), Data(nullptr)
{
    ZZconstructed(this);
}

DVPixmap::DVPixmap(uint32_t id, DVWindow* window) : Id(id), Data(nullptr)
{
    ZZconstructed(this);
    // With a window the picture loads at once; without one it loads on first use through
    // EnsureLoaded.
    if (window != nullptr)
        Load(window);
}

DVPixmap::DVPixmap(const DVPixmap& other) : Id(other.Id), Data(other.Data)
{
    ZZconstructed(this);
    // The copy shares the same data, so the count tracks every pixmap that holds it.
    if (Data != nullptr)
        ++Data->RefCount;
}

DVPixmap& DVPixmap::operator=(const DVPixmap& other)
{
    // Without this check, Release could delete the data before it is copied back.
    if (this == &other)
        return *this;
    Release();
    Id = other.Id;
    Data = other.Data;
    if (Data != nullptr)
        ++Data->RefCount;
    return *this;
}

DVPixmap::~DVPixmap()
{
    Release();
}

void DVPixmap::Release()
{
    // The data is deleted when the last holder releases it, and this pixmap's pointer is always
    // cleared.
    if (Data != nullptr && --Data->RefCount <= 0)
        delete Data;
    Data = nullptr;
}

void DVPixmap::Load(DVWindow* window)
{
    Release();
    if (Id == 0 || gPixManager == nullptr)
        return;
    DVPixmap* cached = gPixManager->GetPixmap(Id, window);
    if (cached == nullptr || cached->Data == nullptr)
        return;
    // The data is taken from the cache entry, whose own pixmap keeps one reference, so the count
    // stays at least 2 while this pixmap holds it.
    Data = cached->Data;
    ++Data->RefCount;
}

void DVPixmap::EnsureLoaded(DVWindow* window)
{
    if (Id != 0 && Data == nullptr)
        Load(window);
}

void DVPixmap::Reset(uint32_t id, DVWindow* window)
{
    Id = id;
    Release();
    if (window != nullptr)
        Load(window);
}

FILE* DVPixmap::OpenPCXFile()
{
    if (gPixManager == nullptr || gConfigDir == nullptr || gConfigDir->path[0] == '\0' || Id == 0)
        return nullptr;
    // The whole path is formed here, so the current directory is never changed.
    char names[2][16];
    // Example: id 42 gives b0000042.pcx and c0000042.pcx.
    snprintf(names[0], sizeof names[0], "b%07u.pcx", static_cast<unsigned>(Id));
    snprintf(names[1], sizeof names[1], "c%07u.pcx", static_cast<unsigned>(Id));
    // A nonzero display type tries the c file first, otherwise the b file first; either way the
    // other name is tried next.
    int first = xvt_vobj_get_attr(NULL_WIN, ATTR_DISPLAY_TYPE) != 0 ? 1 : 0;
    for (int k : {first, 1 - first}) {
        char path[SZ_PATH + 32];
        int n = snprintf(path, sizeof path, "%s/pcx/%s", gConfigDir->path, names[k]);
        // A path that would not fit ends the search without trying the other name.
        if (n < 0 || static_cast<size_t>(n) >= sizeof path)
            return nullptr;
        if (FILE* f = FopenReached(path))
            return f;
    }
    return nullptr;
}

void DVPixmap::ReadFromFile(DVWindow* window)
{
    // Reads straight from the file, bypassing the cache; the manager uses this to fill its own
    // entries.
    Release();
    if (Id == 0)
        return;
    FILE* f = OpenPCXFile();
    if (f == nullptr)
        return;
    DVPixData* data = new (std::nothrow) DVPixData;
    if (data == nullptr) {
        gError.SetCode(kErrOutOfMemory);
        fclose(f);
        return;
    }
    // A file that does not read as a picture leaves the pixmap without data, as a missing one.
    if (ReadPCX(f, window, data))
        Data = data;
    else
        delete data;
    fclose(f);
}

void DVPixmap::Draw(DVWindow* window, const DVWRect& r)
{
    EnsureLoaded(window);
    if (Data == nullptr || Data->Picture == nullptr || window == nullptr)
        return;
    RCT dev = window->GetTransform().WorldToDev(r);
    xvt_dwin_draw_pict(window->GetWindow(), Data->Picture, &dev);
}

void DVPixmap::Draw(DVWindow* window, RCT* r)
{
    EnsureLoaded(window);
    if (Data == nullptr || Data->Picture == nullptr || window == nullptr || r == nullptr)
        return;
    xvt_dwin_draw_pict(window->GetWindow(), Data->Picture, r);
}

DVWPoint DVPixmap::GetWorldSize(DVWindow* window)
{
    EnsureLoaded(window);
    if (Data == nullptr || window == nullptr)
        return DVWPoint();
    DVViewportXform x = window->GetTransform();
    // Magnification is reset to 1, so the result is the pixel size divided by the scale alone.
    x.SetHorzMag(1.0f);
    x.SetVertMag(1.0f);
    return DVWPoint(static_cast<int32_t>(Data->Width / x.GetHorzScale()),
                    static_cast<int32_t>(Data->Height / x.GetVertScale()));
}

void DVPixmap::GetSize(DVWindow* window, PNT* out)
{
    EnsureLoaded(window);
    // When there is no data, out is left unchanged.
    if (Data == nullptr || out == nullptr)
        return;
    out->h = Data->Width;
    out->v = Data->Height;
}

// ---- DVPixResource and DVPixManager ---------------------------------------------------------

DVPixResource::DVPixResource(uint32_t id) : aZZbDVPixCol(nullptr), aZZfDVPixCol(nullptr), Pixmap(id)
{
    ZZconstructed(this);
}

DVPixResource::~DVPixResource()
{
    ZZdestructed(this);
}

DVPixManager::DVPixManager() : aZZcDVPixCol(nullptr)
{
    ZZconstructed(this);
}

DVPixManager::~DVPixManager()
{
    Clear();
    if (gPixManager == this)
        SetPixmapSource(nullptr, nullptr);
    ZZdestructed(this);
}

DVPixmap* DVPixManager::GetPixmap(uint32_t id, DVWindow* window)
{
    // Unused entries are purged before the search, so a returned pixmap is either still in use or
    // freshly read. The returned pixmap belongs to the cache entry; callers share its Data rather
    // than keeping the pointer.
    Purge();
    {
        decltype(DVPixCol)::Iterator it(DVPixCol, this);
        while (DVPixResource* e = it.Next())
            if (e->Pixmap.Id == id)
                return &e->Pixmap;
    }
    DVPixResource* e = new DVPixResource(id);
    if (e == nullptr) {
        gError.SetCode(kErrOutOfMemory);
        return nullptr;
    }
    e->Pixmap.ReadFromFile(window);
    DVPixCol.Add(this, e);
    DVPixCol.SetLast(this, e);
    return &e->Pixmap;
}

void DVPixManager::Purge()
{
    decltype(DVPixCol)::Iterator it(DVPixCol, this);
    while (DVPixResource* e = it.Next()) {
        // A count of 1 or less means only the cache's own pixmap holds the data.
        if (e->Pixmap.RefCount() <= 1) {
            DVPixCol.Delete(this, e);
            delete e;
        }
    }
}

void DVPixManager::Clear()
{
    decltype(DVPixCol)::Iterator it(DVPixCol, this);
    while (DVPixResource* e = it.Next()) {
        DVPixCol.Delete(this, e);
        delete e;
    }
}

int32_t DVPixManager::Count() const
{
    int32_t n = 0;
    // Counts entries from the first one, stopping after aZZcDVPixCol.
    for (DVPixResource* e = DVPixCol.First(this); e != nullptr; e = DVPixCol.Next(e)) {
        ++n;
        if (e == aZZcDVPixCol)
            break;
    }
    return n;
}

void RegisterPixmapClasses()
{
    ZZregister<DVPixmap>();
    ZZregister<DVPixResource>();
    ZZregister<DVPixManager>();
}
