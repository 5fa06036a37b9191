/*
 * Checks that the driver links and answers a null device with 20.
 */
#include <gtest/gtest.h>
#include "norgrab.h"
TEST(Smoke, Builds) { EXPECT_EQ(_qxCloseDevice(nullptr), 20); }
