#include "page.hpp"
#include <gtest/gtest.h>
TEST(Page, EstUnDocument) { EXPECT_TRUE(tavolin::page().starts_with("<!doctype html>")); }
