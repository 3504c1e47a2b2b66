// The product's application object, and BrenikMain, which the program's entry (main in main.cpp)
// calls to run Brenik. The application object is the framework's application with Brenik's names
// and menus, ORSA data sources and projects of the Booch method. Making the object runs the
// product's start-up (startup/startup.h) first.
#pragma once

#include <cstdint>

#include "framework/appl.h"

enum : int16_t { kPrjTypeBoochMethod = 30058 };

class DVBchApp : public DVApp {
public:
    DVBchApp();

    // The task window is up: the project list of the current data source appears at once.
    long OnCreate() override;
    const char* GetDocVersion() override { return "1"; }
    const char* GetAppTag() override { return "DVBK"; }
    DVDBEnv* NewDataSourceObject(const char*) override { return nullptr; }
    // "ORSA" makes an ORSA data source; any other type none.
    DVDataSource* NewDataSource(const char* type, const char* name) override;
    // The one project type, {30058, "Booch Method"}.
    const DVProjectType* GetProjectTypes(int32_t* count) override;
    // A Booch project of an ORSA data source; an empty handle for any other pairing.
    RefCntObj OpenPrjData(DVDataSource* dataSource, const RefCntObj& project) override;
    // Files with the code generator's extensions (Source File Extensions: headers and bodies,
    // with their backup, clean and temporary forms), compared without regard to case.
    bool IsSourceFile(const char* name) override;
};

// Runs Brenik with the command line after the product's start-up; answers the process's exit code.
// Without a display (no driver, no responder and no idle hook in the toolkit) it says so on stderr
// and answers 2.
int BrenikMain(int argc, char** argv);
