// A program end that a test does not expect (a runtime error where none should be) would
// leave the test program in the middle of a test; it fails that test instead, by an
// exception a test that expects the end can catch. One guard for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/process.h"
#include "quendar/runtime_errors.h"

namespace testguard {

struct UnexpectedProgramEnd : std::runtime_error {
    UnexpectedProgramEnd()
        : std::runtime_error("the program ended with error " + std::to_string(runtimeErrors.errorNumber)) {}
};

class ProgramEndGuard : public ::testing::Environment {
public:
    void SetUp() override { platform::SetExitHandler([](int) { throw UnexpectedProgramEnd(); }); }
    void TearDown() override { platform::SetExitHandler(nullptr); }
};

inline ::testing::Environment* const programEndGuard = ::testing::AddGlobalTestEnvironment(new ProgramEndGuard);

}  // namespace testguard
