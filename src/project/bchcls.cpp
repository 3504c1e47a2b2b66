#include "project/bchcls.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/error.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "platform/toolkit/toolkit.h"
#include "project/bchprj.h"
#include "repository/prjrec.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 6

namespace {

void SetLine(DVTextLine& line, const char* text)
{
    line.ClearText();
    if (text && *text)
        line.SetText(text);
}

const char* LineText(const DVTextLine& line) { return line.GetText() ? line.GetText() : ""; }

DVString Joined(const DVText& text, char sep)
{
    DVString out;
    if (char* t = text.GetText(sep))
        out.Adopt(t);
    return out;
}

}  // namespace

DVBchClsSpec::DVBchClsSpec()
{
    ZZconstructed(this);
    Kind = 0;
    Persistence = 0;
    Concurrency = 0;
    StateMachine = 0;
    SpAttr = 0;
    CodeGenAttr = 0;
}

DVBchClsSpec::~DVBchClsSpec() { ZZdestructed(this); }

// ---- the local object -------------------------------------------------------------------------

void DVBchClsSpec::SetNameString(const char* text, char separator)
{
    // A class name names C++ code and files: it is stored by the rule of names, however it came
    // (a field, the canvas, another category's export), so a tab that came in with it is a blank
    // and what draws nothing is not part of it. A class always has a name: one that shows no
    // character leaves the name it had.
    const std::string name = NameAsGiven(text);
    if (name.empty())
        return;
    DVLclNode::SetNameString(name.c_str(), separator);
    if (HdrFile.Length() == 0 && BodyFile.Length() == 0) {
        DVString n = GetCppName();
        SetLine(HdrFile, n.CStr());
        SetLine(BodyFile, n.CStr());
    }
}

void DVBchClsSpec::FillExpObj(DVExpObjRecData& record)
{
    record.SetObjId(ExpId);
    record.ExpName = Joined(Name, '\n');
    record.ExpType = kExpTypeClass;
    record.GrpId = GetGroupId();
    record.LclId = LclId;
    record.Attr0 = Kind;
}

bool DVBchClsSpec::MatchesExpObj(const DVExpObjRecData& record)
{
    return record.GetObjId() == ExpId && record.ExpName.Compare(Joined(Name, '\n')) == 0 &&
           record.ExpType == kExpTypeClass && record.GrpId == GetGroupId() && record.LclId == LclId &&
           record.Attr0 == Kind;
}

void DVBchClsSpec::Upgrade()
{
    DVLclDBData* db = GetLclDB();
    if (!db || !db->GetMngr())
        return;
    // The store's session is taken with its first id: ids first.
    for (DVBchClsAttr* a = Attributes.First(); a; a = Attributes.Next(a)) {
        if (a->LclId == 0 && (a->LclId = db->GetMngr()->NextLclId()) == 0)
            return;   // no id left: refused and told, the upgrade fails
        if (a->SessionId == 0 && !db->TakeSession())
            return;
        if (a->SessionId == 0)
            a->SessionId = db->GetSessionId();
    }
    for (DVBchClsOp* o = Operations.First(); o; o = Operations.Next(o)) {
        if (o->LclId == 0 && (o->LclId = db->GetMngr()->NextLclId()) == 0)
            return;   // no id left: refused and told, the upgrade fails
        if (o->SessionId == 0 && !db->TakeSession())
            return;
        if (o->SessionId == 0)
            o->SessionId = db->GetSessionId();
    }
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    for (DVBchRelModel* r : rels) {
        if (r->GetRelKind() != kRelHas || r->GetFromClass() != this)
            continue;
        // A connected relation has put its member in place already (a store made by a newer
        // program, or one upgraded before): a class declares each member once.
        if (Attributes.FindRelationAttr(r->GetRelSessionId(), r->GetRelLclId()))
            continue;
        auto* a = new DVBchClsAttr;
        if (!a)
            break;
        a->SessionId = r->GetRelSessionId();
        a->LclId = r->GetRelLclId();
        a->SpAttr = kAttrFromRelation;
        Attributes.Append(a);
    }
}

int32_t DVBchClsSpec::HighestSessionId(bool belowTheTop)
{
    int32_t highest = HigherSession(0, SessionId, belowTheTop);
    for (DVBchClsAttr* a = Attributes.First(); a; a = Attributes.Next(a))
        highest = HigherSession(highest, a->SessionId, belowTheTop);
    for (DVBchClsOp* o = Operations.First(); o; o = Operations.Next(o))
        highest = HigherSession(highest, o->SessionId, belowTheTop);
    return highest;
}

// ---- setters -------------------------------------------------------------------------------------

#define DV_CLS_SETTER(Fn, Type, Field) \
    void DVBchClsSpec::Fn(Type v)      \
    {                                  \
        Field = v;                     \
        IncrementDocChangeCount();     \
    }
DV_CLS_SETTER(SetKind, uint8_t, Kind)
DV_CLS_SETTER(SetPersistence, uint8_t, Persistence)
DV_CLS_SETTER(SetConcurrency, uint8_t, Concurrency)
DV_CLS_SETTER(SetStateMachine, int32_t, StateMachine)
DV_CLS_SETTER(SetSpAttr, uint32_t, SpAttr)
DV_CLS_SETTER(SetCodeGenAttr, uint32_t, CodeGenAttr)
#undef DV_CLS_SETTER

#define DV_CLS_TEXT(Fn, Field)           \
    void DVBchClsSpec::Fn(const char* t) \
    {                                    \
        SetLine(Field, t);               \
        IncrementDocChangeCount();       \
    }
DV_CLS_TEXT(SetCons, Cons)
DV_CLS_TEXT(SetParam, Param)
DV_CLS_TEXT(SetCard, Card)
DV_CLS_TEXT(SetSpCmpl, SpCmpl)
DV_CLS_TEXT(SetHdrFile, HdrFile)
DV_CLS_TEXT(SetBodyFile, BodyFile)
#undef DV_CLS_TEXT

void DVBchClsSpec::SetDef(const char* text, char sep)
{
    Def.SetText(text, sep);
    IncrementDocChangeCount();
}

void DVBchClsSpec::SetResp(const char* text, char sep)
{
    Resp.SetText(text, sep);
    IncrementDocChangeCount();
}

void DVBchClsSpec::SetAttributes(const DVBchClsAttrCol& list)
{
    Attributes = list;
    IncrementDocChangeCount();
}

void DVBchClsSpec::SetOperations(const DVBchClsOpCol& list)
{
    Operations = list;
    IncrementDocChangeCount();
}

DVString DVBchClsSpec::GetDef(char sep) const { return Joined(Def, sep); }
DVString DVBchClsSpec::GetResp(char sep) const { return Joined(Resp, sep); }
const char* DVBchClsSpec::GetParam() const { return LineText(Param); }
const char* DVBchClsSpec::GetCons() const { return LineText(Cons); }
const char* DVBchClsSpec::GetCard() const { return LineText(Card); }
const char* DVBchClsSpec::GetSpCmpl() const { return LineText(SpCmpl); }
const char* DVBchClsSpec::GetHdrFile() const { return LineText(HdrFile); }
const char* DVBchClsSpec::GetBodyFile() const { return LineText(BodyFile); }

DVString DVBchClsSpec::GetCppName() const
{
    DVString out;
    if (char* t = GetNameText()) {
        out = MakeCppName(t);
        delete[] t;
    }
    return out;
}

DVString DVBchClsSpec::GetShownName() const
{
    DVString out;
    if (char* t = GetNameText()) {
        for (char* c = t; *c != '\0'; ++c)
            if (*c == '\n')
                *c = ' ';
        out.Adopt(t);
    }
    return out;
}

void DVBchClsSpec::GetRelations(std::vector<DVBchRelModel*>& out) const
{
    DVLclEdgeIter it(const_cast<DVBchClsSpec*>(this));
    while (DVLclEdge* e = it.Next())
        if (auto* r = dynamic_cast<DVBchRelModel*>(e))
            out.push_back(r);
}

// ---- equality, export, ids -----------------------------------------------------------------------

bool DVBchClsSpec::IsEqual(const DVBchClsSpec& o) const
{
    return Joined(Name, '\n').Compare(Joined(o.Name, '\n')) == 0 && Kind == o.Kind &&
           Persistence == o.Persistence && Concurrency == o.Concurrency && StateMachine == o.StateMachine &&
           SpAttr == o.SpAttr && CodeGenAttr == o.CodeGenAttr;
}

void DVBchClsSpec::Assign(const DVBchClsSpec& o)
{
    SetName(o);
    Kind = o.Kind;
    Persistence = o.Persistence;
    Concurrency = o.Concurrency;
    StateMachine = o.StateMachine;
    SpAttr = o.SpAttr;
    CodeGenAttr = o.CodeGenAttr;
    IncrementDocChangeCount();
}

DVBchClsSpec* DVBchClsSpec::GetExportedClass(RefCntObj& holder)
{
    if (Access != kAccessImported)
        return nullptr;
    DVPrjData* prj = GetPrjData();
    if (!prj)
        return nullptr;
    DVBchClsSpec* found = nullptr;
    if (prj->Begin() == 0) {
        RefCntObj exp, group;
        if (prj->FindObj(exp, ExpId, kObjTypeExpObj) == 0) {
            auto* e = dynamic_cast<DVExpObjRecData*>(exp.Get());
            if (e && prj->FindObj(group, e->GrpId, kObjTypeDocGrp) == 0 && prj->OpenLclDB(holder, group) == 0) {
                if (auto* db = dynamic_cast<DVLclDBData*>(holder.Get()))
                    found = dynamic_cast<DVBchClsSpec*>(db->FindByLclId(e->LclId));
            }
        }
    }
    prj->End();
    return found;
}

bool DVBchClsSpec::StampAttr(DVBchClsAttr* attr)
{
    DVLclDBData* db = GetLclDB();
    if (!attr || !db || !db->GetMngr())
        return true;
    attr->LclId = db->GetMngr()->NextLclId();   // takes the store's session first
    attr->SessionId = db->GetSessionId();
    return attr->LclId != 0;
}

bool DVBchClsSpec::StampOp(DVBchClsOp* op)
{
    DVLclDBData* db = GetLclDB();
    if (!op || !db || !db->GetMngr())
        return true;
    op->LclId = db->GetMngr()->NextLclId();   // takes the store's session first
    op->SessionId = db->GetSessionId();
    return op->LclId != 0;
}

// ---- source directory and generation -------------------------------------------------------------

bool DVBchClsSpec::CheckSrcDir(DVString& dir)
{
    auto* prj = dynamic_cast<DVBchPrj*>(GetPrjData());
    if (!prj)
        return false;
    int32_t group = GetGroupId();
    dir = prj->GetSrcDir(group);
    if (dir.Length() == 0) {
        DVString asked;
        prj->SetSrcDir(group, asked);
        dir = prj->GetSrcDir(group);
        if (dir.Length() == 0)
            return false;
    }
    // The generator names every file by a path built from dir, so the directory is only tried:
    // the current directory stays the user's, where the next file dialog opens. A link on its way
    // that the walk does not follow is the run's to tell, naming it.
    DIRECTORY d;
    return xvt_fsys_convert_str_to_dir(dir.CStr(), &d) && (DirExists(&d) || !RefusedOnTheWay(d.path, "It").empty());
}

namespace {

// Whether code of the class may go into its source directory dir now (DVBchPrj::MayGenerateInSrcDir).
bool MayGenerateIn(DVBchClsSpec& cls, const DVString& dir)
{
    auto* prj = dynamic_cast<DVBchPrj*>(cls.GetPrjData());
    return prj != nullptr && prj->MayGenerateInSrcDir(cls.GetGroupId(), dir.CStr());
}

}  // namespace

// Each within a run (the caller's, else one of its own), so that the source directory judged is
// the one that the files go into.
void DVBchClsSpec::MakeBackups()
{
    if (NamesItsArguments())
        return;
    DVBchGenRun run;
    DVString dir;
    if (CheckSrcDir(dir) && MayGenerateIn(*this, dir))
        MakeBackupsIn(dir.CStr());
}

void DVBchClsSpec::GenerateCode()
{
    if (Access == kAccessImported || GetCppName().Length() == 0)
        return;
    DVBchGenRun run;
    // An instantiated class that names its arguments has no files: no source directory is asked
    // for, and generation only tells a name that cannot stand in code.
    if (NamesItsArguments()) {
        GenerateCodeIn(nullptr);
        return;
    }
    DVString dir;
    if (CheckSrcDir(dir) && MayGenerateIn(*this, dir))
        GenerateCodeIn(dir.CStr());
}

namespace {

void OpenGenerated(DVBchClsSpec* cls, const DVString& path)
{
    DVString dir;
    if (path.Length() == 0)
        return;
    // Only what the generator would write is opened: a name that leads out of the source
    // directory is refused.
    if (!StaysInSourceDir(path.CStr())) {
        xvt_dm_post_error("Cannot open %s: the name leads outside the source directory.",
                          QuotedText(path.CStr()).c_str());
        return;
    }
    if (!cls->CheckSrcDir(dir))
        return;
    std::string full = std::string(dir.CStr()) + "/" + path.CStr();
    FILE_SPEC spec;
    DVApp* app = GetDVApp();
    if (app && xvt_fsys_convert_str_to_fspec(full.c_str(), &spec) && FileExists(&spec)) {
        // Generated code is text, whatever its extension.
        app->OpenDocumentFile(&spec, true);
        return;
    }
    xvt_dm_post_error("%s not found", QuotedText(path.CStr()).c_str());
}

}  // namespace

void DVBchClsSpec::OpenHeader() { OpenGenerated(this, GetHeaderPath()); }
void DVBchClsSpec::OpenBody() { OpenGenerated(this, GetBodyPath()); }

// ---- sorted classes ---------------------------------------------------------------------------------

DVBchClsSortedCol::DVBchClsSortedCol() { ZZconstructed(this); }
DVBchClsSortedCol::~DVBchClsSortedCol() { ZZdestructed(this); }

int DVBchClsSortedCol::CompareNames(DVLclObjPtr* a, DVLclObjPtr* b)
{
    if (!a || !b)
        return 0;
    auto* ca = dynamic_cast<DVBchClsSpec*>(a->Obj);
    auto* cb = dynamic_cast<DVBchClsSpec*>(b->Obj);
    if (!ca || !cb)
        return 0;
    return ca->GetCppName().CompareNoCase(cb->GetCppName());
}

void DVBchClsSortedCol::Sort() { DVLclObjSortedColOrg.Sort(&CompareNames, this); }

void RegisterBchModelClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterLclDBClasses();
    RegisterBchMemberClasses();
    ZZregister<DVBchClsSortedCol>();
    ZZregister<DVBchClsSpec>();
}
