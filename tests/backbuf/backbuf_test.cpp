// SPDX-License-Identifier: Zlib
// The back buffer: a cleared, tracked 640 x 480 bitmap until it is released.
#include "lib/backbuf/backbuf.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/debug/debug.h"

namespace {

TEST(Backbuf, InitGivesAClearedScreenSizedBitmapAndDoneReleasesIt) {
    const int outstanding = Debug_Outstanding();
    Backbuf_Init();
    ASSERT_NE(backbuf, nullptr);
    EXPECT_EQ(backbuf->x_size, 640);
    EXPECT_EQ(backbuf->y_size, 480);
    EXPECT_EQ(backbuf->external, 0);
    EXPECT_EQ(std::count(backbuf->data, backbuf->data + 640 * 480, 0), 640 * 480);
    EXPECT_EQ(Debug_Outstanding(), outstanding + 1);
    Backbuf_Done();
    EXPECT_EQ(backbuf, nullptr);
    EXPECT_EQ(Debug_Outstanding(), outstanding);
    Backbuf_Done();  // twice is harmless
}

}  // namespace
