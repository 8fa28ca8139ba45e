/*
 * Runs the skills through a cycle of ready, active and cooling down, with live timers in
 * `skillList` and the level and cooldown end in SaveData. SetUpSkillMaster fills the list and the
 * effect objects first; Init then rebuilds prices, powers and waits from the record. SkillUse
 * starts the active time and Update moves it on to the cooldown and back to ready, both storing
 * the end through StoreCooldownEnd. The strike and aura components only animate their own objects
 * and take no part in the timing.
 */
#include "game/battle/skill_master.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "engine/core/data_json.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"

namespace orv {
namespace {

SkillData& Entry(SaveData& record, int num) {
  // A number outside the record's list throws; a slot that is still empty gets a default entry, so
  // callers can write to the result directly.
  auto& slot = record.skillDataList.at(static_cast<std::size_t>(num));
  if (!slot) slot.emplace();
  return *slot;
}

void Show(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace

std::int64_t SkillMaster::ServerTime() {
  return BackendMaster::s_BackEndMaster ? BackendMaster::s_BackEndMaster->userData.nowtime : 0;
}

double SkillMaster::Clock() const { return BackendMaster::SecondsSinceNowtime(GetEngine()); }

GameObject* SkillMaster::ActiveEffect(int num) const {
  switch (num) {
    case 1: return goldUpEffect;
    case 3: return skill3Effect;
    case 5: return skill5Effect;
    default: return nullptr;
  }
}

void SkillMaster::Init() {
  SaveData& record = SaveData::Instance();
  const std::int64_t serverTime = ServerTime();
  for (std::size_t i = 0; i < skillList.size(); ++i) {
    Skill& s = skillList[i];
    s.skillNum = static_cast<int>(i);
    // Price and power go back to level 0 before the levels are replayed, so calling Init again
    // does not compound them. A power of 2 that gains 1 per level is 5 at level 3, however often
    // this runs.
    s.SetNeedGold();
    s.skillPower = s.baseSkillPower;
    const SkillData& data = Entry(record, static_cast<int>(i));
    for (int n = 0; n < data.skillLevel; ++n) s.LevelUp();
    if (serverTime != 0) {
      // `usedTime` holds the end of the cooldown, not the moment of use, so the difference is the
      // rest to wait: 1400 against a server time of 1000 leaves 400 s. An end already reached
      // changes nothing here, and a wait already running on the Skill is not cleared either;
      // EndEverySkill does that.
      const std::int64_t diff = static_cast<std::int64_t>(data.usedTime) - serverTime;
      if (diff > 0) {
        s.isWaiting = true;
        s.waitTimer = static_cast<float>(diff);
      }
    }
  }
}

void SkillMaster::EndEverySkill() {
  for (std::size_t i = 0; i < skillList.size(); ++i) {
    Skill& s = skillList[i];
    if (s.isUsing) {
      if (GameObject* effect = ActiveEffect(static_cast<int>(i))) effect->SetActive(false);
      // `usingTimer` goes back to the plain active time, the same value Update leaves behind when
      // a skill runs out. The record's `usedTime` is not touched here.
      s.isUsing = false;
      s.usingTimer = static_cast<float>(s.limitTime);
    }
    s.isWaiting = false;
    s.waitTimer = 0;
  }
}

void SkillMaster::SkillUse(int num) {
  Skill& s = skillList.at(static_cast<std::size_t>(num));
  const auto& t = Ability::totalAbilityList;
  // Ability 11 lengthens the active time and ability 18 shortens the cooldown. With 30 s active, 5
  // s extra and a 600 s cooldown, the stored end lies 635 s ahead. `waitTimer` itself is not set
  // until Update sees the active time run out.
  s.usingTimer = static_cast<float>(s.limitTime) + t[11];
  s.isUsing = true;
  s.isWaiting = false;
  // The cooldown follows the active time, so its stored end counts both: a game quit while the
  // skill is active comes back waiting for the rest of it.
  StoreCooldownEnd(num, static_cast<double>(s.usingTimer) + static_cast<double>(s.waitTime) - static_cast<double>(t[18]));
  SaveData::Save();
}

void SkillMaster::StoreCooldownEnd(int num, double secondsFromNow) {
  // The clock and the offset are added before truncating, so their fractions count together:
  // 100.75 + 95.5 gives 196, where truncating each first would give 195.
  const double end = std::trunc(Clock() + secondsFromNow);
  Entry(SaveData::Instance(), num).usedTime = static_cast<int>(static_cast<std::int64_t>(end) + ServerTime());
}

void SkillMaster::SkillLevelUp(int num) {
  SaveData& record = SaveData::Instance();
  Skill& s = skillList.at(static_cast<std::size_t>(num));
  // Pay before LevelUp, which overwrites `needGoldSet` with the price of the next level. Neither
  // the balance nor `maxLevel` is tested here, so the caller has to decide whether the purchase is
  // allowed.
  record.goldSet = DamageCalcMaster::CalcMainasu(record.goldSet, s.needGoldSet);
  Entry(record, num).skillLevel += 1;
  s.LevelUp();
  SaveData::Save();
  if (Header::s_header) Header::s_header->SetGold();
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
}

void SkillMaster::BackGroundTimeCheck() {
  // `isWaiting` stays set even when the timer drops below 0, so a 200 s wait after 1000 s away
  // reads -800 until Update clears both. Active time is left alone.
  for (Skill& s : skillList)
    if (s.waitTimer > 0) s.waitTimer -= backGroundTime;  // below 0 is cleared by the next frame
  backGroundTime = 0;
}

void SkillMaster::SetSkillTaikiOff() {
  SaveData& record = SaveData::Instance();
  for (std::size_t i = 0; i < skillList.size(); ++i) {
    skillList[i].waitTimer = 0;
    skillList[i].isWaiting = false;
    // With the stored end at 0, the next Init finds nothing to restore. For a skill that is still
    // active, Update writes a new end once its active time is over. Nothing is saved to the store
    // here.
    Entry(record, static_cast<int>(i)).usedTime = 0;
  }
}

bool SkillMaster::AnyWaiting() const {
  // A skill in its active time is skipped because its cooldown has not begun.
  for (const Skill& s : skillList)
    if (!s.isUsing && (s.isWaiting || s.waitTimer > 0)) return true;
  return false;
}

void SkillMaster::Update() {
  const float dt = static_cast<float>(GetEngine().DeltaTime());
  const float t18 = Ability::totalAbilityList[18];
  for (Skill& s : skillList) {
    if (s.isUsing) {
      s.usingTimer -= dt;
      // The cooldown starts at its full length on this frame, and counting down begins with the
      // next one. If ability 18 takes off the whole wait, the skill is marked as waiting for one
      // frame and the last branch then frees it.
      if (s.usingTimer <= 0) {
        Show(ActiveEffect(s.skillNum), false);
        s.isWaiting = true;
        s.isUsing = false;
        s.usingTimer = static_cast<float>(s.limitTime);
        s.waitTimer = static_cast<float>(s.waitTime) - t18;
        // The end kept for a restart follows the real one (skill 2 ends at its strike, and the
        // active time stood still while the game was away); saved with the next save.
        StoreCooldownEnd(s.skillNum, s.waitTimer);
      }
    } else if (s.waitTimer > 0) {
      s.isWaiting = true;
      s.waitTimer -= dt;
    } else {
      s.isWaiting = false;
      s.waitTimer = 0;
    }
  }
}

// ---- effects ----

void Skill2Effect::OnEnable() {
  // Resetting here lets one object serve every strike: activating it again replays the frames and
  // the pop from 0.4 to 1.2 scale.
  time_ = 0;
  shown_ = -1;
  if (image && !frames.empty()) {
    image->sprite = frames[0];
    shown_ = 0;
  }
  GameObject& self = Object();
  self.transform.scale = {0.4f, 0.4f};
  TweenOptions pop;
  pop.ease = Ease::OutBack;
  ScaleTo(self, {1.2f, 1.2f}, 0.15, pop);
}

void Skill2Effect::Update() {
  time_ += static_cast<float>(GetEngine().DeltaTime());
  const int n = static_cast<int>(frames.size());
  // An `fps` of 0 or an empty frame list makes `frame` reach `n` at once, so the object hides on
  // its first update instead of staying on screen. Five frames at 14 fps last about 0.36 s.
  const int frame = fps > 0 ? static_cast<int>(time_ * fps) : n;
  if (frame >= n) {
    SelfDestroy();
    return;
  }
  if (frame != shown_ && image) {
    image->sprite = frames[static_cast<std::size_t>(frame)];
    shown_ = frame;
  }
}

void SkillAura::OnEnable() {
  time_ = 0;
  shown_ = -1;
}

void SkillAura::Update() {
  time_ += static_cast<float>(GetEngine().DeltaTime());
  if (period > 0) {
    const float phase = std::fmod(time_, period) / period;
    // One sine wave per period around scale 1: with the default pulse of 0.08 and period of 0.8 s,
    // the scale peaks at 1.08 after 0.2 s and bottoms at 0.92 after 0.6 s.
    const float s = 1 + pulse * std::sin(phase * 2 * std::numbers::pi_v<float>);
    Object().transform.scale = {s, s};
  }
  // With fewer than two frames there is nothing to step, so the image keeps the sprite it has; the
  // pulse above still runs.
  if (!image || frames.size() < 2 || fps <= 0) return;
  const int frame = static_cast<int>(time_ * fps) % static_cast<int>(frames.size());
  if (frame != shown_) {
    image->sprite = frames[static_cast<std::size_t>(frame)];
    shown_ = frame;
  }
}

// ---- set-up ----

namespace {

std::array<std::string, 4> Texts(const nlohmann::json& row, const char* key) {
  std::array<std::string, 4> out;
  if (!row.contains(key)) return out;
  const auto& list = row.at(key);
  // Texts beyond the fourth are ignored, and a shorter list leaves the remaining entries empty.
  for (std::size_t i = 0; i < out.size() && i < list.size(); ++i) out[i] = list[i].get<std::string>();
  return out;
}

std::vector<Sprite> Frames(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  // A missing sprite sheet gives an empty list, which both effect components accept.
  if (!res.HasSprite(path)) return {};
  const auto frames = res.LoadSprites(path);
  return {frames.begin(), frames.end()};
}

void AddAura(Engine& engine, LayoutRefs& refs, const std::string& path, const nlohmann::json& spec) {
  auto& aura = refs.Object(path).AddComponent<SkillAura>();
  aura.image = refs.Object(path).GetComponent<UiImage>();
  if (spec.contains("frames")) aura.frames = Frames(engine, spec.at("frames").get<std::string>());
  // Keys absent from the layout keep the defaults declared in SkillAura.
  aura.fps = spec.value("fps", aura.fps);
  aura.pulse = spec.value("pulse", aura.pulse);
  aura.period = spec.value("period", aura.period);
}

}  // namespace

void SetUpSkillMaster(Engine& engine, SkillMaster& master, GameObject& battleNode) {
  ReadDataJson(engine.GetResources(), "Data/skills", [&master](const nlohmann::json& data) {
    const auto& rows = data.at("skillList");
    // The list takes its length from the data, replacing the default six skills. References to
    // earlier Skill objects become invalid here.
    master.skillList.assign(rows.size(), Skill{});
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      Skill& s = master.skillList[i];
      s.skillNum = static_cast<int>(i);
      s.maxLevel = row.at("maxLevel").get<int>();
      s.unlockLevel = row.at("unlockLevel").get<int>();
      s.limitTime = row.at("limitTime").get<int>();
      s.waitTime = row.at("waitTime").get<int>();
      s.defaultRate = row.at("defaultRate").get<float>();
      s.defaultGold = row.at("defaultGold").get<float>();
      s.levelUpGoldRate = row.at("levelUpGoldRate").get<float>();
      s.baseSkillPower = s.skillPower = row.at("skillPower").get<float>();
      s.skillUpAmount = row.at("skillUpAmount").get<float>();
      s.nameList = Texts(row, "name");
      s.descriptionList = Texts(row, "description");
      if (row.contains("shortName")) s.shortNameList = Texts(row, "shortName");
      s.SetNeedGold();
    }
  });

  LayoutRefs refs = LoadLayoutRefs(engine, "Layout/Battle/SkillEffects", &battleNode);
  const auto& layout = refs.Data();
  master.goldUpEffect = &refs.Object("GoldUp");
  master.skill3Effect = &refs.Object("WarCry");
  master.skill5Effect = &refs.Object("ElementBreak");
  for (const auto& [path, spec] : layout.at("auras").items()) AddAura(engine, refs, path, spec);

  GameObject& strike = refs.Object("Strike");
  auto& fx = strike.AddComponent<Skill2Effect>();
  fx.image = &refs.Get<UiImage>("Strike");
  const auto& strikeData = layout.at("strike");
  fx.frames = Frames(engine, strikeData.at("frames").get<std::string>());
  fx.fps = strikeData.value("fps", fx.fps);
  master.skill2Effect = &strike;
}

}  // namespace orv
