// Copy then Paste of 2,000 selected shapes through the clipboard's "DVCN" data (the selection's
// copy marked, trimmed, moved to the origin, counted, written into clipboard memory, a picture
// beside it; then read back, checked and centred), against writing the same shapes' object image
// into memory and reading it back. Prints the time of each and their ratio; then the same for the
// draw canvas's Copy and Paste commands as the user runs them (the drawing's deep copy first, the
// pasted shapes posted as an undoable change, undone again).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "drawing/drawcnvs.h"
#include "drawing/drawcnvs_edit.h"
#include "drawing/drawdoc.h"
#include "drawing/drawwin.h"
#include "foundation/memstrm.h"
#include "foundation/strmhdr.h"
#include "framework/command.h"
#include "framework/document.h"
#include "framework/evnthdlr.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "shapes/absrect.h"
#include "shapes/shpcol.h"

#include "bench_app.h"

namespace {

constexpr int kShapes = 2000, kRuns = 5;

class BenchDoc : public DVDocument {
public:
    const char* GetDocType() override { return "DVD"; }
};

class BenchCanvas : public DVDrawCanvas {
public:
    int32_t GetToolIndex() override { return -1; }
};
class BenchWindow : public DVDrawWindow {
public:
    DVDrawCanvas* MakeCanvas() override { return new BenchCanvas; }
};
class BenchDrawDoc : public DVDrawDoc {
public:
    DVTopLevelWindow* MakeWindow() override { return new BenchWindow; }
};

// The selection's copy as the document hands it to Copy.
DVShapeCollection* CopyOf(DVShapeCollection& drawing)
{
    auto* copy = new DVShapeCollection;
    for (int32_t i = 0; i < drawing.NumShapes; ++i) {
        DVShape* c = drawing.GetNth(i)->Clone();
        copy->Add(c);
        copy->Select(c, nullptr);
    }
    return copy;
}

}  // namespace

int main()
{
    DVTopLevelWindow* app = StartBenchApp();
    if (app == nullptr)
        return 1;
    RCT rect{0, 0, 600, 800};
    DVWindow* view = OpenBenchView(app, rect);
    if (view == nullptr)
        return 1;
    view->GetTransform().Set(DVWPoint(0, 0), rect, 96.0f / 10000.0f, 96.0f / 10000.0f, 1.0f, 1.0f);
    BenchDoc doc;
    doc.InitHeader("DVD");

    DVShapeCollection drawing;
    for (int i = 0; i < kShapes; ++i) {
        int32_t x = (i % 50) * 2000, y = (i / 50) * 2000;
        DVShape* s = new DVRectShape(DVWRect(x, y, x + 1500, y + 1500), nullptr);
        drawing.Add(s);
        drawing.Select(s, nullptr);
    }

    int pasted = 0;
    double clip = BestMs(kRuns, [&] {
        DVCopySelection(CopyOf(drawing), view, [&](DVShapeCollection* c) {
            DVPutClipPicture(view, c);
            return DVPutClipData(&doc, c);
        });
        if (!xvt_cb_open(FALSE))
            return;
        long size = 0;
        char* data = xvt_cb_get_data(CB_APPL, kDrawClipFormat, &size);
        DVShapeCollection* in = data != nullptr ? DVReadClipData(&doc, data, size) : nullptr;
        xvt_cb_close();
        if (in != nullptr) {
            DVCentrePasted(in, view);
            pasted = in->NumShapes;
            DVDestroyCollection(in);
        }
    });
    double image = BestMs(kRuns, [&] {
        DVShapeCollection* copy = CopyOf(drawing);
        DVMemStream m;
        doc.GetStreamHeader()->Write(m);
        void* roots[1] = {copy};
        const char* names[1] = {"DVShapeCollection"};
        WriteObjectImage(0, kImageMediumStream, 1, &m, 1, roots, names);
        DVDestroyCollection(copy);
        m.SetPosition(0, 0);
        DVStreamHeader h;
        h.Read(m);
        void* back[1] = {nullptr};
        const char* backNames[1] = {"DVShapeCollection"};
        ReadObjectImage(0, kImageMediumStream, 1, &m, 1, back, backNames);
        DVDestroyCollection(static_cast<DVShapeCollection*>(back[0]));
    });
    std::printf("clipboard: copy then paste of %d shapes (%d pasted): %.2f ms\n", kShapes, pasted, clip);
    std::printf("clipboard: object image to and from memory:        %.2f ms\n", image);
    std::printf("clipboard: ratio copy+paste / image round trip:    %.2f\n", image > 0 ? clip / image : 0.0);

    // The user's commands on a drawing of the same shapes in a draw window.
    auto* drawDoc = new BenchDrawDoc;
    app->AddChild(drawDoc);
    drawDoc->InitHeader("Drawing");
    for (int i = 0; i < kShapes; ++i) {
        int32_t x = (i % 50) * 2000, y = (i / 50) * 2000;
        drawDoc->GetDrawing()->Add(new DVRectShape(DVWRect(x, y, x + 1500, y + 1500), nullptr));
    }
    if (drawDoc->OpenWindow() != 0 || drawDoc->GetCanvas() == nullptr) {
        std::fprintf(stderr, "no draw window\n");
        return 1;
    }
    DVDrawCanvas* canvas = drawDoc->GetCanvas();
    DVShapeCollection* shapes = drawDoc->GetDrawing();
    int shown = 0;
    double commands = BestMs(kRuns, [&] {
        shapes->SelectAll(nullptr);
        canvas->Copy();
        canvas->Paste();
        shown = shapes->NumSelected;
        // Undone and dropped: the drawing is as it was for the next run.
        canvas->GetTopCommand()->UndoRedo();
        canvas->ClearHistory();
    });
    std::printf("canvas:    Copy then Paste commands, %d shapes (%d pasted): %.2f ms\n", kShapes, shown, commands);
    std::printf("canvas:    ratio commands / image round trip:      %.2f\n", image > 0 ? commands / image : 0.0);
    drawing.DestroyAll();
    return 0;
}
