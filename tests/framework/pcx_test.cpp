// PCX images: files made by the project's image tool decode to the images they were made from;
// the decoding rules for runs, depths, palettes and versions; damaged files fail without a picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "app_fixture.h"
#include "framework/dvpcx.h"
#include "framework/pixmap.h"
#include "pcxenc.h"
#include "platform/toolkit/draw/drawing.h"
#include "resources/icons.h"
#include "resources/images.h"

namespace {

// A file holding bytes, positioned at its start (closed by the caller).
FILE* FileOf(const std::vector<uint8_t>& bytes)
{
    FILE* f = tmpfile();
    if (f != nullptr) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        rewind(f);
    }
    return f;
}

// A 128-byte header; the rest of the fields zero.
std::vector<uint8_t> Header(int version, int bits, int planes, int xul, int xlr, int ylr, int bpline)
{
    std::vector<uint8_t> h(128, 0);
    h[0] = 10;
    h[1] = static_cast<uint8_t>(version);
    h[2] = 1;
    h[3] = static_cast<uint8_t>(bits);
    h[4] = static_cast<uint8_t>(xul);
    h[8] = static_cast<uint8_t>(xlr & 0xFF);
    h[9] = static_cast<uint8_t>(xlr >> 8);
    h[10] = static_cast<uint8_t>(ylr & 0xFF);
    h[11] = static_cast<uint8_t>(ylr >> 8);
    h[65] = static_cast<uint8_t>(planes);
    h[66] = static_cast<uint8_t>(bpline & 0xFF);
    h[67] = static_cast<uint8_t>(bpline >> 8);
    return h;
}

void SetPalette(std::vector<uint8_t>& h, int index, uint8_t r, uint8_t g, uint8_t b)
{
    h[16 + 3 * index] = r;
    h[17 + 3 * index] = g;
    h[18 + 3 * index] = b;
}

// Decodes every row of the file's image.
bool DecodeAll(FILE* f, DVPCXHeader* h, std::vector<uint8_t>* pixels)
{
    if (!ReadPCXHeader(f, h))
        return false;
    pixels->assign(static_cast<size_t>(h->hsize) * h->vsize, 0);
    for (int32_t y = 0; y < h->vsize; ++y)
        if (!DecodePCXRow(f, *h, pixels->data() + static_cast<size_t>(y) * h->hsize))
            return false;
    return true;
}

bool Light(uint8_t index)
{
    uint8_t rgb[3];
    IconPaletteRGB(index, rgb);
    return 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] >= 1000 * 128;
}

uint32_t Opaque(COLOR c)
{
    return 0xFF000000u | (c & 0x00FFFFFFu);
}

}  // namespace

TEST(PcxDecode, ToolImagesDecodeToTheirPixelsInColourAndBlackAndWhite)
{
    ASSERT_TRUE(ResAddIconImages());
    const int32_t ids[] = {kIconCategory, kIconCategoryOpen, kIconClassDiagram, kIconObjectDiagram,
                           kIconDocument};
    for (int32_t id : ids) {
        const ResImage* img = ResFindImage(id);
        ASSERT_NE(img, nullptr) << id;
        for (bool colour : {true, false}) {
            FILE* f = FileOf(EncodePCX(*img, colour));
            ASSERT_NE(f, nullptr);
            DVPCXHeader h;
            std::vector<uint8_t> px;
            ASSERT_TRUE(DecodeAll(f, &h, &px)) << id << " colour " << colour;
            EXPECT_EQ(fgetc(f), EOF) << "every byte of the file is image data";
            fclose(f);
            ASSERT_EQ(h.hsize, img->width);
            ASSERT_EQ(h.vsize, img->height);
            for (size_t i = 0; i < px.size(); ++i) {
                uint8_t want = colour ? img->pixels[i] : (Light(img->pixels[i]) ? 1 : 0);
                ASSERT_EQ(px[i], want) << id << " colour " << colour << " pixel " << i;
            }
            if (!colour) {
                EXPECT_EQ(PCXColor(h, 0) & 0xFFFFFF, 0x000000u);
                EXPECT_EQ(PCXColor(h, 1) & 0xFFFFFF, 0xFFFFFFu);
            }
        }
    }
}

TEST(PcxDecode, RunsDepthsAndPalettes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int32_t width;
        std::vector<uint8_t> pixels;   // first row
        int index;                     // index whose colour is checked (-1: none)
        COLOR colour;
    };
    std::vector<Case> cases;
    {
        // 8-bit, 4 pixels: a run 0xC3 0x05 emits 5 three times, then 0x2A (index 10).
        auto f = Header(5, 8, 1, 0, 3, 0, 4);
        SetPalette(f, 10, 0x12, 0x34, 0x56);
        f.insert(f.end(), {0xC3, 0x05, 0x2A});
        cases.push_back({"run and 8-bit value", f, 4, {5, 5, 5, 10}, 10, 0x00123456u});
    }
    {
        // Version 3: index 12 is red whatever the palette says.
        auto f = Header(3, 8, 1, 0, 1, 0, 2);
        SetPalette(f, 12, 0x01, 0x02, 0x03);
        f.insert(f.end(), {0x0C, 0x0C});
        cases.push_back({"version 3 fixed table", f, 2, {12, 12}, 12, 0x01FF0000u});
    }
    {
        // xul 10 and xlr 19: 20 pixels wide, read as if it began at 0.
        auto f = Header(5, 8, 1, 10, 19, 0, 20);
        f.insert(f.end(), {0xD4, 0x07});
        cases.push_back({"left edge ignored", f, 20, std::vector<uint8_t>(20, 7), -1, 0});
    }
    {
        // 1 bit, 4 planes, width 16: planes 0 and 3 set everywhere is index 9.
        auto f = Header(5, 1, 4, 0, 15, 0, 2);
        SetPalette(f, 9, 0, 0, 0xAA);
        f.insert(f.end(), {0xC2, 0xFF, 0xC2, 0x00, 0xC2, 0x00, 0xC2, 0xFF});
        cases.push_back({"bit planes", f, 16, std::vector<uint8_t>(16, 9), 9, 0x000000AAu});
    }
    {
        // A literal below 0xC0 is one value; other depths decode to index 0.
        auto f = Header(5, 4, 1, 0, 1, 0, 2);
        f.insert(f.end(), {0x0F, 0x0F});
        cases.push_back({"unknown depth", f, 2, {0, 0}, -1, 0});
    }
    for (const Case& c : cases) {
        FILE* f = FileOf(c.file);
        DVPCXHeader h;
        std::vector<uint8_t> px;
        ASSERT_TRUE(DecodeAll(f, &h, &px)) << c.what;
        fclose(f);
        EXPECT_EQ(h.hsize, c.width) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + c.width), c.pixels) << c.what;
        if (c.index >= 0) {
            EXPECT_EQ(PCXColor(h, c.index), c.colour) << c.what;
        }
    }
}

TEST(PcxDecode, DamagedFilesFail)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    cases.push_back({"header cut short", std::vector<uint8_t>(100, 0)});
    {
        // 1 bit per pixel, 2 bytes per line hold 16 pixels, the header claims 40.
        auto f = Header(5, 1, 1, 0, 39, 0, 2);
        f.insert(f.end(), {0x00, 0x00});
        cases.push_back({"width beyond the row", f});
    }
    cases.push_back({"no bytes per line", Header(5, 8, 1, 0, 0, 0, 0)});
    cases.push_back({"no colour planes", Header(5, 1, 0, 0, 4095, 4095, 512)});
    cases.push_back({"width 65536", Header(5, 8, 1, 0, 0xFFFF, 0, 0x2000)});
    cases.push_back({"too tall", Header(5, 8, 1, 0, 0, kPCXMaxSide, 1)});
    {
        // A run of 5 into a plane of 4 bytes.
        auto f = Header(5, 8, 1, 0, 3, 0, 4);
        f.insert(f.end(), {0xC5, 0x01});
        cases.push_back({"run past the plane", f});
    }
    {
        // Two rows declared, data for one.
        auto f = Header(5, 8, 1, 0, 3, 1, 4);
        f.insert(f.end(), {0xC4, 0x01});
        cases.push_back({"data cut short", f});
    }
    {
        auto f = Header(5, 8, 1, 0, 3, 0, 4);
        f.insert(f.end(), {0x01, 0xC3});
        cases.push_back({"run without its value", f});
    }
    for (const Case& c : cases) {
        FILE* f = FileOf(c.file);
        DVPCXHeader h;
        std::vector<uint8_t> px;
        EXPECT_FALSE(DecodeAll(f, &h, &px)) << c.what;
        fclose(f);
    }
}

class PcxDraw : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        view = OpenTopLevel(new DVTopLevelWindow);
    }
    DVTopLevelWindow* view = nullptr;
};

TEST_F(PcxDraw, PictureHoldsOneLinePerRunInTheImageColours)
{
    // 16 x 2, 1 bit, 4 planes: row 0 all index 9, row 1 left half index 12 and right half 0.
    auto bytes = Header(5, 1, 4, 0, 15, 1, 2);
    SetPalette(bytes, 9, 0, 0, 0xFF);
    SetPalette(bytes, 12, 0xFF, 0, 0);
    bytes.insert(bytes.end(), {0xC2, 0xFF, 0xC2, 0x00, 0xC2, 0x00, 0xC2, 0xFF});
    bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x00, 0xC1, 0xFF, 0x00, 0xC1, 0xFF, 0x00});
    FILE* f = FileOf(bytes);
    DVPixData data;
    ASSERT_TRUE(ReadPCX(f, view, &data));
    fclose(f);
    EXPECT_EQ(data.Width, 16);
    EXPECT_EQ(data.Height, 2);
    ASSERT_NE(data.Picture, nullptr);

    xvt_dwin_clear(view->GetWindow(), COLOR_WHITE);
    RCT at{10, 10, 12, 26};
    xvt_dwin_draw_pict(view->GetWindow(), data.Picture, &at);
    XvtPixels px = xvtp_win_pixels(view->GetWindow());
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(px.At(10 + x, 10), 0xFF0000FFu) << x;
        EXPECT_EQ(px.At(10 + x, 11), x < 8 ? 0xFFFF0000u : 0xFF000000u) << x;
    }
    EXPECT_EQ(px.At(26, 10), 0xFFFFFFFFu);
}

TEST_F(PcxDraw, AFileTooShortForItsSizeMakesNoPicture)
{
    // 4096 x 4096 claimed in 130 bytes: refused before a picture of that size is made.
    auto bytes = Header(5, 8, 1, 0, kPCXMaxSide - 1, kPCXMaxSide - 1, kPCXMaxSide);
    bytes.insert(bytes.end(), {0xFF, 0x00});
    FILE* f = FileOf(bytes);
    DVPCXHeader h;
    ASSERT_TRUE(ReadPCXHeader(f, &h));
    EXPECT_FALSE(PCXDataCanFill(f, h));
    EXPECT_EQ(ftell(f), 128) << "the position is kept";
    rewind(f);
    DVPixData data;
    EXPECT_FALSE(ReadPCX(f, view, &data));
    fclose(f);
    EXPECT_EQ(data.Picture, nullptr);
}

TEST_F(PcxDraw, DamagedDataKeepsNoPicture)
{
    auto bytes = Header(5, 8, 1, 0, 3, 3, 4);
    bytes.insert(bytes.end(), {0xC4, 0x01, 0xC4, 0x02});   // two of four rows
    FILE* f = FileOf(bytes);
    DVPixData data;
    EXPECT_FALSE(ReadPCX(f, view, &data));
    fclose(f);
    EXPECT_EQ(data.Picture, nullptr);
    // The window draws normally afterwards: the recording was closed.
    xvt_dwin_clear(view->GetWindow(), COLOR_BLUE);
    EXPECT_EQ(xvtp_win_pixels(view->GetWindow()).At(1, 1), Opaque(COLOR_BLUE));
}
