// Drawings under a headless application: a test document type with three tools (rectangle, line
// and oval prototypes), a window type whose palette has the select item, a group item holding the
// three tools and the lock indicator, and a canvas that maps the palette's tool commands to tool
// numbers.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/appl_fixture.h"
#include "framework/command.h"
#include "framework/scroller.h"
#include "foundation/strmhdr.h"
#include "framework/pixmap.h"
#include "pcxenc.h"
#include "persistence/zzbind.h"
#include "platform/toolkit/draw/drawing.h"
#include "drawing/drawcnvs.h"
#include "drawing/drawdoc.h"
#include "drawing/drawwin.h"
#include "drawing/plt.h"
#include "drawing/pltitem.h"
#include "drawing/zoomwin.h"
#include "shapes/absrect.h"
#include "shapes/line.h"
#include "shapes/txtshp.h"

// Commands of the test tools: tool n is kToolTag + n.
constexpr int16_t kToolTag = 30100;
constexpr uint32_t kGroupTag = 30200;
// Images of the tools (any number: a missing picture draws nothing).
constexpr uint32_t kToolImage = 30010;

class TestCanvas : public DVDrawCanvas {
public:
    std::vector<int16_t> commands;   // commands the canvas saw, handled or not

    int32_t GetToolIndex() override
    {
        if (CurrentTool == kSelectToolTag)
            return -1;
        if (CurrentTool >= kToolTag && CurrentTool < kToolTag + 10)
            return CurrentTool - kToolTag;
        return INT32_MIN;
    }
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override
    {
        commands.push_back(tag);
        if (tag == kSelectToolTag || (tag >= kToolTag && tag < kToolTag + 10)) {
            CurrentTool = tag;
            SetToolCursor();
            return 0;
        }
        return DVDrawCanvas::OnCommand(tag, shift, control);
    }
};

class TestDrawWindow : public DVDrawWindow {
public:
    bool withPalette = true;
    bool withCanvas = true;

    TestDrawWindow() { SetWinFlags(WSF_SIZE); }
    DVShapeCollection* MakePaletteItems() override
    {
        if (!withPalette)
            return nullptr;
        auto* items = new DVShapeCollection;
        items->Add(MakeSelectItem(kSelectToolTag));
        auto* group = new DVPaletteItem(kToolImage, kToolTag, kGroupTag, 7, nullptr);
        for (int i = 0; i < 3; ++i)
            group->AddToGroup(new DVPaletteItem(kToolImage + i, kToolTag + i, kToolTag + i, 9, nullptr));
        group->GetSubItems()->GetNth(0)->Selected = 1;
        group->GetSubItems()->NumSelected = 1;
        items->Add(group);
        items->Add(MakeIndicatorItem());
        return items;
    }
    DVDrawCanvas* MakeCanvas() override { return withCanvas ? new TestCanvas : nullptr; }
};

class TestDrawDoc : public DVDrawDoc {
public:
    int32_t tools = 3;
    bool windowPalette = true;
    bool windowCanvas = true;
    int32_t windowMenuBar = 0;   // the base's when 0

    explicit TestDrawDoc(int32_t toolCount = 3) : tools(toolCount) { AddToolPrototypes(); }
    int32_t GetToolCount() override { return tools; }
    DVShape* MakeToolPrototype(int32_t n) override
    {
        switch (n) {
        case 0: return new DVRectShape(DVWRect(0, 0, 0, 0), nullptr);
        case 1: return new DVLineShape(DVWPoint(0, 0), DVWPoint(0, 0), nullptr);
        case 2: return new DVOvalShape(DVWRect(0, 0, 0, 0), nullptr);
        default: return nullptr;
        }
    }
    DVTopLevelWindow* MakeWindow() override
    {
        auto* w = new TestDrawWindow;
        w->withPalette = windowPalette;
        w->withCanvas = windowCanvas;
        if (windowMenuBar != 0)
            w->SetMenuBar(windowMenuBar);
        return w;
    }
    TestCanvas* Canvas() const { return static_cast<TestCanvas*>(GetCanvas()); }
};

class DrawTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        Start(false);
        RegisterPltClasses();
        ZZstatus = 0;
        // The palette's pictures: 20 x 16 pixels, each image in a colour of its own.
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(images.Path().c_str(), &imageDir));
        mkdir(images.File("pcx").c_str(), 0700);
        for (int32_t id : {30001, 30002, 30004, 30005, 30010, 30011, 30012}) {
            ResImage img;
            img.id = id;
            img.width = kImageW;
            img.height = kImageH;
            img.pixels.assign(size_t(kImageW) * kImageH, static_cast<uint8_t>(1 + id % 13));
            for (int x = 0; x < kImageW; ++x)
                img.pixels[x] = 0;   // a black top row
            ASSERT_TRUE(WritePCXFiles(img, images.File("pcx")));
        }
        SetPixmapSource(&pixmaps, &imageDir);
    }
    void TearDown() override
    {
        ZZstatus = 0;
        ApplTest::TearDown();
        SetPixmapSource(nullptr, nullptr);
        pixmaps.Clear();
    }
    static constexpr int kImageW = 20;
    static constexpr int kImageH = 16;
    TempDir images;
    DIRECTORY imageDir{};
    DVPixManager pixmaps;

    // A new document of the test type, attached to the application, with its file at name.
    TestDrawDoc* NewDoc(const std::string& name = "d.drw", int32_t tools = 3)
    {
        auto* d = new TestDrawDoc(tools);
        app->AddChild(d);
        d->InitHeader("Drawing");
        SetFile(d, name);
        return d;
    }
    void SetFile(DVDrawDoc* d, const std::string& name)
    {
        FILE_SPEC spec{};
        xvt_fsys_convert_str_to_fspec(dir.File(name).c_str(), &spec);
        d->SetFileSpec(&spec);
        d->SetHasFileName(1);
    }
    // Opens the document's window with its panes.
    DVDrawWindow* Open(TestDrawDoc* d)
    {
        EXPECT_EQ(d->OpenWindow(), 0);
        return d->GetDrawWindow();
    }
    // A document read from the named file; code gets what the read answered.
    TestDrawDoc* Load(const std::string& name, int32_t tools = 3, int32_t* code = nullptr)
    {
        auto* d = new TestDrawDoc(tools);
        app->AddChild(d);
        SetFile(d, name);
        d->FreeData();
        int32_t c = d->ReadData();
        if (code != nullptr)
            *code = c;
        return d;
    }
    // Frees a document that has no window.
    void Discard(DVDrawDoc* d)
    {
        gError.Clear();
        app->RemoveChild(d);
        d->FreeData();
        delete d;
    }
    static std::vector<std::string> Kinds(DVShapeCollection* c)
    {
        std::vector<std::string> r;
        for (int32_t i = 0; c != nullptr && i < c->NumShapes; ++i) {
            DVShape* s = c->GetNth(i);
            r.push_back(s->IsA(kClsTextShape)   ? "text"
                        : s->IsA(kClsLineShape) ? "line"
                        : s->IsA(kClsOvalShape) ? "oval"
                        : s->IsA(kClsRectShape) ? "rect"
                                                : "other");
        }
        return r;
    }
};
