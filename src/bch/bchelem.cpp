/*
 * Ties diagram shapes to objects in the document's local store, and gives element shapes their
 * name labels. DVBchGetLinkEnv gathers, from a shape's collection, the document, its store, the
 * store's manager, the Doc record's id and the project data. Create uses that to add a new model
 * object and record the shape's address on it. Resolve finds the object again by its local id, and
 * Release drops both the link and the address.
 */
#include "bch/bchelem.h"

#include "app/document.h"
#include "app/lcldb.h"
#include "app/prjdb.h"
#include "bch/bchcls.h"
#include "bch/bchclsrl.h"
#include "shape/shape.h"
#include "shape/shpcmds.h"
#include "shape/txtshp.h"
#include "shape/shpcol.h"

bool DVBchGetLinkEnv(DVShape* shape, DVBchLinkEnv& env)
{
    // The environment is reset first. On a false answer the fields filled so far stay set, so
    // callers check the answer, not the fields.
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
    // A shape's address on a model object is the pair of this Doc record id and the shape id.
    env.docId = record.Get()->ObjId();
    env.prjData = env.lclDB->GetProjectData();
    return true;
}

DVPrjData* DVBchGetPrjData(DVShape* shape, RefCntObj& holder)
{
    // The returned pointer comes from holder, so callers use it only while holder still holds the
    // handle.
    holder = RefCntObj();
    DVShapeCollection* col = shape != nullptr ? shape->GetCollection() : nullptr;
    if (col == nullptr || col->GetDocument() == nullptr)
        return nullptr;
    holder = col->GetDocument()->GetPrjData();
    return static_cast<DVPrjData*>(holder.Get());
}

void DVBchModelLink::Resolve(DVShape* shape)
{
    // Shape id 0 means the link was never created, so there is nothing to find.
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
    // Without a manager, Model is cleared.
    Model = mngr != nullptr ? mngr->FindByLclId(LclId) : nullptr;
}

void DVBchModelLink::Release(DVShape*)
{
    // Model is cleared before the address is removed, so the link is already gone while the object
    // forgets this shape.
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
    // Any earlier link is released first, so the old object loses this shape's address before a
    // new object is made.
    Release(shape);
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
    // Shape ids come from the store's counter, which is incremented before use. The first id is
    // therefore 1, and 0 stays free to mean unlinked, as Resolve checks.
    ShpId = ++env.mngr->LclIdCtr;
    obj->AddShpAddr(env.docId, ShpId);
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
    // Shapes that are not text shapes are ignored, and so is a null label.
    if (label != nullptr && label->IsA(kClsTextShape))
        static_cast<DVTextShape*>(label)->SetText(text, '\n');
}

char* DVBchGetLabelText(DVShape* label)
{
    if (label == nullptr || !label->IsA(kClsTextShape))
        return nullptr;
    // The caller gets a heap copy with its lines joined by newlines, or null for a shape that is
    // not a text shape.
    return static_cast<DVTextShape*>(label)->Txt.GetText('\n');
}

DVCommand* DVBchNewTypingCommand(DVShape* label, DVWindow*, DVShapeCollection* collection)
{
    if (label == nullptr || !label->IsA(kClsTextShape))
        return nullptr;
    // Null means the shape cannot take typing. Otherwise the command edits the label within the
    // given collection.
    return new DVTypingCommand(static_cast<DVTextShape*>(label), collection);
}

int DVBchRelationKind(DVShape* relation)
{
    DVLclObj* model = relation != nullptr ? relation->GetModelObject() : nullptr;
    // Answers -1 for no shape, no model, or a model that is not a relation. Otherwise it answers
    // the relation spec's kind.
    if (model == nullptr || model->GetType() != kKindRelation)
        return -1;
    return static_cast<DVBchClsRelSpec*>(static_cast<DVLclEdge*>(model))->GetKind();
}
