#include <gtest/gtest.h>

#include "simulation.h"

TEST(Placeholder, Builds) { SUCCEED(); }
