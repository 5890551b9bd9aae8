#pragma once

#include <gtest/gtest.h>

namespace kavlo::test {

// The one QApplication of a widget test executable, in the program's style: made before the
// first test, ended after the last. Including this header is enough.
class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

inline ::testing::Environment* const kQtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace kavlo::test
