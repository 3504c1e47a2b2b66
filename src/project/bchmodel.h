// What the code generator, the protected regions and the specification report read of the class
// model: a class (DVBchClsModel) and a relation between two nodes (DVBchRelModel).
//
// The class specification and the relation specification of a category's local store are the
// model; these two interfaces are how the writers see them, so that the writers do not depend on
// how the store keeps its objects. A relation end that is not a class (a category) is null.
//
// The writers themselves are operations of DVBchClsModel: they read only its abstract accessors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/dvstring.h"
#include "platform/toolkit/toolkit.h"

class DVBchClsAttrCol;
class DVBchClsOpCol;
class DVBchClsModel;
class DVBchOutFile;
class RefCntObj;

// Relation kinds.
enum : uint8_t {
    kRelAssociation = 0,
    kRelUsing = 1,
    kRelHas = 2,
    kRelInheritance = 3,
    kRelInstantiation = 4,
    kRelMetaclass = 5,
};

// Relation flag word bits.
enum : uint32_t {
    kRelSrcFriend = 0x1,
    kRelSrcStatic = 0x2,
    kRelTrgFriend = 0x4,
    kRelTrgStatic = 0x8,
    kRelVirtual = 0x10,
    kRelPointer = 0x20,
    kRelOverride = 0x200,
};

class DVBchRelModel {
public:
    virtual ~DVBchRelModel() = default;

    virtual uint8_t GetRelKind() const = 0;
    // The two ends; a relation connected at one end only answers that end for both. Null for an
    // end that is not a class.
    virtual DVBchClsModel* GetFromClass() const = 0;
    virtual DVBchClsModel* GetToClass() const = 0;
    virtual uint8_t GetTrgAccess() const = 0;
    virtual uint8_t GetHasBy() const = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual int32_t GetRelSessionId() const = 0;
    virtual int32_t GetRelLclId() const = 0;
    // The name's lines joined without separator, blanks turned into '_'.
    virtual DVString GetRelCppName() const = 0;
    // Each the empty text when empty.
    virtual DVString GetTrgCard() const = 0;
    virtual DVString GetSrcRoles() const = 0;
    virtual DVString GetTrgRoles() const = 0;
    virtual DVString GetSrcKey() const = 0;
    virtual DVString GetTrgKey() const = 0;
    virtual DVString GetSrcCons() const = 0;
    virtual DVString GetTrgCons() const = 0;
    virtual DVString GetUserImplementation() const = 0;
    virtual DVString GetRelDef(char sep) const = 0;

    // "public", "protected", "private" or "implementation".
    const char* GetTrgAccessName() const;
    // The display text: access mark, prefix, name " : " target class; the user implementation for
    // an unnamed relation with the override flag; "(Unspecified)" when still empty.
    virtual void GetText(DVString& out, const char* prefix) const;
};

// The configuration of generation, read afresh by every writer (section "CodeGen").
DVString GetCodeGenString(const char* key);
bool GetCodeGenFlag(const char* key);
// The line end of generated text: the text editor's File Type option ("Editor"/"FileType": 0 "\n",
// 1 "\r\n", 2 "\r"), read afresh from the configuration (EditorFileType).
const char* GetCodeGenLineEnd();

// A getter and a setter for every key of section "CodeGen". Getters answer the user's value, else
// the global one, else the default; setters write the user's configuration and answer false (the
// failure reported and cleared) when they cannot.
#define DV_CODEGEN_STRING_KEY(Key) \
    DVString Get##Key();           \
    bool Set##Key(const char* value);
#define DV_CODEGEN_FLAG_KEY(Key) \
    bool Get##Key();             \
    bool Set##Key(bool value);
DV_CODEGEN_STRING_KEY(HeaderCopyrightFile)
DV_CODEGEN_STRING_KEY(BodyCopyrightFile)
DV_CODEGEN_STRING_KEY(HeaderFileExtension)
DV_CODEGEN_STRING_KEY(HeaderBackFileExtension)
DV_CODEGEN_STRING_KEY(HeaderTempFileExtension)
DV_CODEGEN_STRING_KEY(HeaderCleanFileExtension)
DV_CODEGEN_STRING_KEY(BodyFileExtension)
DV_CODEGEN_STRING_KEY(BodyBackFileExtension)
DV_CODEGEN_STRING_KEY(BodyTempFileExtension)
DV_CODEGEN_STRING_KEY(BodyCleanFileExtension)
DV_CODEGEN_FLAG_KEY(MakeBackups)
DV_CODEGEN_FLAG_KEY(GenCleanCode)
DV_CODEGEN_FLAG_KEY(AttributesFirst)
#undef DV_CODEGEN_STRING_KEY
#undef DV_CODEGEN_FLAG_KEY

class DVBchClsModel {
public:
    virtual ~DVBchClsModel() = default;

    // ---- what the model supplies ----------------------------------------------------------
    virtual DVString GetCppName() const = 0;
    // The name as the canvas draws it, for messages (its lines joined by a blank).
    virtual DVString GetShownName() const { return GetCppName(); }
    virtual int32_t GetClsSessionId() const = 0;
    virtual int32_t GetClsLclId() const = 0;
    // 0 local, 1 exported, 2 imported.
    virtual uint8_t GetClsAccess() const = 0;
    virtual uint8_t GetKind() const = 0;
    virtual uint8_t GetPersistence() const = 0;
    virtual uint8_t GetConcurrency() const = 0;
    virtual DVString GetResp(char sep) const = 0;
    virtual const char* GetParam() const = 0;
    virtual const char* GetCons() const = 0;
    virtual const char* GetCard() const = 0;
    virtual const char* GetSpCmpl() const = 0;
    virtual const char* GetHdrFile() const = 0;
    virtual const char* GetBodyFile() const = 0;
    virtual DVBchClsAttrCol& GetAttributes() = 0;
    virtual DVBchClsOpCol& GetOperations() = 0;
    // The class's relations in the order they were connected.
    virtual void GetRelations(std::vector<DVBchRelModel*>& out) const = 0;
    // The document-group id of the category that owns the class (0 without one).
    virtual int32_t GetClsGroupId() const = 0;
    // The visit mark of the inheritance walks.
    virtual bool IsMarked() const = 0;
    virtual void SetMarked(bool on) = 0;
    // The exported class behind an imported one (null otherwise); holder keeps its store loaded.
    virtual DVBchClsModel* GetExportedModel(RefCntObj& holder) = 0;

    // ---- class model ------------------------------------------------------------------------
    DVString GetDtorName() const;
    // Whether the class is an instantiated class (or class utility) whose name gives its arguments
    // in angle brackets, the notation's way to name them ("Stack<int>"): code names it so where it
    // is used, as a base or a part, and it has no files of its own, which no file could be named.
    bool NamesItsArguments() const;
    // The first relation with these ids, or null.
    DVBchRelModel* FindRelation(int32_t sessionId, int32_t lclId) const;
    void GetRelationText(DVString& out, int32_t sessionId, int32_t lclId, const char* prefix) const;
    bool IsSubclassOf(DVBchClsModel* other);
    SLIST GetInheritedAttributes(DVBchClsAttrCol& into);
    SLIST GetInheritedOperations(DVBchClsOpCol& into);

    // ---- file names (empty when the class has no such file) --------------------------------
    DVString GetHeaderPath() const;
    DVString GetHeaderBackPath() const;
    DVString GetHeaderTempPath() const;
    DVString GetHeaderCleanPath() const;
    DVString GetBodyPath() const;
    DVString GetBodyBackPath() const;
    DVString GetBodyTempPath() const;
    DVString GetBodyCleanPath() const;

    // ---- generation -------------------------------------------------------------------------
    // Writes the class's header and body into dir (the category's source directory). Answers
    // false when the class failed; the reason went to the console and the error box.
    bool GenerateCodeIn(const char* dir);
    // Copies the existing header and body to their backup names in dir.
    void MakeBackupsIn(const char* dir);
    // Writes the class's part of a specification report.
    void WriteSpecification(DVBchOutFile* file);

    // Text lines and regions.
    static void WriteLine(DVBchOutFile* file, const char* text, int indent, const char* prefix);
    enum MarkerKind { kSectionBegin, kRetainedBegin, kRegionEnd, kSectionBefore, kSectionAfter };
    static void WriteRegionMarker(DVBchOutFile* file, int kind, const char* name, int32_t id1, int32_t id2,
                                  const char* label);
    static int MatchRegionMarker(const char* line, int kind, const char* name, int32_t id1, int32_t id2);
    static void CopyRetainedRegion(DVBchOutFile* out, FILE* prev, const char* name, int32_t id1, int32_t id2,
                                   const char* label);
    static void CopyOtherSections(DVBchOutFile* out, FILE* prev, bool before, const char* name, int32_t id1,
                                  int32_t id2, const char* label);

    // Pieces of a file.
    // opening: the text of the opening text that the configuration names; null for none.
    void WriteHeaderPrologue(DVBchOutFile* out, FILE* prevHdr, const char* label, const std::string* opening);
    void WriteHeaderEpilogue(DVBchOutFile* out, FILE* prevHdr, const char* label);
    void WriteBodyPrologue(DVBchOutFile* out, FILE* prevBody, const char* label, const std::string* opening);
    void WriteBodyEpilogue(DVBchOutFile* out, FILE* prevBody, const char* label);
    void WriteClassDecl(DVBchOutFile* out, FILE* prevHdr, FILE* prevBody);
    void WriteClassBody(DVBchOutFile* out, FILE* prevHdr, FILE* prevBody);
    void WriteBanner(DVBchOutFile* out);
    void WriteBaseList(DVBchOutFile* out);
    void WriteFriends(DVBchOutFile* out);
    void WriteOpDecls(DVBchOutFile* out, int indent);
    void WriteAttrDecls(DVBchOutFile* out, int indent);
    // withDecl: the definitions written after the class's declaration (the inline ones, and every
    // one of a class template), else those of its body section.
    void WriteOpDefs(DVBchOutFile* out, FILE* prevHdr, FILE* prevBody, bool withDecl);
    // Copies the opening text line by line as a file's lines are read (ReadLine); false for none.
    static bool WriteOpeningText(DVBchOutFile* out, const std::string* opening);

    // Report sections.
    bool WriteSpecHeader(DVBchOutFile* f);
    void WriteSpecResponsibilities(DVBchOutFile* f);
    void WriteSpecSuperclasses(DVBchOutFile* f);
    void WriteSpecParameters(DVBchOutFile* f);
    void WriteSpecOperations(DVBchOutFile* f);
    void WriteSpecAttributes(DVBchOutFile* f);
    void WriteSpecFriends(DVBchOutFile* f);
    void WriteSpecAssociations(DVBchOutFile* f);
    void WriteSpecUses(DVBchOutFile* f);
    void WriteSpecConstraints(DVBchOutFile* f);
    void WriteSpecExportControl(DVBchOutFile* f);
    void WriteSpecCardinality(DVBchOutFile* f);
    void WriteSpecPersistence(DVBchOutFile* f);
    void WriteSpecConcurrency(DVBchOutFile* f);
    void WriteSpecSpaceComplexity(DVBchOutFile* f);

private:
    template <class Col> SLIST CollectInherited(Col& into, bool attributes);
    template <class Col> void VisitInherited(DVBchClsModel* origin, Col& into, SLIST lines, bool attributes);
    bool IsSubclassWalk(DVBchClsModel* target);
    // The C++ name of a class or "" for a missing one.
    static DVString NameOf(const DVBchClsModel* cls);
};

// The class-kind, persistence and concurrency words; a value outside the table gives a fallback
// text.
const char* ClassKindName(uint32_t kind);
const char* PersistenceName(uint32_t value);
const char* ConcurrencyName(uint32_t value);

// A name as a name field gives it, by the one rule of names (Utf8AsName): without the characters
// that draw nothing but the blanks and line breaks, a blank that draws a gap as ' ', and without
// the blank lines before its first line that shows a character and after its last (a line break
// typed at its end, for one). A name that shows no character (only blanks, line breaks, control
// and format characters, combining marks with nothing before them to combine with) is empty: a
// class or a category keeps the name it had, an object its label, and a relation, an attribute
// or an operation has none. NameAsTyped (the framework's) is the same rule with the user told
// what it left out.
std::string NameAsGiven(const char* text);

// The name as C++ code has it: by the rule of names (whatever the store holds), its lines joined
// without separator and every blank turned into '_'.
DVString MakeCppName(const char* joinedLines);

// The label of a generated file: its path with the blank and every ASCII punctuation character
// but '_' turned into '_'.
DVString MakeFileLabel(const char* path);

// Whether a generated file's name stays inside the source directory: relative, without a ".."
// component. The generator writes and the diagram opens only such names.
bool StaysInSourceDir(const char* path);
// Whether a file name holds a control character (a line break, a tab): such a name would split
// the lines of the generated code that name the file.
bool HoldsControlChar(const char* text);
// Why the name given as a class's Header File or Body (field) cannot name a file, as Generate Code
// and the Class Specification tell it, each refused name in a sentence of its own: "Its <field>
// holds a line break or another control character, which a file name may not hold", or, for a
// character that draws nothing or changes the direction of text (a no-break space, a direction
// override), the name with it written out ("Acc\u202Etnuo") and why, without its full stop. Empty
// when the name holds neither.
std::string ControlCharRefusal(const char* field, const char* given);
// Whether an extension may end generated file names: not empty, no leading '.', and nothing that
// could lead out of the source directory or split a line (the Source File Extensions dialog's
// check, and that of the extensions that the configuration gives).
bool IsValidFileExtension(const std::string& ext);

// One run of Generate Code over many classes (the project manager's over categories, the class
// diagram's over the selected classes). The run gathers the failures of its classes and shows
// them in one box at its end: a single failure in its own box as it stands, several in a list. A
// failure that no later class can get past (a full disk, a configuration that names no file
// extension) stops the run: later classes and categories are not generated. Outside a run every
// failure shows its box at once. A run begun inside another is part of it.
class DVBchGenRun {
public:
    DVBchGenRun();
    ~DVBchGenRun();
    DVBchGenRun(const DVBchGenRun&) = delete;
    DVBchGenRun& operator=(const DVBchGenRun&) = delete;

    // Whether a failure stopped the run in progress (false outside a run).
    static bool Stopped();
    // A failure of the run in progress, or its box at once outside a run.
    static void Fail(const std::string& text, bool stops);
    // A remark for the user that is no failure (an opening text cut short), said once in the box of
    // the run in progress: after its failures, or in a note when the run wrote its files without
    // one; outside a run in a note at once.
    static void Tell(const std::string& text);
    // Whether the run in progress judged already that code may go into the source directory of
    // category group, or not (go), the user asked where it had to: false when not judged yet, and
    // outside a run.
    static bool Answered(int32_t group, bool& go);
    // Keeps that judgement for the rest of the run.
    static void Answer(int32_t group, bool go);
    // The source directory dir as the run in progress holds it open (entered at its first use in the
    // run, and written into by every class of the run), judged: its owner and whether other
    // accounts may write to it (OthersMayWrite). False when it cannot be entered (the run's
    // Generate Code then says why).
    static bool JudgeSourceDir(const char* dir, uint32_t& owner, bool& othersWrite);

private:
    bool outer_;
};

// Writes a clean copy of a generated file (read from the plain file name in folder, a descriptor of
// its folder): every line but the marker lines.
void WriteCleanCopy(int folder, const std::string& name, const char* cleanPath);
