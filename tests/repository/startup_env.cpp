// Every test of the repository runs with the repository's start-up done, as the product runs it: the
// repository's persistent classes are registered and the application's data sources are its
// data-source manager.
#include <gtest/gtest.h>

#include "repository/dbmngr.h"

namespace {

class RepositoryStart : public ::testing::Environment {
public:
    void SetUp() override { RepositoryStartUp(); }
};

[[maybe_unused]] ::testing::Environment* const kRepositoryStart =
    ::testing::AddGlobalTestEnvironment(new RepositoryStart);

}  // namespace
