/*
 * Stores a class's attribute and operation members and the lists that own them, and also parses
 * cardinality text and registers the member classes. Each member keeps its texts in single text
 * lines, and its qualifier flags round-trip through a comma-separated word line: WriteQual turns
 * flags into words and ReadQual matches the words back to flags. Both list types share the
 * templates in the anonymous namespace, which drive a list organizer (DVBchClsAttrs or
 * DVBchClsOps) and keep the list's Count in step with each link and unlink. Lists own their
 * members, so clearing, removing and destroying a list deletes them, and copying a list makes new
 * members. MakeSList turns a list into display lines through each member's GetText.
 */
#include "project/bchclsat.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

#include "project/bchmodel.h"

// ---- export control and qualifier words -------------------------------------------------------

namespace {

// Indexed by the export-control value; ExpCtrlName and ExpCtrlMark clamp any value above 3 to the
// last entry.
const char* const kExpCtrlNames[4] = {"public", "protected", "private", "implementation"};
const char* const kExpCtrlMarks[4] = {"", "| ", "|| ", "||| "};

// Pairs one qualifier flag bit with the word that stands for it in a member's qualifier line.
struct QualWord {
    uint32_t flag;
    const char* word;
};

// Written in this order.
const QualWord kAttrWords[] = {{kAttrConst, "const"}, {kAttrStatic, "static"}};
// The write order for operation qualifiers; it puts "const" before "constructor", which is why
// reading needs its own table.
const QualWord kOpWords[] = {
    {kOpPureVirtual, "pure virtual"}, {kOpVirtual, "virtual"},         {kOpStatic, "static"},
    {kOpInline, "inline"},            {kOpConst, "const"},             {kOpConstructor, "constructor"},
    {kOpDestructor, "destructor"},
};
// Recognised in this order: the first word a piece contains sets its flag, so "pure virtual"
// is not also "virtual" and "constructor" is not also "const".
const QualWord kOpReadOrder[] = {
    {kOpPureVirtual, "pure virtual"}, {kOpVirtual, "virtual"}, {kOpStatic, "static"},
    {kOpInline, "inline"},            {kOpConstructor, "constructor"}, {kOpConst, "const"},
    {kOpDestructor, "destructor"},
};

// Builds the qualifier line from the flags in table order, joined by ", ". For example,
// kOpVirtual|kOpConst gives "virtual, const". With no flag set, the line is left cleared rather
// than set to an empty text.
template <size_t N> void WriteQual(DVTextLine& qual, uint32_t flags, const QualWord (&words)[N])
{
    DVString text;
    for (const QualWord& w : words) {
        if (!(flags & w.flag))
            continue;
        if (text.Length() > 0)
            text.Append(", ");
        text.Append(w.word);
    }
    qual.ClearText();
    if (text.Length() > 0)
        qual.SetText(text.CStr());
}

// Splits the line at commas and gives each piece the flag of the first table word found anywhere
// inside it, so blanks around the words do not matter. For example, "pure virtual, constructor"
// read with kOpReadOrder gives kOpPureVirtual|kOpConstructor. A null or empty line gives 0, and a
// piece that matches no word adds nothing.
template <size_t N> uint32_t ReadQual(const DVTextLine& qual, const QualWord (&words)[N])
{
    const char* text = qual.GetText();
    if (!text || !*text)
        return 0;
    uint32_t flags = 0;
    const char* piece = text;
    for (;;) {
        const char* comma = strchr(piece, ',');
        size_t len = comma ? static_cast<size_t>(comma - piece) : strlen(piece);
        std::string_view sv(piece, len);
        for (const QualWord& w : words)
            if (sv.find(w.word) != std::string_view::npos) {
                flags |= w.flag;
                break;
            }
        if (!comma)
            break;
        piece = comma + 1;
    }
    return flags;
}

// Clears the line first, so a null or empty text leaves it cleared instead of holding an empty
// string. CopyFields relies on this to copy cleared lines as cleared.
void SetLine(DVTextLine& line, const char* text)
{
    line.ClearText();
    if (text && *text)
        line.SetText(text);
}

// Lets callers test and append the result without checking for null; a cleared line reads as "".
const char* LineText(const DVTextLine& line)
{
    const char* t = line.GetText();
    return t ? t : "";
}

// The joined buffer from DVText::GetText is adopted by the DVString, so it is not copied or freed
// here. A null result yields an empty string.
DVString JoinText(const DVText& text, char sep)
{
    DVString out;
    char* joined = text.GetText(sep);
    if (joined)
        out.Adopt(joined);
    return out;
}

// ---- list operations shared by both member lists --------------------------------------------

template <class Col, class M, class Org> void ListAppend(Col& col, M* m, Org& org)
{
    if (!m)
        return;
    // A member whose Next is already set counts as linked. Add is still called for it, but Count
    // and the last-member mark change only for a member that was not linked before.
    bool fresh = org.Next(m) == nullptr;
    org.Add(&col, m);
    if (!fresh)
        return;
    org.SetLast(&col, m);
    ++col.Count;
}

template <class Col, class M, class Org> void ListUnlink(Col& col, M* m, Org& org)
{
    // Does nothing for null or for a member that is not linked, so Count drops only for a real
    // unlink.
    if (!m || !org.Next(m))
        return;
    org.Delete(&col, m);
    --col.Count;
}

// Walks from the first member, so the cost grows with the index. A negative index or one at or
// past the end gives null; index 2 gives the third member.
template <class Col, class M, class Org> M* ListAt(const Col& col, int32_t index, [[maybe_unused]] Org& org)
{
    if (index < 0)
        return nullptr;
    typename Org::Iterator it(&col);
    for (M* m = it.Next(); m; m = it.Next())
        if (index-- == 0)
            return m;
    return nullptr;
}

// Takes the first member until none is left, deleting each one, because the list owns its members.
template <class Col, class M, class Org> void ListClear(Col& col, Org& org)
{
    while (M* m = org.First(&col)) {
        org.Delete(&col, m);
        delete m;
    }
    col.Count = 0;
}

// Appends a new copy of each member of other to col without clearing col first; operator= clears
// before calling this.
template <class Col, class M, class Org> void ListCopy(Col& col, const Col& other, Org& org)
{
    typename Org::Iterator it(&other);
    for (M* m = it.Next(); m; m = it.Next())
        ListAppend(col, new M(*m), org);
}

template <class Col, class M, class Org> void ListRemoveRange(Col& col, int32_t first, int32_t n, Org& org)
{
    // The sum is taken in 64 bits so that a large first plus n cannot overflow past the Count
    // check. A range that does not fit removes nothing.
    if (first < 0 || n < 0 || static_cast<int64_t>(first) + n > col.Count)
        return;
    // Removes at the same index each time because every removal shifts the later members down. For
    // example, first=1 and n=2 on four members deletes the second and third.
    for (int32_t i = 0; i < n; ++i) {
        M* m = ListAt<Col, M>(col, first, org);
        if (!m)
            return;
        ListUnlink(col, m, org);
        delete m;
    }
}

template <class Col, class M, class Org> void ListMoveAt(Col& col, int32_t index, Col& other, Org& org)
{
    M* m = ListAt<Col, M>(col, index, org);
    // Moving within one list is refused, because unlinking and appending to the same list would
    // only move the member to the end.
    if (!m || &col == &other)
        return;
    ListUnlink(col, m, org);
    // The member is not deleted; it ends up as the last member of other.
    ListAppend(other, m, org);
}

template <class Col, class M, class Org> void ListMoveAll(Col& col, Col& other, Org& org)
{
    if (&col == &other)
        return;
    // Moves the members one at a time from the front, so they keep their order at the end of
    // other.
    while (M* m = org.First(&col)) {
        ListUnlink(col, m, org);
        ListAppend(other, m, org);
    }
    col.Count = 0;
}

template <class Col, class M, class Org> M* ListNext(const Col& col, const M* m, Org& org)
{
    // Stops at the organizer's last member instead of following its Next, which marks the end of
    // the iteration; null also gives null.
    if (!m || m == org.Last(&col))
        return nullptr;
    return org.Next(m);
}

}  // namespace

const char* ExpCtrlName(uint32_t expCtrl) { return kExpCtrlNames[expCtrl < 4 ? expCtrl : 3]; }

const char* ExpCtrlMark(uint32_t expCtrl) { return kExpCtrlMarks[expCtrl < 4 ? expCtrl : 3]; }

// ---- DVBchClsAttr ---------------------------------------------------------------------------------

DVBchClsAttr::DVBchClsAttr()
{
    ZZconstructed(this);
    ExpCtrl = 0;
    SessionId = 0;
    LclId = 0;
    SpAttr = 0;
}

// Delegates to the default constructor so every field is set before CopyFields overwrites the
// copied ones.
DVBchClsAttr::DVBchClsAttr(const DVBchClsAttr& other) : DVBchClsAttr() { CopyFields(other); }

DVBchClsAttr& DVBchClsAttr::operator=(const DVBchClsAttr& other)
{
    // The self check avoids clearing a line and then copying from that same cleared line.
    if (this != &other)
        CopyFields(other);
    return *this;
}

DVBchClsAttr::~DVBchClsAttr() { ZZdestructed(this); }

void DVBchClsAttr::CopyFields(const DVBchClsAttr& o)
{
    SetLine(Name, o.Name.GetText());
    Def = o.Def;
    SetLine(Class, o.Class.GetText());
    SetLine(Qual, o.Qual.GetText());
    ExpCtrl = o.ExpCtrl;
    SetLine(DefExpr, o.DefExpr.GetText());
    SessionId = o.SessionId;
    LclId = o.LclId;
    SpAttr = o.SpAttr;
    SetLine(UserImplementation, o.UserImplementation.GetText());
}

void DVBchClsAttr::SetName(const char* text) { SetLine(Name, text); }
void DVBchClsAttr::SetClass(const char* text) { SetLine(Class, text); }
void DVBchClsAttr::SetDefExpr(const char* text) { SetLine(DefExpr, text); }
void DVBchClsAttr::SetUserImplementation(const char* text) { SetLine(UserImplementation, text); }
// The stored name is passed through NameAsGiven; a cleared name line reads as "".
std::string DVBchClsAttr::GetName() const { return NameAsGiven(LineText(Name)); }
const char* DVBchClsAttr::GetClass() const { return LineText(Class); }
const char* DVBchClsAttr::GetDefExpr() const { return LineText(DefExpr); }
const char* DVBchClsAttr::GetUserImplementation() const { return LineText(UserImplementation); }
DVString DVBchClsAttr::GetDef(char sep) const { return JoinText(Def, sep); }
void DVBchClsAttr::SetQual(uint32_t flags) { WriteQual(Qual, flags, kAttrWords); }
uint32_t DVBchClsAttr::GetQual() const { return ReadQual(Qual, kAttrWords); }
const char* DVBchClsAttr::GetQualText() const { return LineText(Qual); }

// Builds "name : class = default", leaving out the class or default part when it is empty. For
// example, name "count" and class "int" give "count : int". When all three are empty, the user
// implementation text is used if kAttrUserImpl is set, and "(Unspecified)" otherwise. The result
// starts with the export-control mark and then the prefix.
void DVBchClsAttr::GetText(DVString& out, const char* prefix) const
{
    DVString body(GetName().c_str());
    if (*GetClass()) {
        body.Append(" : ");
        body.Append(GetClass());
    }
    if (*GetDefExpr()) {
        body.Append(" = ");
        body.Append(GetDefExpr());
    }
    if (body.Length() == 0 && (SpAttr & kAttrUserImpl))
        body = GetUserImplementation();
    if (body.Length() == 0)
        body = "(Unspecified)";
    out = GetExpCtrlMark();
    out.Append(prefix ? prefix : "");
    out.Append(body);
}

// ---- DVBchClsAttrCol ------------------------------------------------------------------------------

DVBchClsAttrCol::DVBchClsAttrCol()
{
    ZZconstructed(this);
    Count = 0;
}

// Builds an empty list first so ListCopy appends to a valid, zero-count list.
DVBchClsAttrCol::DVBchClsAttrCol(const DVBchClsAttrCol& other) : DVBchClsAttrCol()
{
    ListCopy<DVBchClsAttrCol, DVBchClsAttr>(*this, other, DVBchClsAttrs);
}

DVBchClsAttrCol& DVBchClsAttrCol::operator=(const DVBchClsAttrCol& other)
{
    // Without this check, clearing would delete the very members that are about to be copied.
    if (this == &other)
        return *this;
    ListClear<DVBchClsAttrCol, DVBchClsAttr>(*this, DVBchClsAttrs);
    ListCopy<DVBchClsAttrCol, DVBchClsAttr>(*this, other, DVBchClsAttrs);
    return *this;
}

// Deletes every member still linked here; a member moved to another list first survives.
DVBchClsAttrCol::~DVBchClsAttrCol()
{
    ListClear<DVBchClsAttrCol, DVBchClsAttr>(*this, DVBchClsAttrs);
    ZZdestructed(this);
}

void DVBchClsAttrCol::Append(DVBchClsAttr* member) { ListAppend(*this, member, DVBchClsAttrs); }

// The list owns its members, so removing one also deletes it; the pointer must not be used
// afterwards.
void DVBchClsAttrCol::Remove(DVBchClsAttr* member)
{
    if (!member)
        return;
    ListUnlink(*this, member, DVBchClsAttrs);
    delete member;
}

void DVBchClsAttrCol::RemoveRange(int32_t first, int32_t n)
{
    ListRemoveRange<DVBchClsAttrCol, DVBchClsAttr>(*this, first, n, DVBchClsAttrs);
}

// Removes only the first attribute that matches the session and local id.
void DVBchClsAttrCol::RemoveRelationAttr(int32_t sessionId, int32_t lclId)
{
    if (DVBchClsAttr* a = FindRelationAttr(sessionId, lclId))
        Remove(a);
}

// Only attributes marked as coming from a relation count; an ordinary attribute with the same ids
// is skipped.
DVBchClsAttr* DVBchClsAttrCol::FindRelationAttr(int32_t sessionId, int32_t lclId) const
{
    for (DVBchClsAttr* a = First(); a; a = Next(a))
        if (a->IsFromRelation() && a->SessionId == sessionId && a->LclId == lclId)
            return a;
    return nullptr;
}

DVBchClsAttr* DVBchClsAttrCol::GetAt(int32_t index) const
{
    return ListAt<DVBchClsAttrCol, DVBchClsAttr>(*this, index, DVBchClsAttrs);
}

void DVBchClsAttrCol::MoveAt(int32_t index, DVBchClsAttrCol& other)
{
    ListMoveAt<DVBchClsAttrCol, DVBchClsAttr>(*this, index, other, DVBchClsAttrs);
}

void DVBchClsAttrCol::MoveAll(DVBchClsAttrCol& other)
{
    ListMoveAll<DVBchClsAttrCol, DVBchClsAttr>(*this, other, DVBchClsAttrs);
}

DVBchClsAttr* DVBchClsAttrCol::First() const { return DVBchClsAttrs.First(this); }

DVBchClsAttr* DVBchClsAttrCol::Next(const DVBchClsAttr* member) const
{
    return ListNext(*this, member, DVBchClsAttrs);
}

SLIST DVBchClsAttrCol::MakeSList(const DVBchClsModel* owner, const char* prefix) const
{
    // Returns null when the list cannot be created, so callers must check before use.
    SLIST list = xvt_slist_create();
    if (!list)
        return nullptr;
    DVString line;
    for (const DVBchClsAttr* a = First(); a; a = Next(a)) {
        // A relation-derived attribute takes its text from the owner's relation by its ids.
        // Without an owner, it falls back to its own text.
        if (a->IsFromRelation() && owner)
            owner->GetRelationText(line, a->SessionId, a->LclId, prefix);
        else
            a->GetText(line, prefix);
        xvt_slist_add_at_elt(list, nullptr, line.CStr(), 0);
    }
    return list;
}

// ---- DVBchClsOp -----------------------------------------------------------------------------------

DVBchClsOp::DVBchClsOp()
{
    ZZconstructed(this);
    ExpCtrl = 0;
    SessionId = 0;
    LclId = 0;
    SpAttr = 0;
}

DVBchClsOp::DVBchClsOp(const DVBchClsOp& other) : DVBchClsOp() { CopyFields(other); }

DVBchClsOp& DVBchClsOp::operator=(const DVBchClsOp& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

DVBchClsOp::~DVBchClsOp() { ZZdestructed(this); }

void DVBchClsOp::CopyFields(const DVBchClsOp& o)
{
    SetLine(Name, o.Name.GetText());
    Def = o.Def;
    SetLine(RetClass, o.RetClass.GetText());
    SetLine(Args, o.Args.GetText());
    SetLine(Qual, o.Qual.GetText());
    ExpCtrl = o.ExpCtrl;
    SessionId = o.SessionId;
    LclId = o.LclId;
    SpAttr = o.SpAttr;
    SetLine(UserImplementation, o.UserImplementation.GetText());
}

void DVBchClsOp::SetName(const char* text) { SetLine(Name, text); }
void DVBchClsOp::SetRetClass(const char* text) { SetLine(RetClass, text); }
void DVBchClsOp::SetArgs(const char* text) { SetLine(Args, text); }
void DVBchClsOp::SetUserImplementation(const char* text) { SetLine(UserImplementation, text); }
std::string DVBchClsOp::GetName() const { return NameAsGiven(LineText(Name)); }
const char* DVBchClsOp::GetRetClass() const { return LineText(RetClass); }
const char* DVBchClsOp::GetArgs() const { return LineText(Args); }
const char* DVBchClsOp::GetUserImplementation() const { return LineText(UserImplementation); }
DVString DVBchClsOp::GetDef(char sep) const { return JoinText(Def, sep); }
void DVBchClsOp::SetQual(uint32_t flags) { WriteQual(Qual, flags, kOpWords); }
uint32_t DVBchClsOp::GetQual() const { return ReadQual(Qual, kOpReadOrder); }
const char* DVBchClsOp::GetQualText() const { return LineText(Qual); }

// Gets the name from the qualifier text: a "constructor" operation uses the owner's C++ name, and
// a "destructor" operation uses the owner's destructor name, or "~" without an owner. Other
// operations use their own name. The arguments are then wrapped in parentheses, so "draw" with
// "int x" gives "draw(int x)".
void DVBchClsOp::GetText(DVString& out, const DVBchClsModel* owner, const char* prefix) const
{
    const char* qual = GetQualText();
    DVString body;
    if (strstr(qual, "constructor"))
        body = owner ? owner->GetCppName() : DVString("");
    else if (strstr(qual, "destructor"))
        body = owner ? owner->GetDtorName() : DVString("~");
    else
        body = GetName().c_str();
    body.Append("(");
    body.Append(GetArgs());
    body.Append(")");
    // A bare "()" means both the name and the arguments were empty. In that case a non-empty user
    // implementation is shown when kOpUserImpl is set.
    if (strcmp(body.CStr(), "()") == 0 && (SpAttr & kOpUserImpl) && *GetUserImplementation())
        body = GetUserImplementation();
    if (strcmp(body.CStr(), "()") == 0)
        body = "(Unspecified)";
    out = GetExpCtrlMark();
    out.Append(prefix ? prefix : "");
    out.Append(body);
}

// ---- DVBchClsOpCol --------------------------------------------------------------------------------

DVBchClsOpCol::DVBchClsOpCol()
{
    ZZconstructed(this);
    Count = 0;
}

DVBchClsOpCol::DVBchClsOpCol(const DVBchClsOpCol& other) : DVBchClsOpCol()
{
    ListCopy<DVBchClsOpCol, DVBchClsOp>(*this, other, DVBchClsOps);
}

DVBchClsOpCol& DVBchClsOpCol::operator=(const DVBchClsOpCol& other)
{
    if (this == &other)
        return *this;
    ListClear<DVBchClsOpCol, DVBchClsOp>(*this, DVBchClsOps);
    ListCopy<DVBchClsOpCol, DVBchClsOp>(*this, other, DVBchClsOps);
    return *this;
}

DVBchClsOpCol::~DVBchClsOpCol()
{
    ListClear<DVBchClsOpCol, DVBchClsOp>(*this, DVBchClsOps);
    ZZdestructed(this);
}

void DVBchClsOpCol::Append(DVBchClsOp* member) { ListAppend(*this, member, DVBchClsOps); }

void DVBchClsOpCol::Remove(DVBchClsOp* member)
{
    if (!member)
        return;
    ListUnlink(*this, member, DVBchClsOps);
    delete member;
}

void DVBchClsOpCol::RemoveRange(int32_t first, int32_t n)
{
    ListRemoveRange<DVBchClsOpCol, DVBchClsOp>(*this, first, n, DVBchClsOps);
}

DVBchClsOp* DVBchClsOpCol::GetAt(int32_t index) const
{
    return ListAt<DVBchClsOpCol, DVBchClsOp>(*this, index, DVBchClsOps);
}

void DVBchClsOpCol::MoveAt(int32_t index, DVBchClsOpCol& other)
{
    ListMoveAt<DVBchClsOpCol, DVBchClsOp>(*this, index, other, DVBchClsOps);
}

void DVBchClsOpCol::MoveAll(DVBchClsOpCol& other)
{
    ListMoveAll<DVBchClsOpCol, DVBchClsOp>(*this, other, DVBchClsOps);
}

DVBchClsOp* DVBchClsOpCol::First() const { return DVBchClsOps.First(this); }

DVBchClsOp* DVBchClsOpCol::Next(const DVBchClsOp* member) const { return ListNext(*this, member, DVBchClsOps); }

// Unlike attributes, every operation line comes from the operation itself, with the owner passed
// along for constructor and destructor names.
SLIST DVBchClsOpCol::MakeSList(const DVBchClsModel* owner, const char* prefix) const
{
    SLIST list = xvt_slist_create();
    if (!list)
        return nullptr;
    DVString line;
    for (const DVBchClsOp* o = First(); o; o = Next(o)) {
        o->GetText(line, owner, prefix);
        xvt_slist_add_at_elt(list, nullptr, line.CStr(), 0);
    }
    return list;
}

// ---- cardinality ----------------------------------------------------------------------------------

namespace {

// Token kinds of the cardinality scanner; kTokEnd is also the starting value of the parser's
// look-ahead.
enum { kTokEnd, kTokNumber, kTokName, kTokRange, kTokComma };

// Reads the next token from card.Pos into the look-ahead. Characters are classified as bytes
// 0-255, never as negative values.
void NextToken(DVBchCardinality& card)
{
    // Any character that starts no token is skipped, so "*" and blanks never produce a token.
    const char* p = card.Pos;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) {
            card.NextKind = kTokEnd;
            card.NextValue = 0;
            card.Pos = p;
            return;
        }
        if (isdigit(c)) {
            int64_t v = 0;
            while (isdigit(static_cast<unsigned char>(*p))) {
                v = v * 10 + (*p - '0');
                if (v > INT32_MAX)
                    v = INT32_MAX;   // saturates instead of wrapping
                ++p;
            }
            card.NextKind = kTokNumber;
            card.NextValue = static_cast<int32_t>(v);
            card.Pos = p;
            return;
        }
        if (isalpha(c)) {
            ++p;
            while (isalnum(static_cast<unsigned char>(*p)))
                ++p;
            card.NextKind = kTokName;
            card.NextValue = 0;
            card.Pos = p;
            return;
        }
        // Only two dots together make a range token; a lone dot falls through and is skipped.
        if (c == '.' && p[1] == '.') {
            card.NextKind = kTokRange;
            card.NextValue = 0;
            card.Pos = p + 2;
            return;
        }
        if (c == ',') {
            card.NextKind = kTokComma;
            card.NextValue = 0;
            card.Pos = p + 1;
            return;
        }
        ++p;   // blanks, a single dot, '*' and other punctuation
    }
}

}  // namespace

// Min starts above and Max below every possible number, so if neither moves, no number or name was
// read. Each number widens the range, and a name makes it open-ended. A name after ".." keeps the
// lower bound, while a name alone gives Min 0. For example, "1..n" reads 1, a range and a name,
// which gives Min 1, Max INT32_MAX and kCardOneMany. "3,5" gives kCardRange, "0..1" gives
// kCardZeroOne, and "" gives kCardNone.
void ParseCardinality(DVBchCardinality& card, const char* text)
{
    card.Min = INT32_MAX;
    card.Max = INT32_MIN;
    card.Pos = text ? text : "";
    card.TokKind = kTokEnd;
    card.TokValue = 0;
    NextToken(card);
    int previous = kTokEnd;
    // TokKind is the token being handled and NextKind is the look-ahead, which is read before the
    // current token is acted on.
    while (card.NextKind != kTokEnd) {
        card.TokKind = card.NextKind;
        card.TokValue = card.NextValue;
        NextToken(card);
        if (card.TokKind == kTokNumber) {
            if (card.TokValue < card.Min)
                card.Min = card.TokValue;
            if (card.TokValue > card.Max)
                card.Max = card.TokValue;
        } else if (card.TokKind == kTokName) {
            card.Max = INT32_MAX;
            if (previous != kTokRange)
                card.Min = 0;
        }
        previous = card.TokKind;
    }
    // Equal bounds are tested before the open-ended case, so a lone number is a fixed cardinality
    // even when it has saturated to INT32_MAX.
    if (card.Min == INT32_MAX && card.Max == INT32_MIN)
        card.Code = kCardNone;
    else if (card.Min == card.Max)
        card.Code = card.Min == 0 ? kCardZero : card.Min == 1 ? kCardOne : kCardFixed;
    else if (card.Max == INT32_MAX)
        card.Code = card.Min == 0 ? kCardZeroMany : card.Min == 1 ? kCardOneMany : kCardSomeMany;
    else if (card.Min == 0 && card.Max == 1)
        card.Code = kCardZeroOne;
    else
        card.Code = kCardRange;
}

// ---- registration ---------------------------------------------------------------------------------

void RegisterBchMemberClasses()
{
    // The static flag makes repeated calls register each class only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The text classes are registered before the members that hold text lines.
    RegisterTextClasses();
    ZZregister<DVBchClsAttr>();
    ZZregister<DVBchClsAttrCol>();
    ZZregister<DVBchClsOp>();
    ZZregister<DVBchClsOpCol>();
}
