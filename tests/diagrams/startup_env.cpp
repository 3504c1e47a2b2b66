// Every test of the diagrams runs with the start-ups of the subsystems below the console done, as
// the product runs them: the repository's (its classes, the application's data-source manager) and
// the diagrams' own (every diagram class registered, the Booch project's diagram maker filled in).
#include <gtest/gtest.h>

#include "diagrams/bchstart.h"
#include "repository/dbmngr.h"

namespace {

class DiagramsStart : public ::testing::Environment {
public:
    void SetUp() override
    {
        RepositoryStartUp();
        DiagramsStartUp();
    }
};

[[maybe_unused]] ::testing::Environment* const kDiagramsStart = ::testing::AddGlobalTestEnvironment(new DiagramsStart);

}  // namespace
