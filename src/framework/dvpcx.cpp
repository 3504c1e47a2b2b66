/*
 * Reads a PCX image from a FILE open for binary reading, strictly in file order: ReadPCX takes the
 * header through ReadPCXHeader, refuses a file too short for its rows with PCXDataCanFill, and
 * then opens a picture on the record. Each row is decoded by DecodePCXRow and drawn by ReadPCXRow
 * as one line per run of equal colour. The header must be read before any row, because every row
 * read continues from the file position the previous one left. On any failure the partly recorded
 * picture is destroyed.
 */
#include "framework/dvpcx.h"

#include <vector>

#include "framework/pixmap.h"
#include "framework/window.h"

namespace {

// Version-3 files name their colours by index into this table.
const COLOR kFixedColors[16] = {
    0x07000000u, 0x00000080u, 0x00008000u, 0x00008080u, 0x00800000u, 0x00800080u,
    0x00808000u, 0x08404040u, 0x0ACCCCCCu, 0x030000FFu, 0x0200FF00u, 0x0400FFFFu,
    0x01FF0000u, 0x05FF00FFu, 0x06FFFF00u, 0x0BFFFFFFu,
};

// fgetc answers EOF both at end of file and on a read error, so both count as a short file.
bool GetByte(FILE* file, uint8_t* out)
{
    int c = fgetc(file);
    if (c == EOF)
        return false;
    *out = static_cast<uint8_t>(c);
    return true;
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234.
bool GetWord(FILE* file, uint16_t* out)
{
    uint8_t lo, hi;
    if (!GetByte(file, &lo) || !GetByte(file, &hi))
        return false;
    *out = static_cast<uint16_t>(lo | (hi << 8));
    return true;
}

// On a short file the bytes read so far stay in out.
bool GetBytes(FILE* file, uint8_t* out, int n)
{
    for (int i = 0; i < n; ++i)
        if (!GetByte(file, &out[i]))
            return false;
    return true;
}

}  // namespace

bool PCXHeaderIsValid(const DVPCXHeader& h)
{
    if (h.hsize < 1 || h.hsize > kPCXMaxSide || h.vsize < 1 || h.vsize > kPCXMaxSide)
        return false;
    // A row is made of its planes: without one there is no image, only a damaged header.
    if (h.lbpline < 1 || h.nplanes < 1)
        return false;
    // With bpline 2 the decoded row holds 16 pixels, so a width of 17 is refused.
    return h.hsize <= h.lbpline * 8;
}

bool ReadPCXHeader(FILE* file, DVPCXHeader* h)
{
    *h = DVPCXHeader{};
    // Reading field by field keeps the 128-byte layout independent of struct padding and of host
    // byte order.
    bool ok = GetByte(file, &h->pcxflag) && GetByte(file, &h->version) &&
              GetByte(file, &h->encoding) && GetByte(file, &h->bitsperpix) &&
              GetWord(file, &h->xul) && GetWord(file, &h->yul) && GetWord(file, &h->xlr) &&
              GetWord(file, &h->ylr) && GetWord(file, &h->hres) && GetWord(file, &h->vres) &&
              GetBytes(file, h->palette, 48) && GetByte(file, &h->reserved) &&
              GetByte(file, &h->nplanes) && GetWord(file, &h->bpline) &&
              GetWord(file, &h->palinfo) && GetWord(file, &h->hscreensize) &&
              GetWord(file, &h->vscreensize) && GetBytes(file, h->filler, 54);
    if (!ok)
        return false;
    h->lbpline = h->bpline;
    // Widened before the + 1 so that xlr 0xFFFF gives 65536, which the size limit then refuses,
    // instead of wrapping to 0.
    h->hsize = static_cast<int32_t>(h->xlr) + 1;
    h->vsize = static_cast<int32_t>(h->ylr) + 1;
    return PCXHeaderIsValid(*h);
}

bool PCXDataCanFill(FILE* file, const DVPCXHeader& h)
{
    long here = ftell(file);
    // When the size cannot be learned the check passes; once the seek to the end has succeeded,
    // failing to seek back fails, because the rows would be read from the wrong place.
    if (here < 0 || fseek(file, 0, SEEK_END) != 0)
        return true;
    long end = ftell(file);
    if (fseek(file, here, SEEK_SET) != 0)
        return false;
    if (end < here)
        return false;
    // One run byte yields at most 63 values: bpline 100 needs at least 2 bytes per plane row, and
    // 4 planes of 480 rows need 3840 bytes.
    int64_t perPlaneRow = (static_cast<int64_t>(h.lbpline) + 62) / 63;
    int64_t least = perPlaneRow * h.nplanes * h.vsize;
    return static_cast<int64_t>(end - here) >= least;
}

COLOR PCXColor(const DVPCXHeader& h, int index)
{
    // Masking keeps the index within the 16 table entries and the 48 palette bytes.
    index &= 15;
    if (h.version == 3)
        return kFixedColors[index];
    const uint8_t* rgb = &h.palette[index * 3];
    // Packs red, green and blue as 0x00RRGGBB.
    return (static_cast<COLOR>(rgb[0]) << 16) | (static_cast<COLOR>(rgb[1]) << 8) | rgb[2];
}

bool DecodePCXRow(FILE* file, const DVPCXHeader& h, uint8_t* pixels)
{
    // The decoded row: bpline x 8 bytes, of which the first hsize are pixels (hsize fits, the
    // header was checked).
    std::vector<uint8_t> row(static_cast<size_t>(h.lbpline) * 8, 0);
    for (int plane = 0; plane < h.nplanes; ++plane) {
        int32_t produced = 0;
        while (produced < h.lbpline) {
            uint8_t b, value;
            if (!GetByte(file, &b))
                return false;
            int32_t count = 1;
            value = b;
            if (b >= 0xC0) {
                // The byte 0xC0 gives count 0: its value byte is consumed and no pixels are
                // produced.
                count = b & 0x3F;
                if (!GetByte(file, &value))
                    return false;
            }
            // A run must end within its plane.
            if (produced + count > h.lbpline)
                return false;
            for (int32_t k = 0; k < count; ++k, ++produced) {
                if (h.bitsperpix == 1) {
                    // A byte has no bit for planes 8 and up, so their data is read and dropped.
                    if (plane >= 8)
                        continue;
                    // Each encoded byte of a bit plane holds 8 pixels, most significant bit first;
                    // plane 2 with value 0x80 sets bit 0x04 of pixel produced*8.
                    uint8_t* px = &row[static_cast<size_t>(produced) * 8];
                    for (int bit = 0; bit < 8; ++bit) {
                        uint8_t mask = static_cast<uint8_t>(1u << plane);
                        if (value & (0x80 >> bit))
                            px[bit] |= mask;
                        else
                            px[bit] &= static_cast<uint8_t>(~mask);
                    }
                } else if (h.bitsperpix == 8) {
                    // Every plane writes the same bytes, so the last plane's value is kept.
                    row[static_cast<size_t>(produced)] = value;
                }
            }
        }
    }
    for (int32_t x = 0; x < h.hsize; ++x)
        pixels[x] = row[static_cast<size_t>(x)] & 0x0F;
    return true;
}

bool ReadPCXRow(FILE* file, WINDOW win, const DVPCXHeader& h, int32_t y)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(h.hsize));
    if (!DecodePCXRow(file, h, pixels.data()))
        return false;
    CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    int32_t start = 0;
    // x runs to hsize so that the last run is drawn too: pixels 3,3,5 draw columns 0..1, then
    // column 2.
    for (int32_t x = 1; x <= h.hsize; ++x) {
        if (x < h.hsize && pixels[x] == pixels[start])
            continue;
        pen.color = PCXColor(h, pixels[start]);
        xvt_dwin_set_cpen(win, &pen);
        // The point's first field takes the row and its second the column.
        xvt_dwin_draw_set_pos(win, PNT{static_cast<int16_t>(y), static_cast<int16_t>(start)});
        xvt_dwin_draw_line(win, PNT{static_cast<int16_t>(y), static_cast<int16_t>(x - 1)});
        start = x;
    }
    return true;
}

bool ReadPCX(FILE* file, DVWindow* window, DVPixData* record)
{
    if (file == nullptr || window == nullptr || record == nullptr)
        return false;
    DVPCXHeader h;
    if (!ReadPCXHeader(file, &h) || !PCXDataCanFill(file, h))
        return false;
    if (!record->BeginPicture(window, static_cast<int16_t>(h.hsize), static_cast<int16_t>(h.vsize)))
        return false;
    bool ok = true;
    for (int32_t y = 0; y < h.vsize && ok; ++y)
        ok = ReadPCXRow(file, window->GetWindow(), h, y);
    // Called even after a failed row so that the recording is closed.
    bool pictured = record->EndPicture(window);
    if (ok && pictured)
        return true;
    // A damaged file keeps nothing: the part drawn so far is no picture of the file.
    if (record->Picture != nullptr) {
        xvt_pict_destroy(record->Picture);
        record->Picture = nullptr;
    }
    record->Width = 0;
    record->Height = 0;
    return false;
}
