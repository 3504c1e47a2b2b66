// The sample project's two diagrams, drawn as a user draws them: the application runs without a
// display, the category is checked out, each diagram is made in the project and opened, its
// shapes are placed with the palette's tools and named by typing on the canvas, and Check In
// saves the category with its documents.
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/appl.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "diagrams/bchclsdg.h"
#include "startup/brenik.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchclssh.h"
#include "diagrams/bchobjdg.h"
#include "project/bchprj.h"
#include "diagrams/bchrelsh.h"
#include "foundation/config.h"
#include "foundation/error.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "drawing/drawcnvs.h"
#include "samplediagrams.h"

namespace {

constexpr const char* kSource = "Sample";   // the data source's section while the tool runs

// A user at a diagram: tools chosen, the mouse pressed, dragged and released, keys typed.
class Hand {
public:
    explicit Hand(DVDrawDoc* doc) : doc_(doc), canvas_(doc->GetCanvas()) {}
    bool Ready() const { return canvas_ != nullptr && doc_->IsReadOnly() == 0; }

    void Drag(int16_t tool, const DVWPoint& a, const DVWPoint& b)
    {
        canvas_->OnCommand(tool, 0, 0);
        Mouse(E_MOUSE_DOWN, a);
        Mouse(E_MOUSE_MOVE, DVWPoint((a.h + b.h) / 2, (a.v + b.v) / 2));
        Mouse(E_MOUSE_MOVE, b);
        Mouse(E_MOUSE_UP, b);
        xvtp_run_pending();
    }
    void Click(int16_t tool, const DVWPoint& at) { Drag(tool, at, at); }
    // Selects what lies at the point and types its name; Escape ends the typing.
    void Name(const DVWPoint& at, const char* text)
    {
        Click(kSelectToolTag, at);
        for (const char* c = text; *c != '\0'; ++c)
            xvtp_key(canvas_->GetWindow(), static_cast<unsigned char>(*c));
        xvtp_key(canvas_->GetWindow(), 27);
        xvtp_run_pending();
    }
    // The newest shape of the class, or null.
    DVShape* Newest(int cls)
    {
        for (int32_t i = doc_->Drawing->NumShapes - 1; i >= 0; --i)
            if (DVShape* s = doc_->Drawing->GetNth(i); s->IsA(cls))
                return s;
        return nullptr;
    }

private:
    void Mouse(EVENT_TYPE type, const DVWPoint& p)
    {
        PNT d = canvas_->GetTransform().WorldToDev(p);
        xvtp_mouse(canvas_->GetWindow(), type, d.h, d.v);
    }

    DVDrawDoc* doc_;
    DVDrawCanvas* canvas_;
};

// A new document of the category, opened; null when either step fails.
DVDrawDoc* NewDiagram(DVPrjData& prj, const char* name, int16_t type)
{
    auto* d = new DVDocRecData;
    RefCntObj record(d);
    d->DocName = name;
    d->GrpId = kSampleCategoryId;
    d->DocType = type;
    if (prj.AddNewDoc(record, NULL_WIN) != 0)
        return nullptr;
    return dynamic_cast<DVDrawDoc*>(prj.OpenDoc(d->GetObjId()));
}

DVBchClsSpec* ClassOf(DVShape* s)
{
    return s != nullptr ? static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(s))->GetClass() : nullptr;
}

// A new document of the category drawn by draw; false when a step fails.
bool DrawDiagram(DVPrjData& prj, const char* name, int16_t type, bool (*draw)(Hand&))
{
    DVDrawDoc* doc = NewDiagram(prj, name, type);
    if (doc == nullptr)
        return false;
    Hand hand(doc);
    return hand.Ready() && draw(hand);
}

// Account above, Savings Account below it inheriting from it, Bank to its right having Accounts.
bool DrawClasses(Hand& hand)
{
    const DVWPoint account(12000, 10000), savings(12000, 33000), bank(44000, 10000);
    DVBchClsSpec* spec[3] = {};
    const struct {
        DVWPoint at;
        const char* name;
    } classes[] = {{account, "Account"}, {savings, "Savings Account"}, {bank, "Bank"}};
    for (int i = 0; i < 3; ++i) {
        hand.Click(kBchClassTool, classes[i].at);
        spec[i] = ClassOf(hand.Newest(kClsBchClsShp));
        if (spec[i] == nullptr)
            return false;
        hand.Name(classes[i].at, classes[i].name);
    }
    hand.Drag(kBchInheritanceTool, savings, account);
    hand.Drag(kBchHasTool, bank, account);
    DVShape* has = hand.Newest(kClsBchClsRelShp);
    DVBchClsRelShp* rel = has != nullptr ? static_cast<DVBchClsRelShp*>(static_cast<DVLineShape*>(has)) : nullptr;
    if (rel == nullptr || rel->GetRel() == nullptr || rel->GetRel()->GetKind() != kRelHas)
        return false;
    FillSampleClasses(spec[0], spec[1], spec[2], rel->GetRel());
    rel->UpdateNameLabel();
    hand.Click(kSelectToolTag, DVWPoint(50000, 40000));
    return true;
}

// A bank and a savings account joined by a link that carries the message AddInterest.
bool DrawObjects(Hand& hand)
{
    const DVWPoint bank(12000, 12000), savings(44000, 12000);
    hand.Click(kBchObjectTool, bank);
    hand.Name(bank, "bank");
    hand.Click(kBchObjectTool, savings);
    hand.Name(savings, "savings");
    hand.Drag(kBchLinkTool, DVWPoint(bank.h - 1000, bank.v + 1000), DVWPoint(savings.h + 1000, savings.v - 1000));
    const DVWPoint middle((bank.h + savings.h) / 2, bank.v);
    hand.Click(kBchMessageTool, middle);
    hand.Name(middle, "AddInterest");
    hand.Click(kSelectToolTag, DVWPoint(50000, 40000));
    return hand.Newest(kClsBchLinkShp) != nullptr && hand.Newest(kClsBchMsgShp) != nullptr;
}

}  // namespace

int32_t DrawSampleDiagrams(const char* dbDir, const char* dbName, const char* prjDir)
{
    if (ErrorPending())
        return gError.GetCode();
    AddGenericBTreeList(gGlobalConfig);
    for (auto [key, value] : {std::pair<const char*, const char*>{"PrjDir", prjDir}, {"DatabaseDir", dbDir},
                              {"DatabaseName", dbName}, {"BTreeList", "Generic"}})
        gUserConfig.SetString(kSource, key, value);
    // The program's own application object, headless, with no configuration files and no data
    // sources of its own.
    auto* app = new DVBchApp;
    app->UseConfig = 0;
    app->UseDataSources = 0;
    app->CurrentUser = strdup("sample");
    if (xvtp_app_start(0, nullptr, DispatchEvent, &app->XvtConfig) == NULL_WIN) {
        gError.SetCode(kErrInternal);
        return gError.GetCode();
    }
    bool drawn = false;
    {
        DVORSADataSource ds{DVString(kSource)};
        DVPrjRecCol list;
        if (ds.Open() == 1 && ds.GetPrjList(list) == 0 && list.Count() > 0) {
            RefCntObj prj(new DVBchORSAPrj(&ds, list.RefAt(0)));
            auto& p = *static_cast<DVBchORSAPrj*>(prj.Get());
            drawn = p.CheckOut(kSampleCategoryId) == 0 &&
                    DrawDiagram(p, "The Bank", kDocTypeClassDiagram, DrawClasses) &&
                    DrawDiagram(p, "Paying Interest", kDocTypeObjectDiagram, DrawObjects) && !ErrorPending();
            int32_t code = gError.GetCode();
            gError.Clear();
            drawn = p.CheckIn(kSampleCategoryId) == 0 && drawn;
            if (code != 0)
                gError.SetCode(code);
            xvtp_app_shutdown();
        } else {
            xvtp_app_shutdown();
        }
    }
    gUserConfig.RemoveSection(kSource);
    if (!drawn && !ErrorPending())
        gError.SetCode(kErrIO);
    return gError.GetCode();
}
