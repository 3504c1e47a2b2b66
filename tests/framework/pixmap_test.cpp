// Pixmaps and their cache: sharing by Id, purging, the colour and black-and-white files, sizes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app_fixture.h"
#include "framework/pixmap.h"
#include "pcxenc.h"
#include "platform/toolkit/draw/drawing.h"
#include "resources/icons.h"
#include "resources/images.h"
#include "support/assign_to_itself.h"
#include "support/temp_dir.h"

namespace {

// A 100 x 2 image: left half red, right half blue.
ResImage Wide()
{
    // Image 42, 100 wide and 2 high, with pixels filled row by row: the 200 palette indices are 12
    // where x < 50 and 9 elsewhere.
    ResImage img{42, 100, 2, {}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 100; ++x)
            img.pixels.push_back(x < 50 ? 12 : 9);
    return img;
}

}  // namespace

// Each test gets a temporary directory with a pcx subdirectory as the pixmap source, and its own
// manager as the cache, so files and cache entries never leak between tests.
class PixmapTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        view = OpenTopLevel(new DVTopLevelWindow);
        // SetPixmapSource needs cfg, so stop here if the path cannot be converted.
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(tmp.Path().c_str(), &cfg));
        mkdir(tmp.File("pcx").c_str(), 0700);
        SetPixmapSource(&manager, &cfg);
    }
    void TearDown() override
    {
        manager.Clear();
        // Unregister before AppTest tears the window down, so no cached picture outlives it.
        SetPixmapSource(nullptr, nullptr);
        AppTest::TearDown();
    }
    void Write(const ResImage& img, bool colour)
    {
        // Same encoder the decoder tests check, so a load here reads a file known to decode;
        // PCXFileName chooses the colour or black-and-white name.
        std::vector<uint8_t> bytes = EncodePCX(img, colour);
        TempDir::Spit(tmp.File("pcx/" + PCXFileName(img.id, colour)),
                      std::string(bytes.begin(), bytes.end()));
    }

    TempDir tmp;
    DIRECTORY cfg{};
    DVPixManager manager;
    DVTopLevelWindow* view = nullptr;
};

TEST_F(PixmapTest, PixmapsOfOneIdShareTheCachedPictureUntilTheLastLetsGo)
{
    Write(Wide(), true);
    {
        DVPixmap a(42, view);
        DVPixmap b(42, view);
        ASSERT_NE(a.Data, nullptr);
        EXPECT_EQ(a.Data, b.Data);
        // The third reference is the manager's own cache entry.
        EXPECT_EQ(a.RefCount(), 3) << "two pixmaps and the cache";
        AssignToItself(a);
        EXPECT_EQ(a.RefCount(), 3) << "self-assignment keeps data and count";
        DVPixmap c;
        c = b;
        EXPECT_EQ(c.RefCount(), 4);
        EXPECT_EQ(manager.Count(), 1);
    }
    // An entry nobody holds is only purged by a later GetPixmap, so the count is still 1 here.
    EXPECT_EQ(manager.Count(), 1) << "the entry stays until the next look-up";
    manager.GetPixmap(7, view);
    EXPECT_EQ(manager.Count(), 1) << "entry 42 purged; entry 7 (no file) added";
}

TEST_F(PixmapTest, ColourDisplayPrefersTheColourFileAndFallsBack)
{
    ResImage img = Wide();
    Write(img, false);   // only the black-and-white file
    // Display type 1 asks for the colour file first.
    xvt_vobj_set_attr(NULL_WIN, ATTR_DISPLAY_TYPE, 1);
    DVPixmap bw(42, view);
    ASSERT_NE(bw.Data, nullptr) << "b0000042.pcx serves a colour display when c0000042.pcx is missing";
    EXPECT_EQ(bw.Data->Width, 100);

    Write(img, true);
    // Clearing the cache and releasing bw makes the next DVPixmap read the new files instead of
    // reusing the black-and-white data.
    manager.Clear();
    bw.Release();
    for (long display : {1L, 0L}) {
        xvt_vobj_set_attr(NULL_WIN, ATTR_DISPLAY_TYPE, display);
        DVPixmap p(42, view);
        ASSERT_NE(p.Data, nullptr);
        // Top 0, left 0, bottom 2, right 100: the image at full size.
        RCT at{0, 0, 2, 100};
        xvt_dwin_clear(view->GetWindow(), COLOR_WHITE);
        p.Draw(view, &at);
        XvtPixels px = xvtp_win_pixels(view->GetWindow());
        // red shows in colour, black in black and white (red is dark)
        EXPECT_EQ(px.At(10, 0), display ? 0xFFFF0000u : 0xFF000000u) << display;
        p.Release();
        manager.Clear();
    }
}

TEST_F(PixmapTest, NoIdOrNoFileGivesAnEmptyPixmap)
{
    DVPixmap none(0, view);
    EXPECT_EQ(none.Data, nullptr);
    EXPECT_EQ(manager.Count(), 0) << "Id 0 never asks the cache";
    EXPECT_EQ(none.OpenPCXFile(), nullptr);

    DVPixmap missing(99, view);
    EXPECT_EQ(missing.Data, nullptr);
    PNT size{5, 6};
    // No data: the checks expect the point back exactly as initialised.
    missing.GetSize(view, &size);
    EXPECT_EQ(size.h, 6);
    EXPECT_EQ(size.v, 5);
    DVWPoint w = missing.GetWorldSize(view);
    EXPECT_EQ(w.h, 0);
    EXPECT_EQ(w.v, 0);
    missing.Draw(view, DVWRect(0, 0, 1000, 1000));   // draws nothing, does not fail

    // A damaged file reads as a missing one.
    TempDir::Spit(tmp.File("pcx/c0000077.pcx"), std::string(200, '\xFF'));
    DVPixmap bad(77, view);
    EXPECT_EQ(bad.Data, nullptr);
    EXPECT_FALSE(gError.IsPending());
}

TEST_F(PixmapTest, SizesInPixelsAndInWorldUnitsAtFullSize)
{
    Write(Wide(), true);
    // No view yet, so nothing loads until GetSize supplies one.
    DVPixmap p(42);
    EXPECT_EQ(p.Data, nullptr) << "not loaded until needed";
    PNT size{0, 0};
    p.GetSize(view, &size);
    EXPECT_EQ(size.h, 100);
    EXPECT_EQ(size.v, 2);

    view->GetTransform().SetRes(0.0072f, 0.0072f);
    view->GetTransform().SetMag(2.0f);
    DVWPoint w = p.GetWorldSize(view);
    // World size is pixels divided by resolution, truncated: 100 / 0.0072 = 13888.9 gives 13888
    // and 2 / 0.0072 = 277.8 gives 277; the magnification of 2 is not applied.
    EXPECT_EQ(w.h, 13888) << "100 / 0.0072 truncated, whatever the zoom";
    EXPECT_EQ(w.v, 277);
}

TEST_F(PixmapTest, IconsMadeByTheBuildLoadFromTheProgramsConfigurationDirectory)
{
    DIRECTORY built{};
    // Point the cache at the configuration directory the build fills with icon files, not at the
    // test directory.
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(BRENIK_BINARY_DIR "/src/cfg", &built));
    SetPixmapSource(&manager, &built);
    ASSERT_TRUE(ResAddIconImages());
    const ResImage* img = ResFindImage(kIconCategory);
    ASSERT_NE(img, nullptr);
    DVPixmap p(kIconCategory, view);
    ASSERT_NE(p.Data, nullptr);
    RCT at{0, 0, 16, 16};
    xvt_dwin_clear(view->GetWindow(), COLOR_WHITE);
    p.Draw(view, &at);
    XvtPixels px = xvtp_win_pixels(view->GetWindow());
    // Every pixel of the 16 x 16 icon must be the opaque palette colour of its index.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t rgb[3];
            IconPaletteRGB(img->pixels[static_cast<size_t>(y) * 16 + x], rgb);
            uint32_t want = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
            ASSERT_EQ(px.At(x, y), want) << x << "," << y;
        }
}
