/*
 * Links Booch shapes to model objects in their category's local object store, and reports what the
 * store or the files hold otherwise than the drawing expects. Store access always runs the same
 * chain: shape, collection, document, local store, manager, document record; any missing link
 * makes an operation do nothing. Name labels are text-shape children found by tag, with typed
 * names normalised before they are kept. The reporting functions walk the drawing with a
 * DVShapeFunctor, collect kind words and names, then post one message box and, for missing
 * elements, a console line.
 */
#include "diagrams/bchelem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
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
#include "platform/os/utf8.h"
#include "platform/toolkit/toolkit.h"

bool DVBchGetLinkEnv(DVShape* shape, DVBchLinkEnv& env)
{
    // The context is reset first, so a failed lookup never leaves pointers from an earlier call in
    // env.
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
    // docId is the record's ObjId, the first half of every shape address this document adds.
    env.docId = record.Get()->ObjId();
    env.prjData = env.lclDB->GetProjectData();
    return true;
}

DVPrjData* DVBchGetPrjData(DVShape* shape, RefCntObj& holder)
{
    // The holder owns the reference; the returned pointer is only good while holder keeps it.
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
    // Model stays null when the manager is missing or holds nothing under LclId.
    Model = mngr != nullptr ? mngr->FindByLclId(LclId) : nullptr;
}

void DVBchModelLink::Release(DVShape*)
{
    DVLclObj* obj = Model;
    // Model is cleared before RemoveShpAddr because removing the last address may delete the
    // object, and the link must never keep a pointer to it.
    Model = nullptr;
    if (obj != nullptr)
        obj->RemoveShpAddr(ShpId);
}

void DVBchModelLink::Create(DVShape* shape, DVLclObj* (*make)(DVShape* shape))
{
    DVBchLinkEnv env;
    if (!DVBchGetLinkEnv(shape, env))
        return;
    // The old object is released before the ids are checked, so a link that fails for lack of ids
    // ends with no model object.
    Release(shape);
    // Two ids are needed: one that Add gives the new object and one taken next as ShpId.
    if (!env.mngr->IdsLeft(2)) {
        gError.Clear();   // told in a box: nothing is linked
        return;
    }
    DVLclObj* obj = make(shape);
    if (obj == nullptr)
        return;
    env.mngr->Add(obj);
    // The manager is compared after Add to see whether the object was taken; a refused object is
    // still owned here and is deleted.
    if (obj->GetMngr() != env.mngr) {
        // The store refused it: nothing is linked.
        delete obj;
        return;
    }
    Model = obj;
    // LclId is read after Add because Add assigns it; ShpId then comes from the same counter, so
    // the two never match.
    LclId = obj->LclId;
    ShpId = env.mngr->NextLclId();
    obj->AddShpAddr(env.docId, ShpId);
}

bool DVBchStoreHasIdsToLink(DVShapeCollection* collection)
{
    // With no document, store or manager there is nothing to link against, so drawing is allowed.
    if (collection == nullptr || collection->GetDocument() == nullptr)
        return true;
    RefCntObj db = collection->GetDocument()->GetLclDB();
    DVLclObjMngr* mngr = db.Get() != nullptr ? static_cast<DVLclDBData*>(db.Get())->GetMngr() : nullptr;
    if (mngr == nullptr || mngr->IdsLeft(2))
        return true;
    // The shortage has been reported already, so the error is cleared and nothing stays pending.
    gError.Clear();
    return false;
}

// ---- name labels ------------------------------------------------------------------------------

DVShape* DVBchAddNameLabel(DVShape* element, const DVWRect& box, uint32_t justify)
{
    auto* label = new DVLabel(box, nullptr);
    if (label == nullptr)
        return nullptr;
    // The label tag is what FindChild looks up for the name of an element.
    label->Tag = kShapeTagLabel;
    label->SetOpaqueText(0);
    label->SetFontSize(9);
    label->SetJustify(justify);
    element->AddChild(label);
    return label;
}

void DVBchSetLabelText(DVShape* label, const char* text)
{
    // Null and non-text shapes are ignored without error.
    if (label != nullptr && label->IsA(kClsTextShape))
        static_cast<DVTextShape*>(label)->SetText(text, '\n');
}

char* DVBchGetLabelText(DVShape* label)
{
    if (label == nullptr || !label->IsA(kClsTextShape))
        return nullptr;
    // The caller owns the returned new[] string.
    return static_cast<DVTextShape*>(label)->Txt.GetText('\n');
}

std::string DVBchTakeTypedName(DVShape* label)
{
    std::unique_ptr<char[]> text(DVBchGetLabelText(label));
    // A missing text gives an empty name, and the label is left untouched.
    const std::string name = text != nullptr ? NameAsTyped(text.get()) : std::string();
    // The label is rewritten only when the rule changed the text and left a name; an empty result
    // keeps the old text for the element to restore.
    if (!name.empty() && name != text.get())
        DVBchSetLabelText(label, name.c_str());
    return name;
}

namespace {

// Typing into a name label, however it ends (Return and Escape, Tab, a click elsewhere, a command,
// the window's close): a name in which nothing draws by the rule of every name field (combining
// marks with no character before them, say) is no name, and the label gets its former text back as
// an emptied one does, so that what a store holds is what the rule makes.
class DVBchNameTypingCommand : public DVTypingCommand {
public:
    using DVTypingCommand::DVTypingCommand;
    bool TypedNone() override
    {
        // With no shape or no text the answer is false, so only a text that the rule empties
        // counts as typing none.
        std::unique_ptr<char[]> text(Shape != nullptr ? Shape->Txt.GetText('\n') : nullptr);
        return text != nullptr && NameAsGiven(text.get()).empty();
    }
};

}  // namespace

DVCommand* DVBchNewTypingCommand(DVShape* label, DVWindow*, DVShapeCollection* collection)
{
    // Null, or a shape that is not a text shape, gives no command.
    if (label == nullptr || !label->IsA(kClsTextShape))
        return nullptr;
    return new DVBchNameTypingCommand(static_cast<DVTextShape*>(label), collection);
}

// ---- elements that the store does not hold --------------------------------------------------

namespace {

std::string LabelOf(DVShape* shape)
{
    // A shape without a label, or a label without text, quotes the empty string.
    std::unique_ptr<char[]> text(shape != nullptr ? DVBchGetLabelText(shape->FindChild(kShapeTagLabel)) : nullptr);
    return QuotedName(text != nullptr ? text.get() : "");
}

// class "Account"; a relation without a name by the names of its ends (the relation from
// "Savings Account" to "Account").
std::string ElementName(DVShape* shape)
{
    const std::string name = LabelOf(shape);
    // The kind is picked in the order class, category, relation; other shapes are called element.
    const char* kind = shape->IsA(kClsBchClsShp)      ? "class"
                       : shape->IsA(kClsBchCatShp)    ? "category"
                       : shape->IsA(kClsBchClsRelShp) ? "relation"
                                                      : "element";
    if (!name.empty())
        return std::string(kind) + " \"" + name + "\"";
    // Only an unnamed shape falls back to its edge's ends, and only when both ends exist.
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
    // The category and diagram names come only from a database-backed document and stay empty
    // otherwise.
    if (auto* db = dynamic_cast<DVDbDrawDoc*>(doc)) {
        DVString group;
        db->GetGroupName(group);
        names.category = QuotedName(group.CStr());
        if (DVDocRecData* record = db->GetRecord())
            names.diagram = QuotedName(record->DocName.CStr());
    }
    RefCntObj store = doc != nullptr ? doc->GetLclDB() : RefCntObj();
    if (auto* lcl = static_cast<DVLclDBData*>(store.Get())) {
        std::unique_ptr<char[]> path(lcl->GetFileName());
        names.store = path != nullptr ? path.get() : "";
    }
    // Both file paths are new[] strings freed by unique_ptr; a missing path leaves an empty field.
    std::unique_ptr<char[]> path(doc != nullptr ? doc->GetFileName() : nullptr);
    names.diagramFile = path != nullptr ? path.get() : "";
    return names;
}

}  // namespace

bool DVBchIsUnheld(DVShape* shape)
{
    DVBchLinkEnv env;
    // Shapes without a ShpId, and shapes whose store cannot be reached, are never reported.
    if (shape == nullptr || shape->GetShpId() == 0 || !DVBchGetLinkEnv(shape, env))
        return false;
    const int32_t kind = shape->IsA(kClsBchClsShp)      ? kKindClass
                         : shape->IsA(kClsBchCatShp)    ? kKindCategory
                         : shape->IsA(kClsBchClsRelShp) ? kKindRelation
                                                        : 0;
    DVLclObj* model = shape->GetModelObject();
    // Other shapes have kind 0 and answer false; a linked shape is unheld when its store gives no
    // model object or one of another type.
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
    // The names are collected in the drawing's walk order, which sets the order of the list.
    diagram->Drawing->ForEach(unheld);
    if (unheld.names.empty())
        return;
    std::string listed;   // "a", "a and b", "a, b and c"
    // Example with three names: i=0 adds nothing, i=1 adds ", " (2 is not 3), and i=2 adds " and
    // ", giving "a, b and c".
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
    // The collection and document are present here, because DVBchIsUnheld answers true only after
    // DVBchGetLinkEnv found both.
    const Names names = NamesOf(shape->GetCollection()->GetDocument());
    std::string what = ElementName(shape);
    ConsolePutLineOrHold(("Store " + names.store + " of category \"" + names.category + "\" does not hold " + what +
                          ", which diagram " + names.diagramFile + " (\"" + names.diagram + "\") shows.")
                             .c_str());
    // ElementName never answers empty (it starts with a kind word, "the" or "an"), so the first
    // character exists; it is capitalised to open the sentence.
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
    // The type check on the model object is what makes both casts valid.
    return static_cast<DVBchClsRelSpec*>(static_cast<DVLclEdge*>(model))->GetKind();
}

// ---- names held otherwise than the rule of names makes them --------------------------------------

namespace {

// The kind word of an element of the diagram's file that shows a name, or null.
const char* LabelKind(DVShape* s)
{
    // Shapes of other kinds answer null, and DVBchNameLabelsByRule skips them.
    return s->IsA(kClsBchObjShp)                                    ? "object"
           : s->IsA(kClsBchLinkShp) || s->IsA(kClsBchSelfLinkShp) ? "link"
           : s->IsA(kClsBchMsgShp)                                  ? "message"
                                                                    : nullptr;
}

// The kind word of a model object of the category's store.
const char* ModelKind(DVLclObj* o)
{
    switch (o->GetType()) {
    case kKindClass:
        return "class";
    case kKindCategory:
        return "category";
    case kKindRelation:
        return "relation";
    default:
        return "element";
    }
}

// class "Acca" (held as "Ac\u202Eca"): the name as every message shows it, and what is held with
// whatever would act on the sentence written as text.
std::string HeldItem(const DVBchHeldName& name)
{
    // QuotedName shows the name as the rule makes it, and QuotedHeld shows the stored bytes.
    return name.kind + " \"" + QuotedName(name.held) + "\" (held as \"" + QuotedHeld(name.held) + "\")";
}

// The diagram's own name and its category's, each when its record holds it otherwise than the rule
// makes it.
std::vector<DVBchHeldName> RecordNamesHeldRaw(DVDbDrawDoc* diagram)
{
    std::vector<DVBchHeldName> held;
    // A stored name is reported when Utf8AsName, applied to its full length, answers anything
    // other than the same bytes.
    const auto raw = [](const char* stored) { return Utf8AsName(stored, std::strlen(stored)) != stored; };
    if (DVDocRecData* record = diagram->GetRecord(); record != nullptr && raw(record->DocName.CStr()))
        held.push_back({"diagram", record->DocName.CStr()});
    RefCntObj group = diagram->GetDocGroup();
    if (auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get()); g != nullptr && raw(g->GrpName.CStr()))
        held.push_back({"category", g->GrpName.CStr()});
    return held;
}

// The names that the diagram's elements take from the category's store, each model object once,
// held otherwise than the rule makes them.
std::vector<DVBchHeldName> ModelNamesHeldRaw(DVDrawDoc* diagram)
{
    struct Models : DVShapeFunctor {
        std::set<DVLclObj*> seen;
        std::vector<DVBchHeldName> held;
        void Apply(DVShape* s) override
        {
            DVLclObj* model = s->GetModelObject();
            // Several shapes may show one model object; the set's insert answers false on a
            // repeat, so each object is examined once.
            if (model == nullptr || !seen.insert(model).second)
                return;
            if (model->NameHeldRaw()) {
                std::unique_ptr<char[]> stored(model->GetStoredNameText());
                held.push_back({ModelKind(model), stored != nullptr ? stored.get() : ""});
            }
            // Only class models have attributes and operations to check; other model kinds stop
            // after their own name.
            auto* cls = dynamic_cast<DVBchClsSpec*>(model);
            if (cls == nullptr)
                return;
            for (int32_t i = 0; i < cls->Attributes.GetCount(); ++i) {
                const DVBchClsAttr* a = cls->Attributes.GetAt(i);
                const char* stored = a != nullptr && a->Name.GetText() != nullptr ? a->Name.GetText() : "";
                // An attribute is reported when its name as the rule makes it differs from the
                // stored text; a missing stored text is taken as empty.
                if (a != nullptr && a->GetName() != stored)
                    held.push_back({"attribute", stored});
            }
            for (int32_t i = 0; i < cls->Operations.GetCount(); ++i) {
                const DVBchClsOp* o = cls->Operations.GetAt(i);
                const char* stored = o != nullptr && o->Name.GetText() != nullptr ? o->Name.GetText() : "";
                if (o != nullptr && o->GetName() != stored)
                    held.push_back({"operation", stored});
            }
        }
    } models;
    if (diagram != nullptr && diagram->Drawing != nullptr)
        diagram->Drawing->ForEach(models);
    return models.held;
}

}  // namespace

std::vector<DVBchHeldName> DVBchNameLabelsByRule(DVDrawDoc* diagram)
{
    struct Labels : DVShapeFunctor {
        std::vector<DVBchHeldName> held;
        void Apply(DVShape* s) override
        {
            const char* kind = LabelKind(s);
            DVShape* label = kind != nullptr ? s->FindChild(kShapeTagLabel) : nullptr;
            std::unique_ptr<char[]> text(DVBchGetLabelText(label));
            if (text == nullptr)
                return;
            // Each label is measured against the rule by its full byte length.
            const std::string name = Utf8AsName(text.get(), std::strlen(text.get()));
            if (name == text.get())
                return;
            // The stored bytes are recorded before the label is rewritten, so the report shows
            // what was held.
            held.push_back({kind, text.get()});
            DVBchSetLabelText(label, name.c_str());
        }
    } labels;
    if (diagram != nullptr && diagram->Drawing != nullptr)
        diagram->Drawing->ForEach(labels);
    return labels.held;
}

void DVBchTellNamesHeldRaw(DVDbDrawDoc* diagram, const std::vector<DVBchHeldName>& fromFile)
{
    if (diagram == nullptr)
        return;
    // The report lists record names first, then model names, then the names from the diagram's
    // file.
    std::vector<DVBchHeldName> held = RecordNamesHeldRaw(diagram);
    const std::vector<DVBchHeldName> models = ModelNamesHeldRaw(diagram);
    held.insert(held.end(), models.begin(), models.end());
    held.insert(held.end(), fromFile.begin(), fromFile.end());
    if (held.empty())
        return;
    // The first few by name, the rest counted: the box stays readable whatever the store holds.
    constexpr size_t kListed = 8;
    std::string listed;
    const size_t shown = std::min(held.size(), kListed);
    for (size_t i = 0; i < shown; ++i)
        listed += (i == 0 ? "" : i + 1 == shown && shown == held.size() ? " and " : ", ") + HeldItem(held[i]);
    if (held.size() > shown)
        listed += " and " + std::to_string(held.size() - shown) + " more";
    xvt_dm_post_note("Names in the diagram \"%s\" are held as an older program or a hand stored them: %s. Each "
                     "is drawn and shown as the rule of names makes it, as the code and the file names have it: "
                     "without the characters that draw nothing or change the direction of text. What is stored "
                     "stays as it is until the name is edited.",
                     NamesOf(diagram).diagram.c_str(), listed.c_str());
}
