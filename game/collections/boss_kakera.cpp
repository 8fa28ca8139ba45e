/*
 * Fills the piece entries and the boss card from the save data and the master tables, and lets a
 * press on an entry open a card. An entry's Init looks up its piece record and table row, hides
 * the entry when either is absent, and otherwise passes the row's values to the shared Fill.
 * ApplyNewMark and PressSelf work from the bossNumber stored there, so Init has to come first. On
 * the card both kinds of boss share one number range, which its Init splits again to choose the
 * table; PressSelect saves that same number as the pick.
 */
#include "game/collections/boss_kakera.h"

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/collections/boss_rules.h"
#include "game/core/save_data.h"
#include "game/field/field_objects.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

constexpr int kMenuNumber = 3;


// Null for an index outside the list, so callers handle a missing row with one test. The pointer
// leads into the list's own elements and is good only while they stay in place.
template <class V>
const typename V::value_type* At(const V& list, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

// HasSprite is asked first, so a picture that does not exist gives an empty Sprite and never
// reaches LoadSprite.
Sprite LoadOrNothing(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  return res.HasSprite(path) ? res.LoadSprite(path) : Sprite{};
}

// Null for a number outside the list and for a slot without a record. A record with a count of 0
// is still returned, so callers that need a held piece test kakera themselves.
const KakeraData* Kakera(bool area, int num) {
  const SaveData& record = SaveData::Instance();
  const auto& list = area ? record.areaBossKakeraList : record.bossKakeraList;
  if (num < 0 || static_cast<std::size_t>(num) >= list.size()) return nullptr;
  const auto& k = list[static_cast<std::size_t>(num)];
  return k ? &*k : nullptr;
}

void Show(GameObject* obj, bool b) {
  if (obj) obj->SetActive(b);
}

}  // namespace

// ---- new-mark timer ------------------------------------------------------------------------------

void NewMarkTimer::Schedule() {
  // Each call overwrites the deadline and the frame, so a burst ends in one run: calls at 5.000
  // and 5.004 s let it happen from 5.014 s on.
  pending_ = true;
  deadline_ = GetEngine().GameTime() + kDelay;
  frame_ = GetEngine().FrameCount();
}

void NewMarkTimer::Update() {
  if (!pending_) return;
  const Engine& e = GetEngine();
  // The frame test holds the run back to a later frame even if the clock has already reached the
  // deadline.
  if (e.FrameCount() == frame_ || e.GameTime() < deadline_) return;
  // Cleared before the call so that `apply` may call Schedule again; clearing it afterwards would
  // wipe out that new request.
  pending_ = false;
  if (apply) apply();
}

// ---- list entries --------------------------------------------------------------------------------

bool BossKakeraContent::Init(int num) {
  bossNumber = num;
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const KakeraData* k = Kakera(false, num);
  const EnemyMaster* row = canvas ? At(canvas->enemyMasterTable.All(), num) : nullptr;
  // Passing this test also proves that the canvas exists, since a row is found only through it.
  // Fill relies on that.
  if (!k || k->kakera == 0 || !row) {
    Object().SetActive(false);
    return false;
  }
  Fill(row->NameList_Boss, row->AbilityNumber, row->AbilityAmount, k->kakera, "Boss/", num);
  return true;
}

bool AreaBossKakeraContent::Init(int num) {
  bossNumber = num;
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const KakeraData* k = Kakera(true, num);
  const BossMaster* row = canvas ? At(canvas->bossMasterTable.All(), num) : nullptr;
  if (!k || k->kakera == 0 || !row) {
    Object().SetActive(false);
    return false;
  }
  // The record and the row are found by `num`, but the picture goes by the row's BossNumber.
  Fill(row->NameList, row->AbilityNumber, row->AbilityAmount, k->kakera, "AreaBoss/", row->BossNumber);
  return true;
}

// Needs s_CommonCanvas to be set, because it is dereferenced without a test. Widgets that are null
// are skipped.
void BossKakeraContent::Fill(const LocalizedText& name, int abilityNumber, float abilityAmount, int kakera,
                             const char* pictureFolder, int pictureNumber) {
  const CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
  const std::size_t lang = CommonCanvas::Language();
  if (bossNameText) bossNameText->SetText(name[lang]);
  // An ability number outside the table leaves the ability text as it was; the rest of the entry
  // is still filled.
  if (const AbilityMaster* a = At(canvas.abilityMasterTable.All(), abilityNumber)) {
    line_.clear();
    boss_rules::AppendAbilityLine(line_, a->NameList[lang],
                                  boss_rules::KakeraAbilityNumber(abilityAmount, kakera, a->TextAmount), a->Tani);
    if (abilityText) abilityText->SetText(line_);
  }
  line_.assign("x ");
  line_ += std::to_string(kakera);
  if (kakeraAmountText) kakeraAmountText->SetText(line_);
  // The flag is set even when no picture is found, so the lookup is not repeated. An entry must
  // therefore stay with one boss: a later Init with another number would keep the first picture.
  if (!isGotImage) {
    isGotImage = true;
    if (bossImage) bossImage->sprite = LoadOrNothing(GetEngine(), pictureFolder + std::to_string(pictureNumber));
  }
  Object().SetActive(true);
}

// The rule gets showBoolInt by reference, so its new state lands directly in the save record; this
// method does not write the save out itself.
void BossKakeraContent::ApplyNewMark() {
  SaveData& record = SaveData::Instance();
  auto& list = IsArea() ? record.areaBossKakeraList : record.bossKakeraList;
  if (bossNumber < 0 || static_cast<std::size_t>(bossNumber) >= list.size()) return;
  auto& k = list[static_cast<std::size_t>(bossNumber)];
  if (!k || k->kakera == 0) return;
  // Visibility depends on the parents too, so an entry in a closed menu counts as unseen. The mark
  // is asked for its own flag instead, which a closed menu does not change.
  const bool visible = Object().ActiveInHierarchy();
  const auto step = boss_rules::ApplyNewMark(k->showBoolInt, visible, newImage && newImage->ActiveSelf());
  FooterPanel* footer = CommonCanvas::s_CommonCanvas ? CommonCanvas::s_CommonCanvas->footerPanel : nullptr;
  // All entries address the same tab badge; a step that asks for neither change leaves it as it
  // is.
  if (footer && step.showMenuBadge) footer->ShowNewImage(kMenuNumber, true);
  if (footer && step.clearMenuBadge) footer->ShowNewImage(kMenuNumber, false);
  Show(newImage, step.showMark);
}

void BossKakeraContent::PressSelf() {
  const SaveData& record = SaveData::Instance();
  // Returns ahead of the sound, so a press gives no response at all until the mode is enabled.
  if (record.isTaisenEnableBoolInt == 0) return;
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  const KakeraData* k = Kakera(IsArea(), bossNumber);
  SoundManager::Instance().PlaySE(0);
  GameObject* card = canvas->AddEffect(BossStatusPrefab::kTemplate);
  // Mode 0 brings up the card with the select button. A missing record counts as 0 pieces.
  if (auto* c = card ? card->GetComponent<BossStatusPrefab>() : nullptr)
    c->Init(0, IsArea() ? boss_rules::kAreaBossOffset + bossNumber : bossNumber, k ? k->kakera : 0);
}

// ---- boss card -----------------------------------------------------------------------------------

void BossStatusPrefab::Init(int isTaisen, int bossNum, int kakera) {
  bossNumber = bossNum;
  Object().transform.scale = {1, 1};
  const SaveData& record = SaveData::Instance();
  // The two buttons exclude each other: mode 1 can offer only the start, while its end flag is 0,
  // and other modes only the selection, hidden when this boss is already the pick.
  if (isTaisen == 1) {
    Show(taisenStartButton, record.isTaisenEndBoolInt == 0);
    Show(selectButton, false);
  } else {
    Show(selectButton, bossNum != record.setBossNumber);
    Show(taisenStartButton, false);
  }
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  // Ending here or at a missing row leaves the buttons set but the piece and hit-point texts
  // unfilled, and skips the activation at the end.
  if (!canvas) return;
  const std::size_t lang = CommonCanvas::Language();
  boss_rules::CardHp hp;
  // Number 104 is row 4 of the boss table, while 99 is looked up as a map.
  if (boss_rules::IsAreaBossNumber(bossNum)) {
    const auto bosses = canvas->bossMasterTable.All();
    const BossMaster* row = At(bosses, bossNum - boss_rules::kAreaBossOffset);
    if (!row) return;
    if (bossBGImage) bossBGImage->color = areaBossBG;
    if (bossImage) bossImage->sprite = LoadOrNothing(GetEngine(), "AreaBoss/" + std::to_string(row->BossNumber));
    if (bossNameText) bossNameText->SetText(row->NameList[lang]);
    for (std::size_t i = 0; i < zokuseiImageList.size(); ++i)
      if (zokuseiImageList[i]) zokuseiImageList[i]->color = row->ZokuseiList[i] != 0 ? trueColor : darkColor;
    hp = boss_rules::AreaBossCardHp(*row);
  } else {
    const auto maps = canvas->enemyMasterTable.All();
    const EnemyMaster* row = At(maps, bossNum);
    if (!row) return;
    if (bossBGImage) bossBGImage->color = bossBG;
    if (bossImage) bossImage->sprite = LoadOrNothing(GetEngine(), "Boss/" + std::to_string(bossNum));
    if (bossNameText) bossNameText->SetText(row->NameList_Boss[lang]);
    // Map bosses light no element; without this loop the icons would keep whatever colour they
    // had.
    for (UiImage* icon : zokuseiImageList)
      if (icon) icon->color = darkColor;
    hp = boss_rules::MapBossCardHp(*row);
  }
  if (kakeraText) kakeraText->SetText("x " + std::to_string(kakera));
  if (hpText) hpText->SetText(boss_rules::CardHpText(hp, kakera));
  Object().SetActive(true);
}

// The pick has to be stored before Save, or the old one would be written, and before the own-boss
// object is filled again.
void BossStatusPrefab::PressSelect() {
  SoundManager::Instance().PlaySE(0);
  Show(selectButton, false);
  SaveData::Instance().setBossNumber = bossNumber;
  SaveData::Save();
  // On the versus base the player's own boss stands there: show the new pick.
  if (MyBossObject* mine = GetEngine().FindObjectOfType<MyBossObject>()) mine->Init();
}

void BossStatusPrefab::PressStart() {
  SoundManager::Instance().PlaySE(0);
  // Calling an empty std::function throws, hence the test. The card is removed whether or not a
  // start is set.
  if (startTaisen) startTaisen();
  Object().Destroy();
}

void BossStatusPrefab::SelfDestroy() {
  SoundManager::Instance().PlaySE(1);
  Object().Destroy();
}

void RegisterBossStatusPrefab(Engine& engine) {
  // Set ahead of the template check, so a repeated call still assigns the hook although the
  // template is registered just once per engine. It captures nothing and so depends on no
  // particular engine.
  MyBossObject::initStatusPopup = [](GameObject& popup, int mode, int num, int kakera) {
    if (auto* card = popup.GetComponent<BossStatusPrefab>()) card->Init(mode, num, kakera);
  };
  if (engine.HasTemplate(BossStatusPrefab::kTemplate)) return;
  engine.RegisterTemplate(BossStatusPrefab::kTemplate, [](Engine& e, GameObject* parent) -> GameObject& {
    LayoutRefs ui = LoadLayoutRefs(e, "Layout/Collections/BossStatusPrefab", parent);
    AddLocalizeTexts(ui);
    auto& card = ui.Root().AddComponent<BossStatusPrefab>();
    card.bossNameText = &ui.Get<UiText>("Card/BossNameText");
    card.kakeraText = &ui.Get<UiText>("Card/KakeraText");
    card.hpText = &ui.Get<UiText>("Card/HpText");
    card.bossBGImage = &ui.Get<UiImage>("Card");
    card.bossImage = &ui.Get<UiImage>("Card/BossImage");
    // Icon Z0 goes to slot 0 and so on up to Z5; the slots must keep the order of ZokuseiList, as
    // Init pairs the two by index.
    for (std::size_t i = 0; i < card.zokuseiImageList.size(); ++i)
      card.zokuseiImageList[i] = &ui.Get<UiImage>("Card/Zokusei/Z" + std::to_string(i));
    // The handlers hold the card by reference, so they must not run after the component is gone;
    // buttons and card belong to the same layout.
    card.selectButton = &ui.Button("Card/SelectButton", [&card] { card.PressSelect(); }).Object();
    card.taisenStartButton = &ui.Button("Card/TaisenStartButton", [&card] { card.PressStart(); }).Object();
    ui.Button("", [&card] { card.SelfDestroy(); });
    ui.Button("Card/Close", [&card] { card.SelfDestroy(); });
    const auto color = [&ui](const char* key) {
      const auto& c = ui.Data().at(key);
      return Color{c.at(0).get<std::uint8_t>(), c.at(1).get<std::uint8_t>(), c.at(2).get<std::uint8_t>(), 255};
    };
    card.bossBG = color("bossBG");
    card.areaBossBG = color("areaBossBG");
    return ui.Root();
  });
}

}  // namespace orv
