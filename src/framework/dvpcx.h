// Reading PCX image files into toolkit pictures (reading only).
//
// Header, 128 bytes, 16-bit values little-endian:
//   off size field        use
//     0   1  pcxflag      manufacturer, not checked
//     1   1  version      3 selects the fixed 16-colour table, others the header palette
//     2   1  encoding     not checked: run-length coding is assumed
//     3   1  bitsperpix   1 (bit planes) or 8 (one byte per pixel); others decode to index 0
//     4   2  xul          left, ignored: the image is read as if it began at 0
//     6   2  yul          top, ignored
//     8   2  xlr          right: width = xlr + 1
//    10   2  ylr          bottom: height = ylr + 1
//    12   2  hres         not used
//    14   2  vres         not used
//    16  48  palette      16 entries of red, green, blue
//    64   1  reserved
//    65   1  nplanes      planes per row
//    66   2  bpline       encoded bytes per plane and row
//    68   2  palinfo      not used
//    70   2  hscreensize  not used
//    72   2  vscreensize  not used
//    74  54  filler
// Rows follow, each plane of a row run-length coded: a byte of 0xC0 or more holds a count in its
// low six bits and is followed by the value; any other byte is a value of count 1. The colour of a
// pixel is the low four bits of its decoded value (bit j of the value comes from plane j).
//
// The files come from a shared directory, so nothing in them is trusted: a header whose size does
// not fit its row length, a run that passes the end of its plane or a file that ends early makes
// the read fail, and no picture is kept.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/toolkit/toolkit.h"

class DVPixData;
class DVWindow;

struct DVPCXHeader {
    uint8_t pcxflag;
    uint8_t version;
    uint8_t encoding;
    uint8_t bitsperpix;
    uint16_t xul;
    uint16_t yul;
    uint16_t xlr;
    uint16_t ylr;
    uint16_t hres;
    uint16_t vres;
    uint8_t palette[48];
    uint8_t reserved;
    uint8_t nplanes;
    uint16_t bpline;
    uint16_t palinfo;
    uint16_t hscreensize;
    uint16_t vscreensize;
    uint8_t filler[54];
    // derived
    int32_t lbpline;   // bytes per plane and row
    int32_t hsize;     // width in pixels
    int32_t vsize;     // height in pixels
};

// Largest width or height accepted: pictures are icons and small images, and a picture is a raster
// of its full size.
constexpr int32_t kPCXMaxSide = 4096;

// Reads the 128 header bytes and computes the derived values. False when the file ends first or
// the header cannot describe a readable image (see PCXHeaderIsValid).
bool ReadPCXHeader(FILE* file, DVPCXHeader* header);
// Width and height 1..kPCXMaxSide, at least one plane and one byte per plane row, and a width that
// the row holds: at most bpline x 8 pixels (the decoded row is bpline x 8 bytes).
bool PCXHeaderIsValid(const DVPCXHeader& header);
// False when the rest of the file is too short to hold the image's rows (every 63 decoded bytes of
// a plane row take at least one file byte), so that a truncated or forged file is refused before
// a picture of its claimed size is made. A file whose size cannot be learned passes.
bool PCXDataCanFill(FILE* file, const DVPCXHeader& header);
// The toolkit colour of colour index 0..15 under the header (fixed table for version 3).
COLOR PCXColor(const DVPCXHeader& header, int index);
// Decodes row y and draws one line per run of equal colour into win at row y. False when the data
// is damaged (the file ends, or a run passes the end of its plane); nothing of the row is drawn.
bool ReadPCXRow(FILE* file, WINDOW win, const DVPCXHeader& header, int32_t y);
// Decodes the row's colour indices into pixels (hsize entries) without drawing.
bool DecodePCXRow(FILE* file, const DVPCXHeader& header, uint8_t* pixels);
// Reads a whole image from the start of file (open for binary reading; not closed here) into a
// picture recorded on window and kept in record. False, with no picture kept, when the header or
// the data is bad or the picture cannot be made.
bool ReadPCX(FILE* file, DVWindow* window, DVPixData* record);
