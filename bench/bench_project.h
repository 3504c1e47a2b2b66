// What the data-source benchmarks share: a project data that makes no documents, bound to its
// connection, the sample data source named in the configuration, and the seconds since a start.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "foundation/config.h"
#include "repository/orsaprj.h"
#include "repository/prjdb.h"
#include "sampledb.h"

// The project's records alone: no document is made or shown.
class BenchPrjData : public DVPrjData {
public:
    using DVPrjData::DVPrjData;
    const char* GetDocTypeName(int16_t) override { return "Diagram"; }
    const char* GetDocTypeLongName(int16_t) override { return "Diagram"; }
    int16_t GetDocTypeByName(const char*) override { return 0; }
    DVDocument* CreateDoc(const RefCntObj&, const RefCntObj&) override { return nullptr; }
    DVDocument* CreatePrjMgrDoc(const RefCntObj&) override { return nullptr; }
};

class BenchProject : public DVORSAPrj<BenchPrjData> {
public:
    using DVORSAPrj::DVORSAPrj;
    int32_t OnObjDeleted(const RefCntObj&) override { return 0; }
};

// The configuration's section "Bench" names the data source "datasrc" in db, with the generic
// b-trees, as a program finds it.
inline void UseBenchDataSource(const std::string& db)
{
    for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", db}, {"DatabaseDir", db},
                        {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
        gUserConfig.SetString("Bench", k, v.c_str());
    AddGenericBTreeList(gGlobalConfig);
}

inline double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
