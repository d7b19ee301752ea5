// The facade's item loop: which ids and values the three tintrate() overloads pass on.
#include "tintrate/TintrateControl.h"

#include <gtest/gtest.h>

namespace {

using tintrate::kUnsetValue;

TEST(TintrateControlTest, SingletonReturnsSamePointer) {
  TintrateControl* first = TintrateControl::getTintrateControl();
  EXPECT_EQ(first, TintrateControl::getTintrateControl());
}

TEST(TintrateControlTest, DeletingTheFacadeClearsTheSingleton) {
  TintrateControl* first = TintrateControl::getTintrateControl();
  delete first;
  TintrateControl* second = TintrateControl::getTintrateControl();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, TintrateControl::getTintrateControl());
}

TEST(TintrateControlTest, IdsThatNameNothingAreLeftUnchanged) {
  TintrateControl* control = TintrateControl::getTintrateControl();
  const int ids[] = {1101, -1101, 0, 300, -300, 1000, 10000, -10000, -1000};
  for (int id : ids) {
    std::vector<ItemValue> items{{id, kUnsetValue}};
    control->tintrate(0, 0, items);
    control->tintrate(0, items);
    EXPECT_EQ(items[0].value, kUnsetValue) << id;
  }
}

TEST(TintrateControlTest, ThirdOverloadNeverWritesBeyondSecondVector) {
  TintrateControl* control = TintrateControl::getTintrateControl();
  std::vector<ItemValue> items0{{11101, kUnsetValue}, {11102, kUnsetValue}};
  std::vector<ItemValue> items1{{0, 5.0}};
  EXPECT_TRUE(control->tintrate(0, items0, items1));
  EXPECT_EQ(items1.size(), 1u);
  EXPECT_EQ(items1[0].id, 0);
}

TEST(TintrateControlTest, DisplayColourPacksLinearChannels) {
  struct Case {
    float xyz[3];
    unsigned long packed;
  };
  const Case cases[] = {
      {{50.0f, 50.0f, 50.0f}, 7567509UL},
      {{100.0f, 100.0f, 100.0f}, 255UL + 256UL * 240UL + 65536UL * 231UL},
      {{0.0f, 0.0f, 0.0f}, 0UL},
  };
  TintrateControl* control = TintrateControl::getTintrateControl();
  for (const Case& c : cases) {
    float xyz[3] = {c.xyz[0], c.xyz[1], c.xyz[2]};
    unsigned long rgb = 1;
    control->convertXYZtoRGB(xyz, &rgb);
    EXPECT_EQ(rgb, c.packed) << c.xyz[0];
  }
}

}  // namespace
