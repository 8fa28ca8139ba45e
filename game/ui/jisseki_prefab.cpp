/*
 * Builds and fills the records popup. Two functions turn figures passed as arguments into text,
 * one for the lifetime records and one for the current run; SetContent feeds them from the save
 * record, the canvas and the engine's clock, then copies the results into the labels.
 * RegisterJissekiPrefab has to run before a popup is made from its template, and Init then places,
 * fills and shows the new popup.
 */
#include "game/ui/jisseki_prefab.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/main_panel.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/hero_status_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

// Share is the canvas's own operation; until it exists the button stays not pressable.
template <class C>
constexpr bool kCanvasShares = requires(C& c) { c.PressTweet(); };

// Has to be a template: only then is the call dropped for a canvas type without PressTweet, where
// a plain function would fail to compile.
template <class C>
void CanvasShare(C& c) {
  if constexpr (kCanvasShares<C>) c.PressTweet();
}

std::string N(int v) { return std::to_string(v); }

// A language number outside 0 to 3 falls back to 1, English, so the unit tables are never read out
// of range.
std::size_t LanguageIndex(int language) { return static_cast<std::size_t>(language >= 0 && language < 4 ? language : 1); }

// Clock form h:mm:ss where the units are colons; Japanese spells the units out.
std::string HoursMinutesSeconds(long long p, std::size_t L) {
  using P = JissekiPrefab;
  // Pads minutes and seconds to two digits except in Japanese; hours are never padded. 3725
  // seconds give 1:02:05, or 1時間2分5秒 in Japanese.
  const auto part = [L](long long v) { return (L != 0 && v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(p / 3600) + std::string(P::s1[L]) + part(p % 3600 / 60) + std::string(P::s2[L]) +
         part(p % 60) + std::string(P::s3[L]);
}

GameObject& BuildJissekiPrefab(Engine& engine, GameObject* parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Profile/JissekiPrefab", parent);
  auto& popup = ui.Root().AddComponent<JissekiPrefab>();
  const char* rows = "Card/Values/";
  auto text = [&](const char* name) { return &ui.Get<UiText>(std::string(rows) + name); };
  popup.playTime = text("PlayTime");
  popup.zako = text("Zako");
  popup.rare = text("Rare");
  popup.superRare = text("SuperRare");
  popup.ultraRare = text("UltraRare");
  popup.boss = text("Boss");
  popup.areaBoss = text("AreaBoss");
  popup.mugen = text("Mugen");
  popup.pvp = text("Pvp");
  popup.dragonStone = text("DragonStone");
  popup.maxFriend = text("MaxFriend");
  popup.tensei = text("Tensei");
  popup.runTime = text("RunTime");
  popup.bestDps = text("BestDps");
  popup.goldPerMinute = text("GoldPerMinute");
  popup.tweetButton = &ui.Button("Card/TweetButton", [&popup] { popup.PressTweet(); });
  ui.Button("Card/Close", [&popup] { popup.SelfDestroy(); });
  AddLocalizeTexts(ui);
  return ui.Root();
}

}  // namespace

// Reads nothing but its arguments, so the caller chooses the record, the language and the clock.
JissekiTexts MakeJissekiTexts(const SaveData& r, int runSeconds, int language, int friendRows) {
  const std::size_t L = LanguageIndex(language);
  using P = JissekiPrefab;
  auto with = [L](int v, const JissekiUnits& unit) { return N(v) + std::string(unit[L]); };
  JissekiTexts t;
  // Added as long long, so a long record plus the current run cannot overflow an int.
  const long long p = static_cast<long long>(r.totalPlayTime) + runSeconds;
  t.playTime = HoursMinutesSeconds(p, L);
  t.zako = with(r.zakoGekihaCount, P::s4);
  t.rare = with(r.rareGekihaCount, P::s4);
  t.superRare = with(r.superRareGekihaCount, P::s4);
  t.ultraRare = with(r.ultraRareGekihaCount, P::s4);
  t.boss = with(r.bossGekihaCount, P::s5);
  t.areaBoss = with(r.areaBossGekihaCount, P::s5);
  // Two fields hold an endless-stage number and the higher one counts: 40 and 55 show 55.
  t.mugen = with(std::max(r.stageNumberList[14], r.mugenStageMax), P::s6);
  // Three counts joined by their units: 10, 7 and 3 read "10 BATTLE 7-3" in English and "10戦 7勝3負"
  // in Japanese.
  t.pvp = with(r.pvpResultList[0], P::s7) + with(r.pvpResultList[1], P::s8) + with(r.pvpResultList[2], P::s9);
  t.dragonStone = with(r.totalDragonStone, P::s10);
  // Counts allies at level 100 or above. The loop stops at the shorter of the ally table and the
  // saved list, and empty entries are skipped.
  int maxed = 0;
  for (int i = 0; i < friendRows && static_cast<std::size_t>(i) < r.friendDataList.size(); ++i)
    if (const auto& f = r.friendDataList[static_cast<std::size_t>(i)]; f && f->kyokaLevel >= 100) ++maxed;
  t.maxFriend = with(maxed, P::s11);
  t.tensei = with(r.preStageCount, P::s12);
  return t;
}

RunFigureTexts MakeRunFigureTexts(int runSeconds, const DamageSet& bestDamagePerSecond, const DamageSet& goldPerMinute,
                                  int language) {
  const std::size_t L = LanguageIndex(language);
  RunFigureTexts t;
  // A negative run time is shown as zero.
  t.runTime = HoursMinutesSeconds(std::max(runSeconds, 0), L);
  // A value below 1000 has no suffix; its blank would stand before the unit alone.
  const auto amount = [](const DamageSet& d) {
    std::string text = DamageCalcMaster::CalcTani(d);
    // The empty check must come first, since back() on an empty string is undefined. "950 "
    // becomes "950" and then reads "950/s".
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  t.bestDamagePerSecond = amount(bestDamagePerSecond) + std::string(JissekiPrefab::perSecond[L]);
  t.goldPerMinute = amount(goldPerMinute) + std::string(JissekiPrefab::perMinute[L]);
  return t;
}

// Registers the template only once, so building the profile dialog again on the same engine is
// harmless.
void RegisterJissekiPrefab(Engine& engine) {
  if (!engine.HasTemplate(HeroStatusPanel::kJissekiTemplate))
    engine.RegisterTemplate(std::string(HeroStatusPanel::kJissekiTemplate), BuildJissekiPrefab);
}

void JissekiPrefab::Init() {
  GameObject& self = Object();
  self.transform.scale = {1, 1};
  self.transform.position = {0, 0};
  // Assigns only the anchoring part of the rect; its other members keep their values.
  if (UiRect* rect = GetComponent<UiRect>()) static_cast<UiAnchoring&>(*rect) = UiAnchoring::Stretch({6, 6});
  SetContent();
  if (tweetButton) tweetButton->SetPressable(CanShare());
  // Shown last, once the labels and the share button are set.
  self.SetActive(true);
}

void JissekiPrefab::SetContent() {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  // Without a canvas there are no ally rows, so the line of fully strengthened allies shows zero.
  const int rows = canvas ? static_cast<int>(canvas->friendMasterTable.All().size()) : 0;
  const int run = static_cast<int>(std::trunc(GetEngine().GameTime()));
  const JissekiTexts t = MakeJissekiTexts(SaveData::Instance(), run, CommonCanvas::LOCALIZE_NUMBER, rows);
  // Holds pointers into t, which must therefore outlive the loop below.
  const std::pair<UiText*, const std::string*> lines[] = {
      {playTime, &t.playTime}, {zako, &t.zako}, {rare, &t.rare}, {superRare, &t.superRare},
      {ultraRare, &t.ultraRare}, {boss, &t.boss}, {areaBoss, &t.areaBoss}, {mugen, &t.mugen},
      {pvp, &t.pvp}, {dragonStone, &t.dragonStone}, {maxFriend, &t.maxFriend}, {tensei, &t.tensei}};
  for (const auto& [label, value] : lines)
    if (label) label->SetText(*value);

  // The figures of the run live on the main panel. Without it the last three labels keep the text
  // they had.
  if (!canvas || !canvas->mainPanel) return;
  // Keeps the fraction of a second for the rates, while the run time shown above is cut to whole
  // seconds.
  const double now = GetEngine().GameTime();
  RunFigures& figures = canvas->mainPanel->figures;
  const RunFigureTexts f = MakeRunFigureTexts(run, figures.BestDamagePerSecond(now), figures.GoldPerMinute(now),
                                              CommonCanvas::LOCALIZE_NUMBER);
  if (runTime) runTime->SetText(f.runTime);
  if (bestDps) bestDps->SetText(f.bestDamagePerSecond);
  if (goldPerMinute) goldPerMinute->SetText(f.goldPerMinute);
}

void JissekiPrefab::SelfDestroy() {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlaySE(1);
  Object().Destroy();
}

// Settled at compile time by whether CommonCanvas has PressTweet, so the answer cannot change
// while the game runs.
bool JissekiPrefab::CanShare() { return kCanvasShares<CommonCanvas>; }

void JissekiPrefab::PressTweet() {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas) CanvasShare(*canvas);
}

}  // namespace orv
