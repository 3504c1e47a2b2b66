#include "diagrams/bchelem.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/document.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"
#include "foundation/console.h"
#include "foundation/quoted.h"
#include "foundation/error.h"
#include "project/bchcls.h"
#include "diagrams/bchclsrl.h"
#include "shapes/shape.h"
#include "shapes/shpcmds.h"
#include "shapes/txtshp.h"
#include "shapes/shpcol.h"
#include "shapes/shpfnctr.h"
#include "drawing/drawdoc_db.h"
#include "platform/toolkit/toolkit.h"

bool DVBchGetLinkEnv(DVShape* shape, DVBchLinkEnv& env)
{
    env = DVBchLinkEnv();
    if (shape == nullptr)
        return false;
    DVShapeCollection* col = shape->GetCollection();
    if (col == nullptr || col->GetDocument() == nullptr)
        return false;
    env.doc = col->GetDocument();
    env.lclDBHandle = env.doc->GetLclDB();
    if (env.lclDBHandle.Get() == nullptr)
        return false;
    env.lclDB = static_cast<DVLclDBData*>(env.lclDBHandle.Get());
    env.mngr = env.lclDB->GetMngr();
    if (env.mngr == nullptr)
        return false;
    RefCntObj record = env.doc->GetDocRecord();
    if (record.Get() == nullptr)
        return false;
    env.docId = record.Get()->ObjId();
    env.prjData = env.lclDB->GetProjectData();
    return true;
}

DVPrjData* DVBchGetPrjData(DVShape* shape, RefCntObj& holder)
{
    holder = RefCntObj();
    DVShapeCollection* col = shape != nullptr ? shape->GetCollection() : nullptr;
    if (col == nullptr || col->GetDocument() == nullptr)
        return nullptr;
    holder = col->GetDocument()->GetPrjData();
    return static_cast<DVPrjData*>(holder.Get());
}

void DVBchModelLink::Resolve(DVShape* shape)
{
    if (ShpId == 0)
        return;
    DVBchLinkEnv env;
    DVShapeCollection* col = shape->GetCollection();
    if (col == nullptr || col->GetDocument() == nullptr)
        return;
    RefCntObj db = col->GetDocument()->GetLclDB();
    if (db.Get() == nullptr)
        return;
    DVLclObjMngr* mngr = static_cast<DVLclDBData*>(db.Get())->GetMngr();
    Model = mngr != nullptr ? mngr->FindByLclId(LclId) : nullptr;
}

void DVBchModelLink::Release(DVShape*)
{
    DVLclObj* obj = Model;
    Model = nullptr;
    if (obj != nullptr)
        obj->RemoveShpAddr(ShpId);
}

void DVBchModelLink::Create(DVShape* shape, DVLclObj* (*make)(DVShape* shape))
{
    DVBchLinkEnv env;
    if (!DVBchGetLinkEnv(shape, env))
        return;
    Release(shape);
    if (!env.mngr->IdsLeft(2)) {
        gError.Clear();   // told in a box: nothing is linked
        return;
    }
    DVLclObj* obj = make(shape);
    if (obj == nullptr)
        return;
    env.mngr->Add(obj);
    if (obj->GetMngr() != env.mngr) {
        // The store refused it: nothing is linked.
        delete obj;
        return;
    }
    Model = obj;
    LclId = obj->LclId;
    ShpId = env.mngr->NextLclId();
    obj->AddShpAddr(env.docId, ShpId);
}

bool DVBchStoreHasIdsToLink(DVShapeCollection* collection)
{
    if (collection == nullptr || collection->GetDocument() == nullptr)
        return true;
    RefCntObj db = collection->GetDocument()->GetLclDB();
    DVLclObjMngr* mngr = db.Get() != nullptr ? static_cast<DVLclDBData*>(db.Get())->GetMngr() : nullptr;
    if (mngr == nullptr || mngr->IdsLeft(2))
        return true;
    gError.Clear();
    return false;
}

// ---- name labels ------------------------------------------------------------------------------

DVShape* DVBchAddNameLabel(DVShape* element, const DVWRect& box, uint32_t justify)
{
    auto* label = new DVLabel(box, nullptr);
    if (label == nullptr)
        return nullptr;
    label->Tag = kShapeTagLabel;
    label->SetOpaqueText(0);
    label->SetFontSize(9);
    label->SetJustify(justify);
    element->AddChild(label);
    return label;
}

void DVBchSetLabelText(DVShape* label, const char* text)
{
    if (label != nullptr && label->IsA(kClsTextShape))
        static_cast<DVTextShape*>(label)->SetText(text, '\n');
}

char* DVBchGetLabelText(DVShape* label)
{
    if (label == nullptr || !label->IsA(kClsTextShape))
        return nullptr;
    return static_cast<DVTextShape*>(label)->Txt.GetText('\n');
}

void DVBchTakeTypedName(DVShape* label)
{
    std::unique_ptr<char[]> text(DVBchGetLabelText(label));
    bool told = false;
    const std::string name = text != nullptr ? NameAsTyped(text.get(), &told) : std::string();
    if (told)
        DVBchSetLabelText(label, name.c_str());
}

DVCommand* DVBchNewTypingCommand(DVShape* label, DVWindow*, DVShapeCollection* collection)
{
    if (label == nullptr || !label->IsA(kClsTextShape))
        return nullptr;
    return new DVTypingCommand(static_cast<DVTextShape*>(label), collection);
}

// ---- elements that the store does not hold --------------------------------------------------

namespace {

std::string LabelOf(DVShape* shape)
{
    std::unique_ptr<char[]> text(shape != nullptr ? DVBchGetLabelText(shape->FindChild(kShapeTagLabel)) : nullptr);
    std::string name = text != nullptr ? text.get() : "";
    for (char& c : name)
        if (c == '\n')
            c = ' ';
    return QuotedText(name);
}

// class "Account"; a relation without a name by the names of its ends (the relation from
// "Savings Account" to "Account").
std::string ElementName(DVShape* shape)
{
    const std::string name = LabelOf(shape);
    const char* kind = shape->IsA(kClsBchClsShp)      ? "class"
                       : shape->IsA(kClsBchCatShp)    ? "category"
                       : shape->IsA(kClsBchClsRelShp) ? "relation"
                                                      : "element";
    if (!name.empty())
        return std::string(kind) + " \"" + name + "\"";
    DVEdge* edge = shape->AsEdge();
    DVNode* from = edge != nullptr ? edge->GetFrom() : nullptr;
    DVNode* to = edge != nullptr ? edge->GetTo() : nullptr;
    if (from != nullptr && to != nullptr)
        return std::string("the ") + kind + " from \"" + LabelOf(from->GetShape()) + "\" to \"" +
               LabelOf(to->GetShape()) + "\"";
    return std::string("an unnamed ") + kind;
}

// What the messages name: the category, its store's file, the diagram's file and its name.
struct Names {
    std::string category;
    std::string store;
    std::string diagramFile;
    std::string diagram;
};

Names NamesOf(DVDocument* doc)
{
    Names names;
    if (auto* db = dynamic_cast<DVDbDrawDoc*>(doc)) {
        DVString group;
        db->GetGroupName(group);
        names.category = QuotedText(group.CStr());
        if (DVDocRecData* record = db->GetRecord())
            names.diagram = QuotedText(record->DocName.CStr());
    }
    RefCntObj store = doc != nullptr ? doc->GetLclDB() : RefCntObj();
    if (auto* lcl = static_cast<DVLclDBData*>(store.Get())) {
        std::unique_ptr<char[]> path(lcl->GetFileName());
        names.store = path != nullptr ? path.get() : "";
    }
    std::unique_ptr<char[]> path(doc != nullptr ? doc->GetFileName() : nullptr);
    names.diagramFile = path != nullptr ? path.get() : "";
    return names;
}

}  // namespace

bool DVBchIsUnheld(DVShape* shape)
{
    DVBchLinkEnv env;
    if (shape == nullptr || shape->GetShpId() == 0 || !DVBchGetLinkEnv(shape, env))
        return false;
    const int32_t kind = shape->IsA(kClsBchClsShp)      ? kKindClass
                         : shape->IsA(kClsBchCatShp)    ? kKindCategory
                         : shape->IsA(kClsBchClsRelShp) ? kKindRelation
                                                        : 0;
    DVLclObj* model = shape->GetModelObject();
    return kind != 0 && (model == nullptr || model->GetType() != kind);
}

void DVBchTellUnheld(DVDbDrawDoc* diagram)
{
    if (diagram == nullptr || diagram->Drawing == nullptr)
        return;
    struct Unheld : DVShapeFunctor {
        std::vector<std::string> names;
        void Apply(DVShape* s) override
        {
            if (DVBchIsUnheld(s))
                names.push_back(ElementName(s));
        }
    } unheld;
    diagram->Drawing->ForEach(unheld);
    if (unheld.names.empty())
        return;
    std::string listed;   // "a", "a and b", "a, b and c"
    for (size_t i = 0; i < unheld.names.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == unheld.names.size() ? " and " : ", ") + unheld.names[i];
    const Names names = NamesOf(diagram);
    ConsolePutLineOrHold(("Store " + names.store + " of category \"" + names.category + "\" does not hold what diagram " +
                          names.diagramFile + " (\"" + names.diagram + "\") shows: " + listed +
                          ". Their shapes are kept as they are, and nothing was written; the store may be older "
                          "than the diagram (put back alone from a backup).")
                             .c_str());
    xvt_dm_post_warning("The diagram \"%s\" shows what the store of category \"%s\" does not hold: %s.\n\n"
                        "Their shapes are kept as they are, and nothing was written. The store's file, %s, may be "
                        "older than the diagram (put back alone from a backup): a store as new as the diagram "
                        "shows them again.",
                        names.diagram.c_str(), names.category.c_str(), listed.c_str(), names.store.c_str());
}

bool DVBchTellUnheldShape(DVShape* shape)
{
    if (!DVBchIsUnheld(shape))
        return false;
    const Names names = NamesOf(shape->GetCollection()->GetDocument());
    std::string what = ElementName(shape);
    ConsolePutLineOrHold(("Store " + names.store + " of category \"" + names.category + "\" does not hold " + what +
                          ", which diagram " + names.diagramFile + " (\"" + names.diagram + "\") shows.")
                             .c_str());
    what[0] = static_cast<char>(toupper(static_cast<unsigned char>(what[0])));
    xvt_dm_post_error("%s is not in the store of category \"%s\", so it cannot be opened. The store's file, %s, "
                      "may be older than the diagram (put back alone from a backup).",
                      what.c_str(), names.category.c_str(), names.store.c_str());
    return true;
}

int DVBchRelationKind(DVShape* relation)
{
    DVLclObj* model = relation != nullptr ? relation->GetModelObject() : nullptr;
    if (model == nullptr || model->GetType() != kKindRelation)
        return -1;
    return static_cast<DVBchClsRelSpec*>(static_cast<DVLclEdge*>(model))->GetKind();
}
