// Pixmaps: pictures named by a number (the pixmap Id), read on demand from the PCX files of the
// configuration directory's "pcx" folder ("c%07u.pcx" in colour, "b%07u.pcx" in black and white)
// and shared by every pixmap of the same Id.
//
// The application owns one DVPixManager, a cache from Id to loaded picture. Sharing: every
// DVPixmap that shows Id n holds one count on the cache entry's DVPixData, and the cache's own
// pixmap holds one more. When the last outside pixmap lets go, the count falls to 1 and the next
// look-up (of any Id) drops the entry and its picture. An Id whose file is missing or unreadable is
// cached too, without data, so that it is not looked for again while nothing else changes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "framework/geometry.h"
#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
#include "platform/toolkit/toolkit.h"

class DVWindow;
class DVPixManager;

// The loaded picture of one Id, shared by count.
class DVPixData {
public:
    int32_t RefCount = 1;
    int16_t Width = 0;
    int16_t Height = 0;
    PICTURE Picture = nullptr;

    DVPixData() = default;
    DVPixData(const DVPixData&) = delete;
    DVPixData& operator=(const DVPixData&) = delete;
    ~DVPixData();

    // Recording the picture (the PCX reader draws between the two): opens a picture of
    // width x height on the window's toolkit window, cleared to white in copy mode.
    bool BeginPicture(DVWindow* window, int16_t width, int16_t height);
    // Closes the recording and keeps the picture; true when one was obtained.
    bool EndPicture(DVWindow* window);
};

class DVPixmap {
public:
    ZZ_PERSISTENT(DVPixmap, 11)
    ZZ_STATIC_TYPE(DVPixmap)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVPixmap*) {}
    static void ZZfields(ZZfieldVisitor& v, DVPixmap& o) { ZZfieldOf(v, "Id", 0, ZZfmt::LU, o.Id); }
    explicit DVPixmap(ZZregTag) : Id(0), Data(nullptr) { ZZrecordLayout(this); }

    uint32_t Id;       // 0: no picture
    DVPixData* Data;   // shared; null while not loaded (never stored)

    DVPixmap();
    explicit DVPixmap(uint32_t id, DVWindow* window = nullptr);
    DVPixmap(const DVPixmap& other);
    DVPixmap& operator=(const DVPixmap& other);
    ~DVPixmap();

    // loading
    void Release();
    void Load(DVWindow* window);
    void EnsureLoaded(DVWindow* window);
    void Reset(uint32_t id, DVWindow* window);
    // Reads the Id's PCX file into new data (used by the cache). A missing or bad file leaves the
    // pixmap without data; nothing is reported.
    void ReadFromFile(DVWindow* window);
    // The Id's file opened for binary reading, or null: the c-file first on a colour display
    // (toolkit attribute 101 non-zero), else the b-file first; the other is the fallback.
    FILE* OpenPCXFile();

    // drawing and sizes
    void Draw(DVWindow* window, const DVWRect& r);
    void Draw(DVWindow* window, RCT* r);
    DVWPoint GetWorldSize(DVWindow* window);
    void GetSize(DVWindow* window, PNT* out);
    int32_t RefCount() const { return Data != nullptr ? Data->RefCount : 0; }
    uint32_t GetId() const { return Id; }
};

// One cache entry: the cached pixmap of one Id.
class DVPixResource {
public:
    ZZ_PERSISTENT(DVPixResource, 10)
    ZZ_STATIC_TYPE(DVPixResource)
    static void ZZparts(ZZpartRecorder& r, const DVPixResource* o) { r.Part(&o->Pixmap); }
    static void ZZfields(ZZfieldVisitor&, DVPixResource&) {}
    explicit DVPixResource(ZZregTag) { ZZrecordLayout(this); }

    DVPixResource* aZZbDVPixCol;
    DVPixResource* aZZfDVPixCol;
    static constexpr auto ZZfirstPtr = &DVPixResource::aZZbDVPixCol;
    DVPixmap Pixmap;

    explicit DVPixResource(uint32_t id);
    DVPixResource(const DVPixResource&) = delete;
    DVPixResource& operator=(const DVPixResource&) = delete;
    ~DVPixResource();
};

class DVPixManager {
public:
    ZZ_PERSISTENT(DVPixManager, 9)
    ZZ_STATIC_TYPE(DVPixManager)
    static void ZZparts(ZZpartRecorder&, const DVPixManager*) {}
    static void ZZfields(ZZfieldVisitor&, DVPixManager&) {}
    explicit DVPixManager(ZZregTag) { ZZrecordLayout(this); }

    DVPixResource* aZZcDVPixCol;   // the entry added last
    static constexpr auto ZZfirstPtr = &DVPixManager::aZZcDVPixCol;

    DVPixManager();
    DVPixManager(const DVPixManager&) = delete;
    DVPixManager& operator=(const DVPixManager&) = delete;
    ~DVPixManager();

    // The cached pixmap of the Id (purging first); a new entry is read from its file when there
    // is none. Null only when no entry can be made.
    DVPixmap* GetPixmap(uint32_t id, DVWindow* window);
    // Drops every entry whose picture only the cache still holds (entries without data too).
    void Purge();
    void Clear();
    int32_t Count() const;
};

// The cache's entries, in the order they were added.
inline ZZdoubleCollection<DVPixManager, DVPixResource, &DVPixManager::aZZcDVPixCol,
                          &DVPixResource::aZZfDVPixCol, &DVPixResource::aZZbDVPixCol>
    DVPixCol{"DVPixCol"};

// Where pixmaps come from: the application's cache and its configuration directory. The
// application sets both when it starts (SetPixmapSource) and clears them when it ends; without
// them pixmaps load nothing.
void SetPixmapSource(DVPixManager* manager, const DIRECTORY* configDir);
DVPixManager* GetPixManager();

// Registers DVPixManager, DVPixResource and DVPixmap with the persistence runtime.
void RegisterPixmapClasses();
