// How the ORSA data source's records are named to the user: a record's kind, name and state, and
// what one version of a record says that another does not.
#include <string>
#include <vector>

#include "repository/orsaint.h"

using namespace orsa;

namespace orsa {

// A record's kind and name as the user sees them, and for a category whether it is checked out.
std::string RecordKind(DVObjRecData* r)
{
    switch (r->GetObjType()) {
    case kObjTypePrj: return "project";
    case kObjTypeDocGrp: return "category";
    case kObjTypeDoc: return "document";
    case kObjTypeExpObj: return "exported element";
    default: return "record";
    }
}

std::string RecordName(DVObjRecData* r)
{
    switch (r->GetObjType()) {
    case kObjTypePrj: return static_cast<DVPrjRecData*>(r)->PrjName.CStr();
    case kObjTypeDocGrp: return static_cast<DVDocGrpRecData*>(r)->GrpName.CStr();
    case kObjTypeDoc: return static_cast<DVDocRecData*>(r)->DocName.CStr();
    case kObjTypeExpObj: return static_cast<DVExpObjRecData*>(r)->ExpName.CStr();
    default: return std::string();
    }
}

std::string RecordState(DVObjRecData* r)
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(r);
    if (g == nullptr)
        return std::string();
    return g->IsCheckedOut() ? "checked out by " + std::string(g->Owner.CStr()) : std::string("checked in");
}

// How a record is named to the user: its kind and its name.
std::string RecordWhat(DVObjRecData* r)
{
    switch (r->GetObjType()) {
    case kObjTypePrj:
    case kObjTypeDocGrp:
    case kObjTypeDoc:
    case kObjTypeExpObj: return RecordKind(r) + " \"" + RecordName(r) + "\"";
    default: return "record " + std::to_string(r->GetObjId());
    }
}

// "a", "a and b", "a, b and c"
std::string ListOf(const std::vector<std::string>& items)
{
    std::string list;
    for (size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return list;
}

// What a version of a record (its name and state) says that the user sees and another version
// does not: its name, and for a category whether it is checked out; empty when they say the same.
std::string Says(const std::string& name, const std::string& state, const std::string& otherName,
                 const std::string& otherState)
{
    std::vector<std::string> says;
    if (name != otherName)
        says.push_back("named \"" + name + "\"");
    if (state != otherState)
        says.push_back(state);
    return ListOf(says);
}

std::string RecordSays(DVObjRecData* r, DVObjRecData* other)
{
    return Says(RecordName(r), RecordState(r), RecordName(other), RecordState(other));
}

}  // namespace orsa
