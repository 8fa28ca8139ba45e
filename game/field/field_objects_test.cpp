// Field objects that need no running game: the characters' sheets and facing, and the defending
// boss's picture and pieces.
#include "game/field/field_objects.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_test_util.h"
#include "engine/world/world.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/field/touch_point.h"

namespace orv {
namespace {

// Gives SaveData an in-memory store for the length of one test. The destructor detaches it before
// the store member itself is destroyed.
struct FieldObjectFixture : testing::UiFixture {
  MemoryPreferenceStore store;
  FieldObjectFixture() { SaveData::SetStore(&store); }
  ~FieldObjectFixture() { SaveData::SetStore(nullptr); }

  NPC& MakeNpc(const std::string& sheet, Vec2 at) {
    GameObject& obj = engine.CreateObject("NPC");
    obj.transform.position = at;
    engine.CreateObject("NPCImage", &obj).AddComponent<SpriteRenderer>();
    // The image child already exists, and the batch spans the assignments below, because Awake
    // looks up that child and reads both the sheet name and the default facing.
    Engine::ConstructionBatch batch(engine);
    NPC& npc = obj.AddComponent<NPC>();
    npc.npcImageName = sheet;
    npc.defaultStateNumber = kFaceRight;
    return npc;
  }
};

TEST(FieldNpc, EmptySheetNameLoadsTheFirstSheet) {
  FieldObjectFixture f;
  NPC& npc = f.MakeNpc("", {0, 0});
  EXPECT_EQ(npc.npcImageName, "0");
  const auto sheet = f.engine.GetResources().LoadSprites("NPC/0");
  ASSERT_EQ(npc.charaImageList.size(), 12u);
  EXPECT_EQ(npc.charaImageList[5], sheet[5]);
  EXPECT_EQ(npc.stateNumber, kFaceRight);
  // Step 0 has offset 1, so the right-facing row that starts at 6 shows frame 7.
  EXPECT_EQ(npc.sp->sprite, sheet[kFaceRight + 1]);  // standing in its facing row
}

TEST(FieldNpc, TurnsToFaceTheHeroOnContact) {
  FieldObjectFixture f;
  NPC& npc = f.MakeNpc("4", {2, 2});
  GameObject& hero = f.engine.CreateObject("Hero");
  hero.SetTag("Hero");
  GameObject& other = f.engine.CreateObject("Other");
  struct Case {
    GameObject* who;
    Vec2 at;
    int facing;
  } cases[] = {
      {&hero, {2, 1}, kFaceDown}, {&hero, {1, 2}, kFaceLeft}, {&hero, {2, 3}, kFaceUp},
      {&hero, {3, 2.5f}, kFaceRight}, {&other, {2, 1}, kFaceRight},  // not the hero: ignored
  };
  for (const Case& c : cases) {
    // Each case starts facing right again. That is why the untagged object placed below must leave
    // the facing at right, where the hero in the same spot turns it down.
    npc.Init();
    c.who->transform.position = c.at;
    npc.OnCollisionEnter(*c.who);
    EXPECT_EQ(npc.stateNumber, c.facing) << c.at.x << "," << c.at.y;
  }
}

TEST(FieldMyBoss, PictureAndPiecesFollowTheDefendingBoss) {
  FieldObjectFixture f;
  SaveData& record = SaveData::Instance();
  // Filling area slot 3 and ordinary slot 12 with different counts shows which list was read.
  record.areaBossKakeraList[3] = KakeraData{};
  record.areaBossKakeraList[3]->kakera = 7;
  record.bossKakeraList[12] = KakeraData{};
  record.bossKakeraList[12]->kakera = 2;
  GameObject& obj = f.engine.CreateObject("MyBoss");
  auto& sr = obj.AddComponent<SpriteRenderer>();
  MyBossObject& boss = obj.AddComponent<MyBossObject>();
  // Init does not look the renderer up, so the test supplies it.
  boss.bossImage = &sr;
  Resources& res = f.engine.GetResources();
  struct Case {
    int set;
    const char* sprite;
    int kakera;
  } cases[] = {{103, "AreaBoss/3", 7}, {12, "Boss/12", 2}, {100, "AreaBoss/0", 0}};
  // The last case, 100, maps to area slot 0, which the test leaves unfilled, so the picture still
  // changes but the count must be 0.
  for (const Case& c : cases) {
    record.setBossNumber = c.set;
    boss.Init();
    EXPECT_EQ(boss.num, c.set);
    EXPECT_EQ(sr.sprite, res.LoadSprite(c.sprite)) << c.set;
    EXPECT_EQ(boss.kakera, c.kakera) << c.set;
  }
}

}  // namespace
}  // namespace orv
