// The main of every test program. Being part of the program, it keeps the engine's
// own process entry out of the link.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
