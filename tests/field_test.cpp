// The field maps as a player meets them: walking by touch, the camera, floors to other maps,
// characters and area bosses, on the headless game from an empty store.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/field/field_map.h"
#include "game/field/field_objects.h"
#include "game/field/game_master.h"
#include "game/field/touch_point.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/tutorial_panel.h"
#include "game_test_fixture.h"

namespace orv {
namespace {

// Map data grid size (Data/Field/Map<n>: 18 x 12 tiles).
constexpr int kCols = 18, kRows = 12;

class FieldTest : public GameTest {
 protected:
  // Boots to the record's map with every tutorial seen; `prepare` edits the record first.
  void Boot(const Prepare& prepare = {}) {
    SaveRecord([&](SaveData& r) {
      r.tutorialBoolIntList.fill(1);
      if (prepare) prepare(r);
    });
    StartFromTitle();
    if (HasFatalFailure()) return;
    WaitForMap(SaveData::Instance().nowMapNumber);
  }

  void WaitForMap(int map) {
    const std::string name = CommonCanvas::MapSceneName(map);
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded(name); }, 3)) << name;
    ASSERT_TRUE(game_->RunUntil([&] { return !game_->Get("CommonCanvas/TranditionPanel").ActiveSelf(); }, 3));
    game_->RunSeconds(0.15);  // the cover halts the hero as it goes
  }

  TouchPoint& Touch() { return *Hero::s_hero->touchPoint; }
  GameObject& HeroObj() { return Hero::s_hero->Object(); }
  Vec2 CameraPos() { return Touch().mainCamera->Object().WorldPosition(); }
  static Vec2 Tile(int c, int r) { return TileToWorld(c, r, kCols, kRows); }
  static void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
  }
};

TEST_F(FieldTest, HeroStartsAtTheFirstStartPointWithTheCameraOnIt) {
  Boot();
  ASSERT_TRUE(Hero::s_hero);
  ExpectNear(HeroObj().WorldPosition(), Tile(9, 6));
  ExpectNear(CameraPos(), Tile(9, 6), 0.05f);
  EXPECT_EQ(GameMaster::s_StartPointNumber, 0);
}

TEST_F(FieldTest, PressingTheFieldWalksTheHeroThereAndTheCameraFollows) {
  Boot();
  const Vec2 start = HeroObj().WorldPosition();
  const Vec2 target = start + Vec2{2, 0};
  const Vec2 canvasPoint = Touch().mainCamera->WorldToCanvas(target);
  game_->Press(canvasPoint.x, canvasPoint.y);
  game_->RunFrames(2);
  game_->Release(canvasPoint.x, canvasPoint.y);
  game_->RunFrames(1);
  EXPECT_FALSE(TouchPoint::isHeroMoveEnable);
  ExpectNear(Touch().vec, target, 0.05f);
  EXPECT_EQ(Touch().stateNumber, kFaceRight);
  game_->RunSeconds(2);  // 2 units at 0.03 per 0.02 s step: about 1.4 s
  ExpectNear(HeroObj().WorldPosition(), Touch().vec, 0.01f);
  EXPECT_GT(CameraPos().x, start.x + 1.5f);
}

TEST_F(FieldTest, TouchOnTheHeaderButtonsDoesNotSteer) {
  Boot();
  const RectF r = ComputeUiFrame(game_->Get("CommonCanvas/Header")).Rect();
  const Vec2 before = Touch().vec;
  game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  game_->RunFrames(2);
  EXPECT_EQ(Touch().vec, before);
}

TEST_F(FieldTest, FloorLoadsTheNextMapAtItsStartPoint) {
  Boot();
  HeroObj().SetWorldPosition(Tile(16, 6));  // the floor to Map1, point 1
  game_->RunFrames(2);
  EXPECT_EQ(GameMaster::s_StartPointNumber, 1);
  EXPECT_TRUE(game_->engine().Scenes().IsSceneLoaded("Map0"));  // the load waits 0.5 s
  WaitForMap(1);
  EXPECT_EQ(SaveData::Instance().nowMapNumber, 1);
  ExpectNear(HeroObj().WorldPosition(), Tile(3, 6));
  ExpectNear(CameraPos(), Tile(3, 6), 0.05f);
  EXPECT_FALSE(Touch().nextPoint->ActiveSelf());
  // And back: the floor to Map0 leads to its point 2, on this side of the area boss.
  HeroObj().SetWorldPosition(Tile(1, 6));
  game_->RunFrames(2);
  WaitForMap(0);
  ExpectNear(HeroObj().WorldPosition(), Tile(12, 6));
}

// The walk along the path to the next map's floor: the standing area boss stops it (its dialog
// opens), a beaten one is gone and the floor takes the hero on.
TEST_F(FieldTest, TheAreaBossStandsInTheWayToTheNextMap) {
  for (const bool beaten : {false, true}) {
    SCOPED_TRACE(beaten ? "beaten" : "standing");
    Boot([beaten](SaveData& s) { s.bossWinList[0] = beaten ? 1 : 0; });
    const Vec2 floor = Tile(16, 6);
    bool blocked = false;
    for (int step = 0; step < 400 && !blocked && SaveData::Instance().nowMapNumber == 0; ++step) {
      if (!game_->engine().Scenes().IsSceneLoaded("Map0")) break;
      Touch().vec = floor;  // keep walking toward the floor
      game_->RunFrames(1);
      blocked = BossObject::nowBattleBossObject != nullptr;
    }
    if (beaten) {
      EXPECT_FALSE(blocked);
      WaitForMap(1);
    } else {
      EXPECT_TRUE(blocked);
      EXPECT_TRUE(game_->Get("CommonCanvas/DialogPanel").ActiveSelf());
      game_->RunSeconds(1);
      EXPECT_TRUE(game_->engine().Scenes().IsSceneLoaded("Map0"));
      EXPECT_LT(HeroObj().WorldPosition().x, Tile(14, 6).x);
    }
    TearDown();
  }
}

TEST_F(FieldTest, BeatenAreaBossIsAbsentAndAnUnbeatenOneStands) {
  for (const bool won : {false, true}) {
    SCOPED_TRACE(won);
    Boot([won](SaveData& s) { s.bossWinList[0] = won ? 1 : 0; });
    game_->RunFrames(1);
    GameObject* boss = game_->Find("BossObject0");
    EXPECT_EQ(boss != nullptr, !won);
    TearDown();
  }
}

TEST_F(FieldTest, WalkingIntoAnAreaBossMarksItAndHaltsTheHero) {
  Boot();
  GameObject& boss = game_->Get("BossObject0");
  HeroObj().SetWorldPosition(boss.WorldPosition() - Vec2{0, 0.6f});
  Touch().vec = boss.WorldPosition();  // keep pressing into it
  game_->RunFrames(3);
  ASSERT_EQ(BossObject::nowBattleBossObject, boss.GetComponent<BossObject>());
  game_->RunSeconds(0.2);
  ExpectNear(Touch().vec, HeroObj().WorldPosition(), 0.02f);  // the boss's body may nudge it after
}

TEST_F(FieldTest, CharacterTurnsToTheHeroWalkingIntoIt) {
  Boot();
  GameObject& npcObj = game_->Get("NPC0");  // facing down at tile (5, 3)
  NPC& npc = *npcObj.GetComponent<NPC>();
  HeroObj().SetWorldPosition(npcObj.WorldPosition() - Vec2{0.9f, 0});
  Touch().vec = npcObj.WorldPosition();
  game_->RunSeconds(0.5);
  EXPECT_EQ(npc.stateNumber, kFaceLeft);
}

// A fresh record meets its first tutorial page over the field; once the player has closed it,
// the very next touch on the field must steer the hero, however short. A touchpad tap or a quick
// finger goes down and up between two frames.
TEST_F(FieldTest, FirstTouchAfterTheFirstTutorialWalksTheHero) {
  struct Case {
    const char* name;
    int heldFrames;  // frames between the press and the release; 0: both within one frame
  };
  for (const Case& c : {Case{"held", 2}, Case{"within one frame", 0}}) {
    SCOPED_TRACE(c.name);
    game_.reset();
    store_ = {};
    SaveData::SetStore(&store_);  // nothing stored: a first start
    StartFromTitle();
    ASSERT_FALSE(HasFatalFailure());
    WaitForMap(SaveData::Instance().nowMapNumber);
    ASSERT_FALSE(HasFatalFailure());
    auto* tutorial = game_->FindObjectOfType<TutorialPanel>();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(game_->RunUntil([&] { return tutorial->panelBgButton->Pressable(); }, 3));
    const RectF card = ComputeUiFrame(tutorial->panelBgButton->Object()).Rect();
    game_->Tap(card.x + card.w / 2, card.y + card.h / 2);
    game_->RunSeconds(0.5);
    ASSERT_EQ(game_->FindObjectOfType<TutorialPanel>(), nullptr);

    const Vec2 start = HeroObj().WorldPosition();
    const Vec2 p = Touch().mainCamera->WorldToCanvas(start + Vec2{2, 0});
    game_->Press(p.x, p.y);
    game_->RunFrames(c.heldFrames);
    game_->Release(p.x, p.y);
    game_->RunSeconds(2);
    EXPECT_GT(HeroObj().WorldPosition().x, start.x + 1.5f);
  }
}

}  // namespace
}  // namespace orv
