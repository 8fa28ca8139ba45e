/*
 * Runs the hero's row: portrait animation, name, level, damage and the level-up offer. Init loads
 * the portrait frames on its first call, refreshes the offer through ContentCheck, writes the
 * texts and returns the damage text. Update steps the portrait on a timer, independently of the
 * texts. A level-up press goes to Characters and then has the footer refresh.
 */
#include "game/ui/hero_content.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/fit_text.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
void HeroContent::Awake() {
  // One row per run: a new run loads the portrait frames afresh.
  isGotHeroImage = false;
}

std::string HeroContent::Init() {
  const SaveData& record = SaveData::Instance();
  // Frames are loaded once per Awake. A later change of heroAvatarNumber is not picked up by
  // calling Init again.
  if (!isGotHeroImage) {
    isGotHeroImage = true;
    const std::string path = "Hero/" + std::to_string(record.heroAvatarNumber);
    Resources& res = GetEngine().GetResources();
    // Cleared first, so an avatar without sprites leaves an empty list, which Changer tolerates.
    spList.clear();
    if (res.HasSprite(path)) {
      const auto frames = res.LoadSprites(path);
      spList.assign(frames.begin(), frames.end());
    }
  }
  ContentCheck();
  // The name is fitted again only when it changes. nameFitted forces the first fit even if the
  // record's name equals the starting value of shownName.
  if (!nameFitted || record.heroName != shownName) {
    shownName = record.heroName;
    nameFitted = true;
    SetFittedText(*heroNameText, record.heroName, nameFontSize, nameFontSize * 0.65f);
  }
  levelText->SetText("Lv." + std::to_string(record.heroLevel));
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && canvas->characters) damageText->SetText(DamageCalcMaster::CalcTani(canvas->characters->CalcHeroDamage()));
  // Without characters the damage text is not rewritten, and whatever it already shows is
  // returned.
  return damageText->Text();
}

void HeroContent::ContentCheck() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas || !canvas->characters) return;
  Characters& characters = *canvas->characters;
  // Runs before the offer is read, so the texts below show the state after the check.
  characters.CheckHeroLevelUp();
  const LevelUpContent& offer = characters.heroLevelUpContent;
  const std::string& label = footerTopStringList[static_cast<std::size_t>(CommonCanvas::Language())];
  needGoldText->SetText(DamageCalcMaster::CalcTani(offer.totalNeedGold));
  if (offer.isEnableLevelUp) {
    // The new mark appears only while the hero is at level 1 and can afford a level;
    // PressLevelUpButton takes it down again.
    if (SaveData::Instance().heroLevel == 1) {
      newImage->SetActive(true);
      if (canvas->footerPanel) canvas->footerPanel->ShowNewImage(0, true);
    }
    levelUpButton->SetPressable(true);
    upLevelText->SetText(label + std::to_string(offer.levelCount));
  } else {
    levelUpButton->SetPressable(false);
    // With no level on offer the label shows 1 instead of levelCount.
    upLevelText->SetText(label + "1");
  }
  upDamageText->SetText("+" + DamageCalcMaster::CalcTani(offer.nowAddDamage));
}

void HeroContent::Update() {
  timer += static_cast<float>(GetEngine().DeltaTime());
  if (timer > 0.5f) {
    // The excess over half a second is dropped, so a long frame still advances the portrait by one
    // step only.
    timer = 0;
    Changer();
  }
}

void HeroContent::Changer() {
  // num walks 0 to 3 and imageNumList maps it to a frame. A frame missing from spList leaves the
  // current sprite in place, while num still moves on.
  const std::size_t frame = static_cast<std::size_t>(imageNumList[static_cast<std::size_t>(num)]);
  if (heroImage && frame < spList.size()) heroImage->sprite = spList[frame];
  num = num < 3 ? num + 1 : 0;
}

void HeroContent::PressLevelUpButton() {
  SoundManager::Instance().PlaySE(6);
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (newImage->ActiveSelf()) {
    newImage->SetActive(false);
    if (canvas && canvas->footerPanel) canvas->footerPanel->ShowNewImage(0, false);
  }
  if (!canvas || !canvas->characters) return;
  // The level-up comes before the footer refresh so that the refresh works from the new state.
  canvas->characters->HeroLevelUp();
  if (canvas->footerPanel) canvas->footerPanel->Koushin();
}

void HeroContent::PressHeroImage() {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->dialogPanel)
    canvas->dialogPanel->OpenHeroStatusPanel();
}

}  // namespace orv
