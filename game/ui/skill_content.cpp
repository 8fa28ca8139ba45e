/*
 * Shows a skill in two places, a row in the footer menu and a button on the battle panel, and
 * takes presses from both. The Build functions load a layout and connect its widgets and
 * callbacks; Init then writes what changes with the level, and Update rewrites what changes with
 * time. Neither view stores skill state beyond its number: the level comes from SaveData, the
 * timers and prices from SkillMaster. Both use buttons end in UseSkill, and the next Update sets
 * the button again from the skill's new state.
 */
#include "game/ui/skill_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/skill_master.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/float_text.h"
#include "game/ui/footer_panel.h"
#include "game/ui/notice.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

SkillMaster* Master() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  return canvas ? canvas->skillMaster : nullptr;
}

// Level 0 stands for an unbought skill, and also for a number out of range or a missing entry, so
// callers treat all of them as locked.
int SkillLevel(int num) {
  const auto& list = SaveData::Instance().skillDataList;
  if (num < 0 || static_cast<std::size_t>(num) >= list.size()) return 0;
  const auto& entry = list[static_cast<std::size_t>(num)];
  return entry ? entry->skillLevel : 0;
}

void Show(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace

// snprintf returns the length the full text would need, so it is capped at the size - 1 characters
// really written: "5.3s" into 3 bytes leaves "5." and returns 2. size must be at least 1, or size
// - 1 wraps round.
std::size_t SkillContent::UsingTimeText(float usingTimer, char* out, std::size_t size) {
  const int n = std::snprintf(out, size, "%.1fs", static_cast<double>(usingTimer));
  return n < 0 ? 0 : std::min(static_cast<std::size_t>(n), size - 1);
}

// The fraction is cut, not rounded: 125.9 becomes 125, then 125 / 60 = 2 and 125 % 60 = 5 give
// "02:05". During the last second of a wait the text is therefore already "00:00".
std::size_t SkillContent::WaitingTimeText(float waitTimer, char* out, std::size_t size) {
  const long w = static_cast<long>(std::trunc(waitTimer));
  const int n = std::snprintf(out, size, "%02ld:%02ld", w / 60, w % 60);
  return n < 0 ? 0 : std::min(static_cast<std::size_t>(n), size - 1);
}

void SkillContent::Awake() {
  if (useButton) useButton->SetPressable(false);
}

// Rewrites the row from the saved level, so it has to run again after a purchase. Without a master
// or with a number out of range, the texts stay as they were, though skillNum has already changed.
void SkillContent::Init(int num) {
  skillNum = num;
  SkillMaster* master = Master();
  if (!master || num < 0 || static_cast<std::size_t>(num) >= master->skillList.size()) return;
  const Skill& s = master->skillList[static_cast<std::size_t>(num)];
  const SaveData& record = SaveData::Instance();
  const std::size_t lang = CommonCanvas::Language();
  const int level = SkillLevel(num);

  nameText->SetText(s.nameList[lang]);
  descriptionText->SetText(s.descriptionList[lang]);
  usingTimeText->SetText("");
  if (level > 0) {
    if (level < s.maxLevel) {
      levelButtonText->SetText(footerTopStringList3[lang]);
      needGoldText->SetText(DamageCalcMaster::CalcTani(s.needGoldSet));
      levelUpButton->SetPressable(DamageCalcMaster::CalcBool(record.goldSet, s.needGoldSet));
    } else {
      levelButtonText->SetText(footerTopStringList2[lang]);
      needGoldText->SetText("");
      levelUpButton->SetPressable(false);
    }
    waitingTimeText->SetText("");
    levelText->SetText("Lv." + std::to_string(level));
    effectText->SetText(FloatText(s.skillPower));
    Show(lockImage, false);
    Show(noSkillImage, false);
    return;
  }

  levelButtonText->SetText("Lv." + std::to_string(s.unlockLevel) + " " + footerTopStringList1[lang]);
  needGoldText->SetText(DamageCalcMaster::CalcTani(s.needGoldSet));
  levelText->SetText("");
  effectText->SetText("");
  // A row reset by a reincarnation stops counting (the frame refresh skips unbought skills), so
  // its old cooldown must not stay up.
  Show(waitingLabel, false);
  waitingTimeText->SetText("");
  Show(lockImage, true);
  Show(noSkillImage, true);
  useButton->SetPressable(false);
  // Hero level and gold must both suffice. With an unlock level of 10, a level 9 hero is refused
  // at any amount of gold, and a level 10 hero needs only the price.
  if (record.heroLevel < s.unlockLevel || !DamageCalcMaster::CalcBool(record.goldSet, s.needGoldSet)) {
    Show(newImage, false);
    levelUpButton->SetPressable(false);
  } else {
    Show(newImage, true);
    if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel)
      canvas->footerPanel->ShowNewImage(0, true);
    levelUpButton->SetPressable(true);
  }
}

void SkillContent::Update() {
  if (SkillLevel(skillNum) <= 0) return;
  SkillMaster* master = Master();
  if (!master || static_cast<std::size_t>(skillNum) >= master->skillList.size()) return;
  const Skill& s = master->skillList[static_cast<std::size_t>(skillNum)];
  char buf[32];
  if (s.isUsing) {
    usingTimeText->SetText(std::string_view(buf, UsingTimeText(s.usingTimer, buf, sizeof buf)));
    useButton->SetPressable(false);
    return;
  }
  usingTimeText->SetText("");
  if (!s.isWaiting) {
    Show(waitingLabel, false);
    waitingTimeText->SetText("");
    // Turns the button back on after PressUseButton switched it off, once the skill neither runs
    // nor waits.
    useButton->SetPressable(true);
  } else {
    Show(waitingLabel, true);
    useButton->SetPressable(false);
    waitingTimeText->SetText(std::string_view(buf, WaitingTimeText(s.waitTimer, buf, sizeof buf)));
  }
}

// The marks go off before the purchase and Init comes last: it reads the new level and price, and
// puts both marks back if the skill is still unbought but affordable.
void SkillContent::PressLevelUpButton() {
  SoundManager::Instance().PlaySE(6);
  Show(newImage, false);
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && canvas->footerPanel) canvas->footerPanel->ShowNewImage(0, false);
  if (SkillMaster* master = Master()) master->SkillLevelUp(skillNum);
  Init(skillNum);
}

// The hero level is named first, even if gold is short too. A bought skill skips that test and is
// checked for gold only below its maximum level, so a maxed one gets no notice.
void SkillContent::SayWhyLocked(Engine& engine, int num) {
  SkillMaster* master = Master();
  if (!master || num < 0 || static_cast<std::size_t>(num) >= master->skillList.size()) return;
  const Skill& s = master->skillList[static_cast<std::size_t>(num)];
  const SaveData& record = SaveData::Instance();
  if (SkillLevel(num) <= 0 && record.heroLevel < s.unlockLevel)
    Notice::Show(engine, "skillLocked", std::to_string(s.unlockLevel));
  else if (!DamageCalcMaster::CalcBool(record.goldSet, s.needGoldSet) && (SkillLevel(num) < s.maxLevel))
    Notice::Show(engine, "notEnoughGold");
}

// The sound plays even without a master. Show accepts null, so a skill whose ActiveEffect is null
// is used without one.
void SkillContent::UseSkill(int num) {
  SoundManager::Instance().PlaySE(9);
  SkillMaster* master = Master();
  if (!master) return;
  master->SkillUse(num);
  Show(master->ActiveEffect(num), true);
}

void SkillContent::PressUseButton() {
  // Off at once, so a second press before the next Update cannot use the skill again.
  useButton->SetPressable(false);
  UseSkill(skillNum);
}

void SkillButton::Init(int num) {
  skillNum = num;
  SkillMaster* master = Master();
  if (!master || num < 0 || static_cast<std::size_t>(num) >= master->skillList.size()) return;
  const Skill& s = master->skillList[static_cast<std::size_t>(num)];
  const std::string& mark = s.shortNameList[CommonCanvas::Language()];
  // An empty short name falls back to the number counted from 1, so skill 0 shows "1".
  markText->SetText(mark.empty() ? std::to_string(num + 1) : mark);
  Update();
}

// Unlike the row's Update, this one also handles an unbought skill, showing its unlock level. A
// negative skillNum becomes a huge size_t and fails the range check.
void SkillButton::Update() {
  SkillMaster* master = Master();
  if (!master || static_cast<std::size_t>(skillNum) >= master->skillList.size()) return;
  const Skill& s = master->skillList[static_cast<std::size_t>(skillNum)];
  char buf[32];
  if (SkillLevel(skillNum) <= 0) {
    const int n = std::snprintf(buf, sizeof buf, "Lv.%d", s.unlockLevel);
    stateText->SetText(std::string_view(buf, n < 0 ? 0 : static_cast<std::size_t>(n)));
    button->SetPressable(false);
  } else if (s.isUsing) {
    stateText->SetText(std::string_view(buf, SkillContent::UsingTimeText(s.usingTimer, buf, sizeof buf)));
    button->SetPressable(false);
  } else if (s.isWaiting) {
    stateText->SetText(std::string_view(buf, SkillContent::WaitingTimeText(s.waitTimer, buf, sizeof buf)));
    button->SetPressable(false);
  } else {
    stateText->SetText(readyLabels[CommonCanvas::Language()]);
    button->SetPressable(true);
  }
}

void SkillButton::PressLockedButton() {
  if (SkillLevel(skillNum) > 0) return;  // active or waiting: the button shows the time
  SkillMaster* master = Master();
  if (!master || static_cast<std::size_t>(skillNum) >= master->skillList.size()) return;
  // SayWhyLocked then takes its first branch, since the skill is unbought. A hero who has the
  // level but not the skill gets the other notice, whether or not the gold suffices.
  if (SaveData::Instance().heroLevel < master->skillList[static_cast<std::size_t>(skillNum)].unlockLevel)
    SkillContent::SayWhyLocked(GetEngine(), skillNum);
  else
    Notice::Show(GetEngine(), "skillLearnFirst");
}

void SkillButton::PressUseButton() {
  button->SetPressable(false);
  SkillContent::UseSkill(skillNum);
}

SkillButton& BuildSkillButton(Engine& engine, GameObject& bar, int num, float step) {
  LayoutRefs refs = LoadLayoutRefs(engine, "Layout/Battle/SkillButton", &bar);
  refs.Root().SetName("SkillButton" + std::to_string(num));
  refs.Root().transform.position.x = step * static_cast<float>(num);
  SkillButton& b = refs.Root().AddComponent<SkillButton>();
  b.skillNum = num;
  b.markText = &refs.Get<UiText>("Mark");
  b.stateText = &refs.Get<UiText>("StateText");
  b.button = &refs.Button("", [&b] { b.PressUseButton(); });
  b.button->onBlockedClick = [&b] { b.PressLockedButton(); };
  b.button->SetPressable(false);
  return b;
}

// Only wires the row; Init has to follow to fill in the name, price and level.
SkillContent& BuildSkillContent(Engine& engine, GameObject& parent, int num) {
  LayoutRefs row = LoadLayoutRefs(engine, "Layout/Footer/SkillRow", &parent);
  SkillContent& c = row.Root().AddComponent<SkillContent>();
  c.skillNum = num;
  c.nameText = &row.Get<UiText>("NameText");
  c.descriptionText = &row.Get<UiText>("DescriptionText");
  c.levelText = &row.Get<UiText>("LevelText");
  c.effectText = &row.Get<UiText>("EffectText");
  c.usingTimeText = &row.Get<UiText>("UseButton/UsingTimeText");
  c.waitingLabel = &row.Object("UseButton/Waiting");
  c.waitingTimeText = &row.Get<UiText>("UseButton/Waiting/WaitingTimeText");
  c.levelButtonText = &row.Get<UiText>("LevelUpButton/CaptionText");
  c.needGoldText = &row.Get<UiText>("LevelUpButton/NeedGoldText");
  c.levelUpButton = &row.Button("LevelUpButton", [&c] { c.PressLevelUpButton(); });
  c.levelUpButton->onBlockedClick = [&c] { SkillContent::SayWhyLocked(c.GetEngine(), c.skillNum); };
  c.useButton = &row.Button("UseButton", [&c] { c.PressUseButton(); });
  c.lockImage = &row.Object("UseButton/Lock");
  c.noSkillImage = &row.Object("NoSkill");
  c.newImage = &row.Object("New");
  c.useButton->SetPressable(false);  // a new row cannot be used until its refresh says so
  AddLocalizeTexts(row);
  return c;
}

}  // namespace orv
