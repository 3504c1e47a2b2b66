// The writers' tests: a fresh temporary source directory for every case, and helpers that read
// what the writers made.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bchfakes.h"
#include "foundation/config.h"
#include "foundation/error.h"
#include "platform/os/ioseam.h"
#include "platform/toolkit/drive.h"
#include "project/bchfile.h"

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A fresh temporary source directory, the toolkit and the configuration cleared; every question
// is recorded.
class GenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        IoSeamReset();
        RegisterBchMemberClasses();
        char tmpl[] = "/tmp/bchgenXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        IoSeamReset();
        gUserConfig.Clear();
        gError.Clear();
        xvtp_reset();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Read(const std::string& name) const { return ReadAll(Path(name)); }
    // What a writer produces into a file of its own.
    template <class F> std::string Capture(F write)
    {
        std::string p = Path("capture.txt");
        DVBchOutFile* f = DVBchOutFile::Create(p.c_str());
        EXPECT_NE(f, nullptr);
        write(f);
        EXPECT_TRUE(f->Close());
        delete f;
        return ReadAll(p);
    }
    int Errors() const
    {
        int n = 0;
        for (const XvtQuestion& q : xvtp_questions())
            n += q.kind == XvtAskKind::Error;
        return n;
    }
    std::string dir;
};
