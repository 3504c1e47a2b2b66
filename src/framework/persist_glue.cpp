// The persistence glue: how the framework's objects live under the object persistence runtime. The
// registration of the framework's persistent classes, the class-kind tests over the runtime's class
// table, and the object images through which documents and the clipboard load and save object
// graphs, with the stream callbacks that carry a binary image through a DVStream.
#include "framework/persist_glue.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/stream.h"
#include "framework/dialog.h"
#include "framework/dvtext.h"
#include "framework/evnthdlr.h"
#include "framework/geometry.h"
#include "framework/indcol.h"
#include "framework/pixmap.h"
#include "framework/shptool.h"
#include "framework/timer.h"
#include "persistence/zzbind.h"
#include "persistence/zzclass.h"
#include "persistence/zzfactory.h"
#include "persistence/zzfileio.h"
#include "persistence/zzmsg.h"
#include "persistence/zzsweep.h"

// Reports keep the package and file numbers under which the system has always made them.
#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 1

// ---------------------------------------------------------------------------------------------
// Registration of the framework's persistent classes

void RegisterFrameworkClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVWPoint>();
    ZZregister<DVWRect>();
    ZZregister<DVDrawingSpec>();
    ZZregister<DVEventHandler>();
    ZZregister<DVLineToolData>();
    ZZregister<DVSolidToolData>();
    ZZregister<DVTextToolData>();
    ZZregister<DVLineTool>();
    ZZregister<DVSolidTool>();
    ZZregister<DVTextTool>();
    RegisterTimerClass();
    RegisterTextClasses();
    RegisterIndexedColClasses();
    RegisterPixmapClasses();
}

void FrameworkStartUp()
{
    RegisterFrameworkClasses();
    ZZstartUp();
}

// ---------------------------------------------------------------------------------------------
// Class-kind tests

int ClassIndexOf(int staticIndex, const void* object)
{
    int out = staticIndex;
    ZZtypeOf(const_cast<void*>(object), staticIndex, &out);
    return out;
}

int IsKindOf(int baseIndex, int classIndex)
{
    if (baseIndex == classIndex)
        return 1;
    if (classIndex < 0 || classIndex >= kZZnumClasses)
        return 0;
    int range[2] = {0, 0};
    ZZmemberRange(range, classIndex);
    for (int e = range[0] + 1; e < range[1] && e < kZZnumMembers; ++e) {
        const ZZmemberRec& m = ZZmemberTable[e];
        if (m.cls < 0)
            return 0;
        const char* name = m.name != nullptr ? m.name : "";
        if (std::strncmp(name, "ZZ", 2) == 0)
            name += 2;
        if ((std::strcmp(name, "inherit") == 0 || std::strcmp(name, "virtual") == 0) &&
            IsKindOf(baseIndex, m.cls))
            return 1;
    }
    return 0;
}

int ObjIsKindOf(int baseIndex, int staticIndex, const void* object)
{
    return IsKindOf(baseIndex, ClassIndexOf(staticIndex, object));
}

// ---------------------------------------------------------------------------------------------
// Object images

namespace {

// Source lines of the reports the stream callbacks make, as the system has always numbered them.
constexpr int kReadReportLine = 906;
constexpr int kWriteReportLine = 922;

int32_t ObjectImage(bool writing, int ascii, int medium, int ownership, void* file, int count,
                    void** roots, const char** rootTypes)
{
    if (ErrorPending())
        return gError.GetCode();
    RegisterFrameworkClasses();
    ZZstatus = 0;
    if (ascii == 0 && medium == kImageMediumStream)
        InstallStreamIO();
    if (writing)
        ZZsweepHint = 1000;
    ZZasciiFlag = ascii;
    ZZioMode = medium;
    ZZoutsideControl = ownership;
    ZZnTbType = 9;
    ZZpTbType = 1;
    if (medium == kImageMediumStream && !ZZuserIOInstalled())
        ZZmsg(65);
    if (writing) {
        ZZsave(file, count, roots, rootTypes);
    } else {
        for (int i = 0; roots != nullptr && i < count; ++i)
            roots[i] = nullptr;
        // Every root asked for must be read (a file that ends before its first records would
        // otherwise read as an empty graph), and a root whose class the caller names must be of
        // that class; else the read fails and frees what it made.
        ZZopenChecked(file, count, roots, rootTypes, rootTypes);
    }
    if (ZZstatus != 0) {
        ZZstatus = 0;
        // A graph that did not load whole is never handed out.
        if (!writing && roots != nullptr)
            for (int i = 0; i < count; ++i)
                roots[i] = nullptr;
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

}  // namespace

int32_t ReadObjectImage(int ascii, int medium, int ownership, void* source, int count, void** roots,
                        const char** rootTypes)
{
    return ObjectImage(false, ascii, medium, ownership, source, count, roots, rootTypes);
}

int32_t WriteObjectImage(int ascii, int medium, int ownership, void* target, int count, void** roots,
                         const char** rootTypes)
{
    return ObjectImage(true, ascii, medium, ownership, target, count, roots, rootTypes);
}

std::string RefusedImageReason(bool atEnd, int64_t imageAt)
{
    const ZZreadFaultText fault = ZZreadFault();
    if (fault.what != nullptr && fault.what[0] != '\0')
        return "its contents are damaged: the text at byte " + std::to_string(imageAt + fault.at) + " holds " +
               fault.what;
    return atEnd ? "it ends before its contents do (cut short)" : "its contents are damaged";
}

void InstallStreamIO()
{
    ZZsetUserIO(nullptr, StreamReadCallback, StreamWriteCallback, nullptr);
}

// A stream failure is reported and cleared at once, so that the runtime sees a short count (which
// fails its operation) instead of a pending code.
int StreamReadCallback(void* stream, void* buffer, int n)
{
    if (ErrorPending() || stream == nullptr)
        return -1;
    int32_t r = static_cast<DVStream*>(stream)->ReadBytes(buffer, n);
    if (ErrorPending()) {
        gError.Report(kPkgApp, DV_ERR_FILE, kReadReportLine, 2);
        gError.Clear();
    }
    return r;
}

int StreamWriteCallback(void* stream, const void* buffer, int n)
{
    if (ErrorPending() || stream == nullptr)
        return -1;
    int32_t r = static_cast<DVStream*>(stream)->WriteBytes(buffer, n);
    if (ErrorPending()) {
        gError.Report(kPkgApp, DV_ERR_FILE, kWriteReportLine, 2);
        gError.Clear();
    }
    return r;
}
