#include <gtest/gtest.h>
TEST(Decoders, Placeholder) {}
