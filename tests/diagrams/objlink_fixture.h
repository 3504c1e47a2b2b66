// Links, self links, messages and data flows on a headless canvas with a document: stand-in
// objects (an octagon outline whose class test answers the object's class index), dialogs run
// modally with the user's clicks scripted at idle, and the drawn raster written out for viewing
// when BRENIK_SHOTS_DIR names a directory.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "diagrams/bchdf.h"
#include "diagrams/bchelem.h"
#include "diagrams/bchlink.h"
#include "diagrams/bchmsg.h"
#include "platform/toolkit/window.h"
#include "shapes/cmd_fixture.h"
#include "shapes/fstpgon.h"

// An octagon inscribed in the shape's box.
class OctagonOutline : public DVFstPgonOutline {
public:
    static OctagonOutline& Get()
    {
        static OctagonOutline o;
        return o;
    }
    void GeneratePoints() override
    {
        static const DVWPoint p[] = {{3000, 0},     {7000, 0},     {10000, 3000}, {10000, 7000}, {7000, 10000},
                                     {3000, 10000}, {0, 7000},     {0, 3000},     {3000, 0}};
        SetRawPoints(p, 9);
    }
    void Build() override { SetBuiltPoints(RawPoints(), RawCount()); }
};

// An object as links see it: a node with an outline; its class test answers code as well.
class StandInObject : public DVNode, public DVFstPgonShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    StandInObject(const DVWRect& r, int code) : DVFstPgonShape(r, nullptr), code(code) {}
    void* GetZZType(int* out) override { return DVFstPgonShape::GetZZType(out); }
    int IsA(int c) override { return (code != 0 && c == code) || DVFstPgonShape::IsA(c); }
    DVShape* GetShape() override { return this; }
    DVNode* AsNode() override { return this; }
    DVFstPgonOutline* GetOutline() override { return &OctagonOutline::Get(); }
    int code;
};

class ObjLinkTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        RegisterBchLinkClasses();
        RegisterBchMsgClasses();
        RegisterBchDataFlowClasses();
        shapes->SetDocument(doc);
    }
    void TearDown() override
    {
        xvtp_set_idle_hook(nullptr);
        CommandTest::TearDown();
    }
    StandInObject* Object(const DVWRect& r, int code = kClsBchObjShp) { return Add(new StandInObject(r, code)); }
    // A link joined as the canvas joins one, without the drag.
    DVBchLinkShp* Link(StandInObject* a, StandInObject* b)
    {
        auto* l = new DVBchLinkShp;
        l->DVEdge::Connect(a, b);
        l->UpdateGeometry(view);
        return Add(l);
    }
    // A self link made by a click at p, as the canvas makes one; null when refused.
    DVBchSelfLinkShp* SelfLinkAt(const DVWPoint& p)
    {
        DVBchSelfLinkShp proto(DVWPoint(0, 0));
        auto* s = static_cast<DVBchSelfLinkShp*>(proto.Clone());
        s->MoveTreeTo(p);
        if (!s->IsCreateSizeValid(view, shapes)) {
            delete s;
            return nullptr;
        }
        return Add(s);
    }
    // A clone of proto dropped with its centre at p, as the canvas places a clicked shape.
    template <class S>
    S* DropAt(const DVWPoint& p)
    {
        S proto(DVWPoint(0, 0));
        auto* s = static_cast<S*>(proto.Clone());
        s->MoveTreeTo(p);
        if (!s->IsCreateSizeValid(view, shapes)) {
            delete s;
            return nullptr;
        }
        return Add(s);
    }
    // The error messages shown since the last call.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> r;
        for (size_t i = seen; i < xvtp_questions().size(); ++i)
            r.push_back(xvtp_questions()[i].text);
        seen = xvtp_questions().size();
        return r;
    }
    // Runs what opens a modal dialog with these steps at idle; false when a step did not run.
    bool Scripted(std::vector<std::function<void(WINDOW)>> steps, const std::function<void()>& open)
    {
        size_t next = 0;
        xvtp_set_idle_hook([&](WINDOW dlg) {
            if (next >= steps.size())
                return false;
            steps[next++](dlg);
            return true;
        });
        open();
        xvtp_set_idle_hook(nullptr);
        return next == steps.size();
    }
    // Which of controls 1 to last the dialog that open runs enables in a read-only document; Cancel
    // closes it.
    std::vector<bool> EnabledWhenReadOnly(int last, const std::function<void()>& open)
    {
        doc->ReadOnly = 1;
        std::vector<bool> enabled;
        EXPECT_TRUE(Scripted({[&](WINDOW d) {
                                  for (int id = 1; id <= last; ++id)
                                      enabled.push_back(Enabled(d, id));
                              },
                              Click(2)},
                             open));
        doc->ReadOnly = 0;
        return enabled;
    }
    static WINDOW Ctl(WINDOW d, int id) { return xvt_win_get_ctl(d, id); }
    static bool Checked(WINDOW d, int id) { return xvt_ctl_is_checked(Ctl(d, id)) != 0; }
    static bool Enabled(WINDOW d, int id) { return xvt_vobj_is_enabled(Ctl(d, id)) != 0; }
    static std::function<void(WINDOW)> Click(int id)
    {
        return [id](WINDOW d) { xvtp_click(Ctl(d, id)); };
    }
    // The radio buttons first..last that are checked, as a string of 0 and 1.
    static std::string Radios(WINDOW d, int first, int last)
    {
        std::string s;
        for (int id = first; id <= last; ++id)
            s += Checked(d, id) ? '1' : '0';
        return s;
    }
    // Writes the canvas as name.png into BRENIK_SHOTS_DIR when it is set.
    void Shot(const char* name)
    {
        const char* dir = std::getenv("BRENIK_SHOTS_DIR");
        if (dir == nullptr)
            return;
        FullRedraw();
        xvtp_canvas(view->GetWindow())->WritePng((std::string(dir) + "/" + name + ".png").c_str());
    }
    bool IsDark(const DVWPoint& p)
    {
        const RCT r = view->GetTransform().WorldToDev(DVWRect(p, p));
        const uint32_t c = Raster().At(r.left, r.top) & 0xFFFFFF;
        return ((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128;
    }
    size_t seen = 0;
};
