// Every test of the console runs with the console's start-up done, as the product runs it: the
// framework's console hooks and its event printer are the console's, and the console's persistent
// classes are registered.
#include <gtest/gtest.h>

#include "console/appcnsol.h"

namespace {

class ConsoleStart : public ::testing::Environment {
public:
    void SetUp() override { ConsoleStartUp(); }
};

[[maybe_unused]] ::testing::Environment* const kConsoleStart = ::testing::AddGlobalTestEnvironment(new ConsoleStart);

}  // namespace
