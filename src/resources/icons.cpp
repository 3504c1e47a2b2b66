/*
 * Turns character-art pictures into 16 x 16 indexed images and registers them with the image
 * table. It also gives the RGB value of each of the 16 palette indices. Each art character maps to
 * a palette index through IndexOf. ResAddIconImages then checks the rows and hands each image to
 * ResAddImage. The art covers five icons: closed and open category, class diagram, object diagram
 * and document.
 */
#include "resources/icons.h"

#include <cstring>

#include "resources/images.h"

namespace {

// The palette: index i has the colour that the fixed 16-colour table gives index i.
const uint8_t kPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0x40, 0x40, 0x40},
    {0xCC, 0xCC, 0xCC}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
};

// One character per pixel.
int IndexOf(char c)
{
    // Only these eight characters are known. Any other character returns -1, and ResAddIconImages
    // then stops with false.
    switch (c) {
    case '#': return 0;
    case 'o': return 6;
    case 'd': return 7;
    case 'g': return 8;
    case 'b': return 9;
    case 'r': return 12;
    case 'y': return 14;
    case '.': return 15;
    default: return -1;
    }
}

// rows lists the picture from top to bottom, and each row must be exactly 16 characters.
struct Art {
    int32_t id;
    const char* rows[16];
};

const Art kIcons[] = {
    {kIconCategory,
     {"................", "................", "..#####.........", ".#yyyyy#........",
      ".#yyyyyy######..", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.",
      ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.",
      ".#oooooooooooo#.", "..############..", "................", "................"}},
    {kIconCategoryOpen,
     {"................", "................", "..#####.........", ".#ooooo#........",
      ".#oooooo#####...", ".#ooooooooooo#..", ".#oo############", ".#o#yyyyyyyyyy#.",
      ".#o#yyyyyyyyy#..", ".##yyyyyyyyyy#..", ".##yyyyyyyyy#...", ".#yyyyyyyyyy#...",
      ".############...", "................", "................", "................"}},
    {kIconClassDiagram,
     {"..#########.....", "..#.......##....", "..#.......#.#...", "..#.......####..",
      "..#..........#..", "..#.bb.bb....#..", "..#b.....b...#..", "..#.......b..#..",
      "..#b.....b...#..", "..#.bb.bb....#..", "..#......d...#..", "..#......d...#..",
      "..#.....ddd..#..", "..#..........#..", "..############..", "................"}},
    {kIconObjectDiagram,
     {"..#########.....", "..#.......##....", "..#.......#.#...", "..#.......####..",
      "..#..........#..", "..#.bbb......#..", "..#bbbbb.....#..", "..#.bbb......#..",
      "..#..r.......#..", "..#...r......#..", "..#....r.....#..", "..#.....bbb..#..",
      "..#....bbbbb.#..", "..#.....bbb..#..", "..############..", "................"}},
    {kIconDocument,
     {"..#########.....", "..#.......##....", "..#.......#.#...", "..#.......####..",
      "..#..........#..", "..#.dddddddd.#..", "..#..........#..", "..#.dddddddd.#..",
      "..#..........#..", "..#.dddddddd.#..", "..#..........#..", "..#.ddddd....#..",
      "..#..........#..", "..#..........#..", "..############..", "................"}},
};

}  // namespace

void IconPaletteRGB(int index, uint8_t rgb[3])
{
    // Masking with 15 keeps any index inside the table, so 17 reads entry 1.
    std::memcpy(rgb, kPalette[index & 15], 3);
}

bool ResAddIconImages()
{
    bool ok = true;
    for (const Art& a : kIcons) {
        ResImage img;
        img.id = a.id;
        img.width = 16;
        img.height = 16;
        for (const char* row : a.rows) {
            // A bad row ends the whole call at once. Icons already added stay in the table, and
            // the icons after it are never tried.
            if (std::strlen(row) != 16)
                return false;
            for (int x = 0; x < 16; ++x) {
                int i = IndexOf(row[x]);
                if (i < 0)
                    return false;
                // Pixels are stored row by row, so pixel (x, y) is at y * 16 + x.
                img.pixels.push_back(static_cast<uint8_t>(i));
            }
        }
        // ResAddImage is called before ok is tested, so a refused icon does not stop the ones
        // after it from being added.
        ok = ResAddImage(img) && ok;
    }
    return ok;
}
