/*
 * Turns an indexed-colour image resource into the bytes of a PCX file and writes them to disk.
 * EncodePCX fills a fixed 128-byte header. Then, for each row and each plane, it builds a
 * bit-packed plane row and appends it run-length coded through EncodeRun, so runs never cross a
 * plane or row boundary. The colour form keeps one plane per bit of the 4-bit index, and the
 * black-and-white form keeps one plane set by IsLight. WritePCXFiles encodes both forms and names
 * them with PCXFileName.
 */
#include "pcxenc.h"

#include <cstdio>

#include "resources/icons.h"

namespace {

// Stores v little-endian, low byte first, at out[at] and out[at + 1]; at + 1 must lie inside out.
void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool IsLight(uint8_t index)
{
    uint8_t rgb[3];
    IconPaletteRGB(index, rgb);
    // The weights add up to 1000, so this compares luminance with 128. Grey (128,128,128) gives
    // 128000 and counts as light; (127,127,127) does not.
    return 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] >= 1000 * 128;
}

void EncodeRun(std::vector<uint8_t>& out, const std::vector<uint8_t>& plane)
{
    size_t i = 0;
    while (i < plane.size()) {
        uint8_t v = plane[i];
        size_t n = 1;
        // A count byte holds at most 63 in its low six bits, so longer runs are split.
        while (i + n < plane.size() && plane[i + n] == v && n < 63)
            ++n;
        // A lone byte below 0xC0 is written bare. A lone byte of 0xC0 or more would read as a
        // count, so it gets the prefix 0xC1.
        if (n > 1 || v >= 0xC0)
            out.push_back(static_cast<uint8_t>(0xC0 | n));
        out.push_back(v);
        i += n;
    }
}

}  // namespace

std::vector<uint8_t> EncodePCX(const ResImage& image, bool colour)
{
    const int w = image.width, h = image.height;
    const int planes = colour ? 4 : 1;
    int bpline = (w + 7) / 8;
    // Rounds up to whole bytes, then up to an even count: width 10 gives 2, and width 20 gives 3,
    // then 4.
    bpline += bpline & 1;

    std::vector<uint8_t> out(128, 0);
    out[0] = 10;   // manufacturer
    out[1] = 5;    // version: palette in the header
    out[2] = 1;    // run-length coding
    out[3] = 1;    // bits per pixel per plane
    PutWord(out, 8, static_cast<uint16_t>(w - 1));
    PutWord(out, 10, static_cast<uint16_t>(h - 1));
    PutWord(out, 12, 72);
    PutWord(out, 14, 72);
    for (int i = 0; i < 16; ++i) {
        uint8_t rgb[3];
        // In black-and-white, entry 0 takes palette colour 0 and entries 1 to 15 take colour 15.
        IconPaletteRGB(colour ? i : (i == 0 ? 0 : 15), rgb);
        for (int k = 0; k < 3; ++k)
            out[16 + 3 * i + k] = rgb[k];
    }
    out[65] = static_cast<uint8_t>(planes);
    PutWord(out, 66, static_cast<uint16_t>(bpline));
    PutWord(out, 68, 1);

    for (int y = 0; y < h; ++y) {
        for (int p = 0; p < planes; ++p) {
            std::vector<uint8_t> plane(static_cast<size_t>(bpline), 0);
            for (int x = 0; x < w; ++x) {
                uint8_t index = image.pixels[static_cast<size_t>(y) * w + x];
                bool bit = colour ? ((index >> p) & 1) != 0 : IsLight(index);
                if (bit)
                    plane[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            EncodeRun(out, plane);
        }
    }
    return out;
}

std::string PCXFileName(int32_t id, bool colour)
{
    char name[32];
    snprintf(name, sizeof name, "%c%07u.pcx", colour ? 'c' : 'b', static_cast<unsigned>(id));
    return name;
}

bool WritePCXFiles(const ResImage& image, const std::string& dir)
{
    // Stops at the first failure, so the colour file may exist while the black-and-white one does
    // not.
    for (bool colour : {true, false}) {
        std::vector<uint8_t> bytes = EncodePCX(image, colour);
        std::string path = dir + "/" + PCXFileName(image.id, colour);
        FILE* f = fopen(path.c_str(), "wb");
        if (f == nullptr)
            return false;
        bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // The file is closed even when the write fell short.
        ok = fclose(f) == 0 && ok;
        if (!ok)
            return false;
    }
    return true;
}
