/*
 * Rebuilds the hero's and allies' damage and prices by replaying their saved levels, then keeps
 * them in step as levels are bought. A purchase takes two calls: the Check method prices an offer
 * from the current level and gold, and the matching LevelUp method applies that stored offer
 * without pricing it again. Damage queries scale the stored values by the ability totals, while
 * Update turns frame time into ally attacks on the main panel.
 */
#include "game/battle/characters.h"

#include "engine/core/engine.h"
#include "game/battle/ability.h"
#include "game/battle/main_panel.h"
#include "game/online/taisen_panel.h"
#include "game/ui/common_canvas.h"
#include "game/ui/header.h"

namespace orv {

using level_steps::FriendRates;
using level_steps::HeroRates;

// An index outside the saved list throws from at(); only an empty slot inside it is filled.
FriendData& Characters::FriendRecord(int num) {
  auto& slot = SaveData::Instance().friendDataList.at(static_cast<std::size_t>(num));
  if (!slot) slot.emplace();
  return *slot;
}

// The ability totals draw on the rows' skillPower, so the ally rows have to be rebuilt before the
// totals are summed.
void Characters::Init() {
  FriendDataInit();
  if (tables) Ability::SetTotalAbility(*tables);
  HeroInit();
}

void Characters::FriendDataInit() {
  const SaveData& record = SaveData::Instance();
  const auto rows = tables ? tables->friendMasterTable.All() : std::span<FriendMaster>{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FriendMaster& row = rows[i];
    const int level = i < record.friendDataList.size() && record.friendDataList[i] ? record.friendDataList[i]->friendLevel : 0;
    // Back to the base values first; otherwise a second call would replay the levels on top of
    // already raised numbers.
    row.DamageSetInit();
    // Integer division makes this a staircase: with SkillUpCount 5, levels 0 to 4 give one
    // SkillUpRate and level 5 gives two.
    row.skillPower = row.SkillUpRate * static_cast<float>(level / row.SkillUpCount + 1);
    level_steps::ReplaySteps(level, FriendRates(row.DamageUpRate, row.GoldUpRate, record.preStageCount), row.damageSet,
                             row.goldSet);
  }
  friendLevelUpContentList.assign(rows.size(), LevelUpContent{});
  friendOffers_.assign(rows.size(), level_steps::KeptOffer{});
  atkTimerList.assign(rows.size(), 0.0f);
}

void Characters::HeroInit() {
  const SaveData& record = SaveData::Instance();
  heroDamageSet = DamageSet(0, 9.1f);
  heroGoldSet = DamageSet(0, 50.1f);
  level_steps::ReplaySteps(record.heroLevel, HeroRates(record.preStageCount), heroDamageSet, heroGoldSet);
}

void Characters::CheckHeroLevelUp() {
  const SaveData& record = SaveData::Instance();
  heroLevelUpContent = heroOffer_.Price(record.heroLevel, heroDamageSet, heroGoldSet, record.goldSet,
                                       record.levelUpTani, HeroRates(record.preStageCount));
}

void Characters::CheckFriendLevelUp(int num) {
  const SaveData& record = SaveData::Instance();
  const FriendMaster& row = FriendRow(num);
  const int level = FriendRecord(num).friendLevel;
  const auto i = static_cast<std::size_t>(num);
  if (friendOffers_.size() <= i) friendOffers_.resize(i + 1);
  // This list is not grown here, so FriendDataInit must have sized it or at() throws.
  friendLevelUpContentList.at(i) =
      friendOffers_[i].Price(level, row.damageSet, row.goldSet, record.goldSet, record.levelUpTani,
                             FriendRates(row.DamageUpRate, row.GoldUpRate, record.preStageCount));
}

void Characters::HeroLevelUp() {
  SaveData& record = SaveData::Instance();
  const LevelUpContent& offer = heroLevelUpContent;
  // nowNeedGold becomes the price of the next level, while totalNeedGold is what this purchase
  // costs. isEnableLevelUp is not consulted; an offer beyond the gold held leaves the gold at
  // zero.
  DamageCalcMaster::CalcInput(heroGoldSet, offer.nowNeedGold);
  heroDamageSet = DamageCalcMaster::CalcPlus(heroDamageSet, offer.nowAddDamage);
  record.goldSet = DamageCalcMaster::CalcMainasu(record.goldSet, offer.totalNeedGold);
  record.heroLevel += offer.levelCount;
  RefreshGold();
}

void Characters::FriendLevelUp(int num) {
  SaveData& record = SaveData::Instance();
  FriendMaster& row = FriendRow(num);
  FriendData& data = FriendRecord(num);
  const LevelUpContent& offer = friendLevelUpContentList.at(static_cast<std::size_t>(num));
  const int old = data.friendLevel;
  // Levels gained since the last skill step, taken from the level before the purchase.
  const int r = old % row.SkillUpCount;
  data.friendLevel += offer.levelCount;
  // Level 0 means not yet recruited, so the picture is set on the first purchase only.
  if (old == 0) {
    if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->mainPanel) canvas->mainPanel->SetFriendImage(num);
  }
  DamageCalcMaster::CalcInput(row.goldSet, offer.nowNeedGold);
  row.damageSet = DamageCalcMaster::CalcPlus(row.damageSet, offer.nowAddDamage);
  record.goldSet = DamageCalcMaster::CalcMainasu(record.goldSet, offer.totalNeedGold);
  // From level 4 with SkillUpCount 5, r is 4 and one level is enough to cross. Reaching level 1
  // crosses nothing, but the new ally's skill must enter the totals.
  if (offer.levelCount >= row.SkillUpCount - r || data.friendLevel == 1) {
    row.skillPower = row.SkillUpRate * static_cast<float>(data.friendLevel / row.SkillUpCount + 1);
    if (tables) Ability::SetTotalAbility(*tables);
  }
  RefreshGold();
}

DamageSet Characters::CalcHeroDamage() const {
  const SaveData& record = SaveData::Instance();
  const auto& t = Ability::totalAbilityList;
  const float a = static_cast<float>(record.getAvatarAmount);
  const DamageSet x = DamageCalcMaster::CalcBairitu(heroDamageSet, a - 1.0f);
  // CalcBairitu(x, k) yields x times (1 + k), so avatars count twice: three of them with totals
  // summing to 1 give 3 × (1 + 3) = 12 times the base.
  return DamageCalcMaster::CalcBairitu(x, (t[5] + t[23] + t[24]) * a);
}

DamageSet Characters::CalcFriendDamage(int friendNum) const {
  const FriendMaster& row = FriendRow(friendNum);
  const auto& entry = SaveData::Instance().friendDataList.at(static_cast<std::size_t>(friendNum));
  const float k = static_cast<float>(entry ? entry->kyokaLevel : 0);
  const auto& t = Ability::totalAbilityList;
  // An element number outside the totals adds nothing instead of reading past the array.
  const float te = row.ZokuseiNumber >= 0 && row.ZokuseiNumber < Ability::kCount
                       ? t[static_cast<std::size_t>(row.ZokuseiNumber)]
                       : 0.0f;
  const DamageSet x = DamageCalcMaster::CalcBairitu(row.damageSet, k);
  // At kyokaLevel 2 with totals summing to 0.75, the result is 3 × (1 + 3 × 0.75) = 9.75 times the
  // row's damage.
  return DamageCalcMaster::CalcBairitu(x, (k + 1.0f) * (te + t[7]));
}

void Characters::FriendAttack(int friendNum) {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->mainPanel)
    canvas->mainPanel->FriendDamage(friendNum);
}

void Characters::Update() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  // Returning early freezes the attack timers at their present values; they resume from there and
  // do not catch up.
  if (!canvas || !canvas->mainPanel || !canvas->mainPanel->isTapEnable) return;
  if (canvas->taisenPanel && canvas->taisenPanel->isTaisenNow) return;
  AdvanceAttackTimers(static_cast<float>(GetEngine().DeltaTime()), [this](int i) { FriendAttack(i); });
}

void Characters::RefreshGold() {
  if (Header::s_header) Header::s_header->SetGold();
}

}  // namespace orv
