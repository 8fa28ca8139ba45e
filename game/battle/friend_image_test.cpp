/*
 * Drives a FriendImage on a headless engine: hits are checked for the pop, the label's text and
 * its hiding, Init for visibility, and the frame tiers at their limits. Time moves when a test
 * steps the engine through Frames.
 */
#include "game/battle/friend_image.h"

#include <gtest/gtest.h>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"

namespace orv {
namespace {

class FriendImageTest : public ::testing::Test {
 protected:
  FriendImageTest() {
    SaveData::SetStore(&store_);
    // SaveData is shared between tests, so each entry is replaced by a default one to drop what an
    // earlier test changed.
    for (auto& e : SaveData::Instance().friendDataList) e.emplace();
    GameObject& root = engine_.CreateObject("Friend0");
    GameObject& portrait = engine_.CreateObject("Portrait", &root);
    GameObject& label = engine_.CreateObject("Damage", &root);
    image_ = &root.AddComponent<FriendImage>();
    image_->friendImage = &portrait.AddComponent<UiImage>();
    image_->damageText = &label.AddComponent<UiText>();
    image_->damageTextObject = &label;
    // The label starts hidden, so finding it active later proves that the hit showed it.
    label.SetActive(false);
  }
  // The store is a member of this fixture, so SaveData must let go of it before it is destroyed.
  ~FriendImageTest() override { SaveData::SetStore(nullptr); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Step();
  }

  MemoryPreferenceStore store_;
  HeadlessBackend backend_;
  // Members are built in declaration order, so the backend must stay above the engine that takes
  // it.
  Engine engine_{backend_};
  FriendImage* image_ = nullptr;
};

TEST_F(FriendImageTest, AHitPopsThePortraitAndShowsTheDamageBriefly) {
  const Color red{255, 40, 40, 255};
  image_->Attack(DamageSet(1, 1.5f), red);
  GameObject& portrait = image_->friendImage->Object();
  EXPECT_FLOAT_EQ(portrait.transform.scale.x, 1.2f);
  EXPECT_TRUE(image_->damageTextObject->ActiveSelf());
  // The expected text comes from CalcTani, so this checks that both formatters agree rather than
  // fixing a spelling.
  EXPECT_EQ(image_->damageText->Text(), DamageCalcMaster::CalcTani(DamageSet(1, 1.5f)));
  EXPECT_EQ(image_->damageText->Outline(), red);

  Frames(12);  // 0.25 s: the pop is over, the label still shows
  EXPECT_FLOAT_EQ(portrait.transform.scale.x, 1.0f);
  EXPECT_FLOAT_EQ(portrait.transform.scale.y, 1.0f);
  EXPECT_TRUE(image_->damageTextObject->ActiveSelf());
  Frames(14);  // 0.3 s after the pop ended
  EXPECT_FALSE(image_->damageTextObject->ActiveSelf());

  image_->TaisenAttack(12345, red);
  EXPECT_EQ(image_->damageText->Text(), "12345");
}

TEST_F(FriendImageTest, ShownOnlyForARecruitedAllyThatIsSwitchedOn) {
  image_->Init(0);
  EXPECT_FALSE(image_->Object().ActiveSelf());  // level 0
  auto& ally = *SaveData::Instance().friendDataList[0];
  ally.friendLevel = 3;
  image_->Init(0);
  EXPECT_TRUE(image_->Object().ActiveSelf());
  ally.isEnableBoolInt = 1;
  image_->Init(0);
  EXPECT_FALSE(image_->Object().ActiveSelf());
}

TEST(FriendImageFrames, StrengtheningTiers) {
  // Both sides of each limit are covered: 19 and 20, 49 and 50, 99 and 100.
  const std::pair<int, int> cases[] = {{0, 0}, {19, 0}, {20, 1}, {49, 1}, {50, 2}, {99, 2}, {100, 3}};
  for (const auto& [level, tier] : cases) EXPECT_EQ(FriendImage::RareFrameTier(level), tier) << level;
}

}  // namespace
}  // namespace orv
