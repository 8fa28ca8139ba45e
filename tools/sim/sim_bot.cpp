/*
 * Plays one run of the game without showing it and records what happens as a list of events.
 * PlayRun() builds a Bot, which boots the game, enters through the title screen and then repeats
 * one round per tap: close popups, look at the battle, shop, walk the field, tap. Decisions read
 * the save record and the game's live objects, while actions go through taps and button handlers.
 * Damage and gold are compared as log10 values, with minus infinity standing for nothing. The game
 * and its record are reached through statics, so runs must follow one another and never overlap.
 */
#include "tools/sim/sim_bot.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "engine/world/world.h"
#include "game/ads/ad_manager.h"
#include "game/ads/douga_panel.h"
#include "game/battle/ability.h"
#include "game/battle/battle_rules.h"
#include "game/battle/characters.h"
#include "game/battle/hero.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/collections/boss_panel.h"
#include "game/collections/boss_rules.h"
#include "game/collections/hihou_content.h"
#include "game/collections/soubi_content.h"
#include "game/collections/soubi_get_prefab.h"
#include "game/collections/soubi_stok.h"
#include "game/collections/tensei_panel.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/field/field_map.h"
#include "game/field/field_objects.h"
#include "game/field/touch_point.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/avatar_drop_item.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_menu2.h"
#include "game/ui/footer_menu4.h"
#include "game/ui/footer_menus.h"
#include "game/ui/footer_panel.h"
#include "game/ui/friend_content.h"
#include "game/ui/header.h"
#include "game/ui/hero_content.h"
#include "game/ui/skill_content.h"
#include "game/ui/tutorial_panel.h"

namespace orv::sim {
namespace {

// Turns a DamageSet into one comparable number: rate counts steps of a thousand, so damage 2.5 at
// rate 2 is 2,500,000 and gives about 6.4. Zero, negative and NaN amounts become minus infinity,
// which Sum10() treats as adding nothing.
double Log10(const DamageSet& d) {
  if (!(d.damage > 0)) return -std::numeric_limits<double>::infinity();
  return std::log10(static_cast<double>(d.damage)) + 3.0 * static_cast<double>(d.rate);
}

// The larger power is factored out, so pow() only sees exponents of zero or less and cannot
// overflow: 3 and 3 give 3.301. The early returns are needed because two minus infinities would
// otherwise subtract to NaN.
double Sum10(double a, double b) {  // log10(10^a + 10^b)
  if (std::isinf(a) && a < 0) return b;
  if (std::isinf(b) && b < 0) return a;
  const double hi = std::max(a, b), lo = std::min(a, b);
  return hi + std::log10(1.0 + std::pow(10.0, lo - hi));
}

// The damage that landed, by taps and by allies, in half-minute buckets (log10 sums; the newest
// bucket first).
class DamageWindow {
 public:
  // Ten buckets of 30 s cover five minutes. The length is only assumed here: Play() has to call
  // Rotate() at that pace for the rates to be right.
  static constexpr std::size_t kBuckets = 10;
  static constexpr double kBucketSeconds = 30;

  void Add(bool byTap, double log10Amount) {
    double& sum = byTap ? taps_[0] : allies_[0];
    sum = Sum10(sum, log10Amount);
  }
  // The reverse iterators move each bucket one place back, so the oldest lands at index 0 and is
  // then emptied for the new half minute. filled_ counts the buckets begun before this one and
  // stops at the capacity.
  void Rotate(double now) {
    std::rotate(taps_.rbegin(), taps_.rbegin() + 1, taps_.rend());
    std::rotate(allies_.rbegin(), allies_.rbegin() + 1, allies_.rend());
    taps_[0] = allies_[0] = kNone;
    newestStart_ = now;
    filled_ = std::min(filled_ + 1, kBuckets);
  }
  // log10 of the damage per second over the newest `n` buckets, of everything or of taps (allies)
  // alone.
  double Dps(double now, std::size_t n) const { return Sum10(Sum(taps_, n), Sum(allies_, n)) - Log10Seconds(now, n); }
  double DpsOf(bool byTap, double now, std::size_t n) const {
    return Sum(byTap ? taps_ : allies_, n) - Log10Seconds(now, n);
  }
  double TapShare(std::size_t n) const {
    // Subtracting the logs gives the share without forming the huge totals: taps at 5 and a total
    // of 6 make 0.1. With no damage in the window the total is infinite and the share is 0.
    const double taps = Sum(taps_, n), total = Sum10(taps, Sum(allies_, n));
    return std::isinf(total) ? 0 : std::pow(10.0, taps - total);
  }

 private:
  static constexpr double kNone = -std::numeric_limits<double>::infinity();
  // log10 of the seconds the newest `n` buckets cover so far.
  double Log10Seconds(double now, std::size_t n) const {
    // The newest bucket is still filling, so at most n - 1 earlier ones count in full. With n = 2
    // and 12 s gone the span is 42 s. The floor of one second keeps a fresh bucket from dividing
    // by almost nothing.
    const std::size_t full = std::min(n - 1, filled_);
    return std::log10(std::max(1.0, now - newestStart_ + kBucketSeconds * static_cast<double>(full)));
  }
  static double Sum(const std::array<double, kBuckets>& b, std::size_t n) {
    double s = kNone;
    for (std::size_t i = 0; i < n && i < kBuckets; ++i) s = Sum10(s, b[i]);
    return s;
  }
  // Spelled out because an unset element would be 0, which in log10 stands for one point of
  // damage; both lists must grow with kBuckets.
  std::array<double, kBuckets> taps_{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  std::array<double, kBuckets> allies_{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  double newestStart_ = 0;
  std::size_t filled_ = 0;
};

// Interstitials cost a player a few seconds and pay nothing; the bot skips them.
class NoInterstitial : public InterstitialAds {
 public:
  bool IsLoaded() const override { return false; }
  void Show() override {}
};

// ORVANE_SIM_DEBUG=1 traces the bot's decisions on stderr, stamped with the simulated minute.
template <class... A>
void TraceAt(double minute, const char* format, A... args) {
  static const bool on = std::getenv("ORVANE_SIM_DEBUG") != nullptr;
  if (!on) return;
  std::fprintf(stderr, "%7.2f ", minute);
  std::fprintf(stderr, format, args...);
  std::fputc('\n', stderr);
}

// Press() calls onClick directly and so bypasses the game's hit test; these conditions stand in
// for it. A button that cannot be pressed, is hidden along with a parent or has no handler is left
// alone.
bool Usable(const UiButton* b) { return b && b->Pressable() && b->Object().ActiveInHierarchy() && b->onClick; }

// The field grid of a map, for walking around obstacles.
struct FieldGrid {
  int cols = 0, rows = 0;
  std::vector<std::string> tiles;
  std::vector<std::pair<int, int>> floors;  // in the order of the map data
  std::vector<std::string> floorScenes;
  std::vector<std::pair<int, int>> bosses;
  std::vector<int> bossRows;

  // Cells outside the grid and tile characters without a known kind count as solid, so FindPath()
  // crosses neither the edge of the map nor an unknown tile.
  bool Solid(int c, int r) const {
    if (c < 0 || r < 0 || c >= cols || r >= rows) return true;
    const TileKind* kind = FindTileKind(tiles[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    return !kind || kind->solid;
  }
};

// Positions are read as column, then row. Missing floors or bosses give empty lists, while missing
// tiles throw. cols is taken from the first row alone, so all rows must have that length for
// Solid() to index them.
FieldGrid LoadGrid(Engine& engine, const std::string& scene) {
  FieldGrid g;
  const nlohmann::json j = engine.GetResources().LoadJson("Data/Field/" + scene);
  for (const auto& row : j.at("tiles")) g.tiles.push_back(row.get<std::string>());
  g.rows = static_cast<int>(g.tiles.size());
  g.cols = g.rows ? static_cast<int>(g.tiles[0].size()) : 0;
  for (const auto& f : j.value("floors", nlohmann::json::array())) {
    g.floors.emplace_back(f.at("pos")[0].get<int>(), f.at("pos")[1].get<int>());
    g.floorScenes.push_back(f.value("scene", ""));
  }
  for (const auto& b : j.value("bosses", nlohmann::json::array())) {
    g.bosses.emplace_back(b.at("pos")[0].get<int>(), b.at("pos")[1].get<int>());
    g.bossRows.push_back(b.value("row", 0));
  }
  return g;
}

// Tiles from `from` to `to` (both included), four-way, or empty when there is no way. `to` may be
// solid (a boss stands there): the walk ends next to it pressing into it.
std::vector<std::pair<int, int>> FindPath(const FieldGrid& g, std::pair<int, int> from, std::pair<int, int> to) {
  const int n = g.cols * g.rows;
  // Doubles as the visited list: -2 is a tile not reached yet, -1 the start, anything else the
  // index of the tile it was reached from. With 20 columns, tile (3, 2) has index 43.
  std::vector<int> prev(static_cast<std::size_t>(n), -2);
  auto id = [&](int c, int r) { return r * g.cols + c; };
  std::queue<std::pair<int, int>> q;
  q.push(from);
  prev[static_cast<std::size_t>(id(from.first, from.second))] = -1;
  const int dc[4] = {1, -1, 0, 0}, dr[4] = {0, 0, 1, -1};
  while (!q.empty()) {
    auto [c, r] = q.front();
    q.pop();
    if (std::pair{c, r} == to) break;
    for (int k = 0; k < 4; ++k) {
      const int nc = c + dc[k], nr = r + dr[k];
      if (nc < 0 || nr < 0 || nc >= g.cols || nr >= g.rows) continue;
      // Only the target is excused from the solid test, which lets a path end on a boss. Tiles are
      // marked when queued, so each enters the queue once and the first route found is a shortest
      // one.
      if (std::pair{nc, nr} != to && g.Solid(nc, nr)) continue;
      int& p = prev[static_cast<std::size_t>(id(nc, nr))];
      if (p != -2) continue;
      p = id(c, r);
      q.push({nc, nr});
    }
  }
  std::vector<std::pair<int, int>> path;
  int at = id(to.first, to.second);
  if (prev[static_cast<std::size_t>(at)] == -2) return path;
  while (at != -1) {
    path.emplace_back(at % g.cols, at / g.cols);
    at = prev[static_cast<std::size_t>(at)];
  }
  std::reverse(path.begin(), path.end());
  return path;
}

class Bot {
 public:
  Bot(const BotOptions& o, int run) : o_(o), run_(run) {}

  RunResult Play(const std::function<void(double)>& progress) {
    const auto wallStart = std::chrono::steady_clock::now();
    if (!o_.startRecord.empty()) store_.Set(std::string(SaveData::kSaveKey), o_.startRecord);
    SaveData::SetStore(&store_);
    HarnessOptions options;
    options.engine.randomSeed = o_.seed;
    options.install = [this](Engine& e) {
      InstallGame(e, settings_);
      e.SetService<InterstitialAds>(&noAds_);
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    game_->backend().Services().language = "en-US";
    // Nobody looks or listens: no draw list, no log of every sound.
    game_->backend().SetPresenting(false);
    game_->backend().Audio().SetRecording(false);
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
    TapObject(game_->Get("TitleCanvas/StartButton"));
    game_->RunUntil([] { return CommonCanvas::s_CommonCanvas != nullptr; }, 5);
    game_->RunSeconds(3);
    // Now() counts from here, so booting, the title screen and the three seconds after it are not
    // part of the simulated minutes.
    startTime_ = game_->engine().GameTime();
    if (CommonCanvas* canvas = Canvas(); canvas && canvas->mainPanel)
      canvas->mainPanel->onHit = [this](bool byTap, const DamageSet& amount) {
        damage_.Add(byTap, Log10(amount));
        double& onMap = byTap ? tapOnMap_ : allyOnMap_;
        onMap = Sum10(onMap, Log10(amount));
      };

    const double end = o_.minutes * 60.0;
    Log("start");
    double nextSample = 0;
    double nextProgress = 0;
    while (Now() < end) {
      Tick();
      // A Tick() that shops or waits can run for seconds, so a sample may come late; adding 30 to
      // the planned time keeps the later ones from drifting. The row is logged before Rotate() so
      // that it still sees the window it describes.
      if (Now() >= nextSample) {
        Log("sample");
        nextSample += 30;
        damage_.Rotate(Now());
      }
      if (progress && Now() >= nextProgress) {
        progress(Now() / end);
        nextProgress += end / 200;
      }
    }
    {
      std::string detail = "taps " + std::to_string(taps_) + ", skill levels";
      for (const auto& e : Record().skillDataList) detail += " " + std::to_string(e ? e->skillLevel : 0);
      detail += ", allies";
      for (const auto& f : Record().friendDataList)
        if (f && f->friendLevel > 0) detail += " " + std::to_string(f->friendLevel);
      detail += ", skill uses " + std::to_string(skillUses_) + ", worn";
      for (int slot : Record().soubiSlotList) detail += " " + std::to_string(slot);
      const auto& t = Ability::totalAbilityList;
      char buf[96];
      std::snprintf(buf, sizeof buf, ", T5 %.2f T7 %.2f T8 %.2f T23 %.2f T24 %.2f", t[5], t[7], t[8], t[23], t[24]);
      detail += buf;
      Log("end", detail);
    }
    if (progress) progress(1);

    // These are read while the game and its record are still there. Then the game is destroyed
    // with the store attached, and only after that is the static pointer to this Bot's store
    // withdrawn.
    result_.finalMap = Record().nowMapNumber;
    result_.finalStage = ShownStage();
    result_.reincarnations = Record().preStageCount;
    result_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    game_.reset();
    SaveData::SetStore(nullptr);
    return std::move(result_);
  }

 private:
  template <class... A>
  void Trace(const char* format, A... args) const { TraceAt(Now() / 60, format, args...); }

  // ---- the clock and the record (read only) ----
  double Now() const { return game_->engine().GameTime() - startTime_; }
  static const SaveData& Record() { return SaveData::Instance(); }
  static CommonCanvas* Canvas() { return CommonCanvas::s_CommonCanvas; }
  // Stage numbers are stored from 0 and shown from 1; the clamp keeps the map number within 0 to
  // 99 before it is used as an index.
  int ShownStage() const {
    const SaveData& r = Record();
    const int map = std::clamp(r.nowMapNumber, 0, 99);
    return r.stageNumberList[static_cast<std::size_t>(map)] + 1;
  }

  void TapObject(const GameObject& obj) {
    const RectF r = ComputeUiFrame(obj).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  void Press(UiButton* b) {
    if (Usable(b)) b->onClick();
  }

  // ---- one decision and the frames until the next tap ----
  void Tick() {
    Engine& engine = game_->engine();
    CommonCanvas* canvas = Canvas();
    if (!canvas || !canvas->mainPanel) {
      game_->RunFrames(1);
      return;
    }
    if (ClosePopups()) {
      game_->RunFrames(2);
      return;
    }
    WatchBattle();
    if (Now() >= nextShop_ && !MainPanel::isAreaBossBattle) {
      Shop();
      nextShop_ = Now() + o_.shopEverySeconds;
    }
    Field();
    if (TapAllowed()) {
      TapObject(engine.Find("CommonCanvas/MainPanel/Battle/TapArea") ? *engine.Find("CommonCanvas/MainPanel/Battle/TapArea")
                                                                     : canvas->mainPanel->Object());
      ++taps_;
    }
    const double gap = 1.0 / std::max(0.1, o_.tapsPerSecond);
    // Taps follow a schedule and not the previous frame, so rounding to whole frames does not
    // lower the rate. After a long shopping trip the missed taps are dropped: at 4 per second, a
    // tap due at 10.25 but reached at 13 moves the schedule to 13.
    const double next = lastTap_ + gap;
    lastTap_ = std::max(next, Now());
    while (Now() + 1e-9 < lastTap_) game_->RunFrames(1);
  }

  bool TapAllowed() const {
    if (!MainPanel::isTapEnable) return false;
    CommonCanvas* canvas = Canvas();
    if (canvas->dialogPanel && canvas->dialogPanel->IsOpen()) return false;
    // Skill 5 is the element breaker; while its effect is active, taps are allowed against a boss
    // that would otherwise absorb them.
    if (MainPanel::isAreaBossBattle && areaBossAbsorbsTaps_) {
      const GameObject* breaker = canvas->skillMaster ? canvas->skillMaster->ActiveEffect(5) : nullptr;
      if (!breaker || !breaker->ActiveSelf()) return false;  // a tap would heal it
    }
    return true;
  }

  // Tutorials, item popups and the dialog host close on a tap on their background once it lets them.
  bool ClosePopups() {
    bool any = false;
    // Popups are made as children of the canvas; a look at those is all it takes.
    auto close = [&](auto* popup) {
      if (!popup || !popup->Object().ActiveInHierarchy()) return;
      // A visible popup counts even if its button does not take a press yet, so Tick() waits for
      // it instead of tapping the battle behind it.
      any = true;
      Press(popup->panelBgButton);
    };
    for (GameObject* child : Canvas()->Object().Children()) {
      close(child->GetComponent<TutorialPanel>());
      close(child->GetComponent<SoubiGetPrefab>());
      close(child->GetComponent<AvatarGetPrefab>());
      close(child->GetComponent<DougaPanel>());
    }
    if (any) return true;
    CommonCanvas* canvas = Canvas();
    if (canvas->dialogPanel && canvas->dialogPanel->IsOpen()) {
      if (HandleBossPanel()) return true;
      Press(canvas->dialogPanel->panelBgButton);
      return true;
    }
    return false;
  }

  // The area-boss panel opened by walking into the boss: start if it lets us, else walk away.
  bool HandleBossPanel() {
    BossPanel* panel = BossPanel::s_bossPanel.get();
    if (!panel || !panel->Object().ActiveInHierarchy()) return false;
    if (Usable(panel->startButton)) {
      // The allies must be switched before the start button is pressed, so that none of them feeds
      // the boss. fightingArea_ is what WatchBattle() later looks up to tell a win from a loss.
      PrepareAreaBoss(BossPanel::bossTableNumber);
      Press(panel->startButton);
      fightingArea_ = BossPanel::bossTableNumber;
      walk_.clear();
      goal_ = Goal::None;
      return true;
    }
    Trace("boss panel %d not startable", BossPanel::bossTableNumber);
    // Field() passes over this row until WatchBattle() sees the map change and clears the mark;
    // without it the bot would walk into the same panel again and again.
    blockedBoss_ = BossPanel::bossTableNumber;  // not startable yet: come back when the map is cleared
    return false;
  }

  // Allies whose element the boss absorbs rest for the fight; taps wait for the element breaker.
  void PrepareAreaBoss(int row) {
    CommonCanvas* canvas = Canvas();
    const auto bosses = canvas->bossMasterTable.All();
    if (row < 0 || static_cast<std::size_t>(row) >= bosses.size()) return;
    const auto& z = bosses[static_cast<std::size_t>(row)].ZokuseiList;
    areaBossAbsorbsTaps_ = z[5] != 0;
    auto* menu1 = dynamic_cast<FooterMenu1*>(canvas->footerPanel->menuList[1]);
    if (!menu1) return;
    const auto friends = canvas->friendMasterTable.All();
    for (FriendContent* row1 : menu1->friendContentList) {
      const int n = row1->friendNum;
      if (n < 0 || static_cast<std::size_t>(n) >= friends.size()) continue;
      const auto& e = Record().friendDataList[static_cast<std::size_t>(n)];
      if (!e || e->friendLevel == 0) continue;
      const int element = friends[static_cast<std::size_t>(n)].ZokuseiNumber;
      const bool absorbed = element >= 0 && element < 6 && z[static_cast<std::size_t>(element)] != 0;
      // isEnableBoolInt is 0 for an ally that fights. The press happens when an absorbed ally is
      // fighting or a useful one is resting, so both kinds are set right for the fight; n is noted
      // so that AfterAreaBoss() can undo it.
      if (absorbed == (e->isEnableBoolInt == 0)) {
        row1->PressOnOffButton();
        switched_.push_back(n);
      }
    }
  }

  // The button toggles, so pressing it once more for each noted ally restores what was set before
  // the fight. The list is emptied afterwards, or a second call would switch them again.
  void AfterAreaBoss() {
    CommonCanvas* canvas = Canvas();
    auto* menu1 = dynamic_cast<FooterMenu1*>(canvas->footerPanel->menuList[1]);
    if (menu1)
      for (int n : switched_)
        for (FriendContent* row : menu1->friendContentList)
          if (row->friendNum == n) row->PressOnOffButton();
    switched_.clear();
    areaBossAbsorbsTaps_ = false;
  }

  // ---- what happened in the battle since the last look ----
  void WatchBattle() {
    // Compares the battle flags with those of the previous look and logs what has changed; the
    // stored copies are updated only after both comparisons, or no change would ever be seen.
    const SaveData& r = Record();
    const bool boss = MainPanel::isBossBattle, area = MainPanel::isAreaBossBattle;
    if (wasBoss_ && !boss) {
      // The counter in the record tells the outcome: if it has not risen since the last look, the
      // fight was lost, and lostAt_ starts the wait before another attempt.
      if (r.bossGekihaCount > bossesBeaten_) {
        ++result_.mapBossesBeaten;
        Log("boss_win");
      } else {
        Log("boss_loss");
        lostAt_ = Now();
      }
    }
    if (wasArea_ && !area) {
      const bool won = fightingArea_ >= 0 && r.bossWinList[static_cast<std::size_t>(fightingArea_)] != 0 &&
                       !areaWonBefore_;
      Log(won ? "area_boss_win" : "area_boss_loss", "boss " + std::to_string(fightingArea_));
      if (!won) lostArea_ = Now();
      AfterAreaBoss();
      fightingArea_ = -1;
    }
    // Taken at the start of the fight, because the flag in bossWinList says that the boss was
    // beaten, not when.
    if (area && !wasArea_) areaWonBefore_ = fightingArea_ >= 0 && r.bossWinList[static_cast<std::size_t>(fightingArea_)] != 0;
    wasBoss_ = boss;
    wasArea_ = area;
    bossesBeaten_ = r.bossGekihaCount;

    Header* header = Header::s_header;
    // A map counts as clear by the header's caption, so this text has to match the one the game
    // shows, both here and in Field().
    const bool clear = header && header->stageText && header->stageText->Text() == "CLEAR!";
    if (clear && !clearLogged_[static_cast<std::size_t>(std::clamp(r.nowMapNumber, 0, 99))]) {
      clearLogged_[static_cast<std::size_t>(std::clamp(r.nowMapNumber, 0, 99))] = true;
      Log("map_clear");
    }
    if (r.nowMapNumber != lastMap_) {
      // Only a higher map starts new totals; a walk back for a boss keeps adding to the old ones.
      // The reset comes before the log call, so entering a higher map reports a tap share of 0.
      if (r.nowMapNumber > lastMap_) tapOnMap_ = allyOnMap_ = -std::numeric_limits<double>::infinity();
      lastMap_ = r.nowMapNumber;
      Log("map_enter");
      goal_ = Goal::None;
      walk_.clear();
      blockedBoss_ = -1;
    }
    if (r.preStageCount != lastTensei_) {
      lastTensei_ = r.preStageCount;
      Log("reincarnation");
      std::fill(clearLogged_.begin(), clearLogged_.end(), false);
    }

    if (boss && !area && Canvas()->mainPanel) bossHpLog10_ = Log10(Canvas()->mainPanel->maxD);
    // A lost map boss: farm the stage before it, then try again, skills on, once the last minute's
    // damage would fell it in 8 s, or after a minute of farming and shopping anyway.
    UiButton* retry = header && header->bossBattleButton ? header->bossBattleButton->GetComponent<UiButton>() : nullptr;
    // The wait ends when measured damage times 8 s reaches the boss's health: 10^6 needs 125,000
    // per second. lostAt_ starts far in the past, so if the button is offered before any loss was
    // seen, it is pressed at once.
    if (Usable(retry) && MainPanel::isTapEnable && !MainPanel::isAreaBossBattle &&
        (MeasuredDps() + std::log10(8.0) >= bossHpLog10_ || Now() - lostAt_ > 60)) {
      if (SkillReady()) UseSkillsNow(false);
      Press(retry);
    }
    // Stocked equipment is collected as soon as there is some.
    if (header && header->soubiStok) Press(header->soubiStok->button);
  }

  // ---- spending ----
  void OpenMenu(int n) {
    FooterPanel* footer = Canvas()->footerPanel;
    if (FooterPanel::nowOpenMenuNumber == n) return;
    Press(footer->footerButtonList[static_cast<std::size_t>(n)]);
    game_->RunSeconds(0.25);  // the menu slides open
  }
  void CloseMenu() {
    if (FooterPanel::nowOpenMenuNumber < 0) return;
    Canvas()->footerPanel->PressParentCloseButton();
    game_->RunSeconds(0.35);
  }

  void UseSkill(int n) {
    auto* menu0 = dynamic_cast<FooterMenu0*>(Canvas()->footerPanel->menuList[0]);
    if (!menu0 || static_cast<std::size_t>(n) >= menu0->skillContentList.size()) return;
    SkillContent* row = menu0->skillContentList[static_cast<std::size_t>(n)];
    if (row && Usable(row->useButton)) {
      row->PressUseButton();
      ++skillUses_;
    }
  }

  // A trip to the hero menu for every ready skill (the element breaker only when asked).
  void UseSkillsNow(bool elementBreaker) {
    OpenMenu(0);
    for (int k = 0; k < 5; ++k) UseSkill(k);
    if (elementBreaker) UseSkill(5);
    CloseMenu();
  }

  struct Offer {
    double value = -std::numeric_limits<double>::infinity();  // log10 of added dps per gold
    std::function<void()> buy;
  };

  // Damage per second actually dealt over the last minute or so (criticals and skills included).
  double MeasuredDps() const {
    return damage_.Dps(Now(), 2);
  }

  double TapDps() const { return Log10(Canvas()->characters->CalcHeroDamage()) + std::log10(o_.tapsPerSecond); }

  // Whether the trip to the menus would find anything to buy, as the prices on them tell.
  bool AnythingAffordable() const {
    // A cheap look that spares the trip, since each menu opened costs simulated time. It reads
    // flags, prices and stones directly, so no menu has to be open.
    CommonCanvas* canvas = Canvas();
    const Characters& ch = *canvas->characters;
    if (ch.heroLevelUpContent.isEnableLevelUp) return true;
    for (const LevelUpContent& c : ch.friendLevelUpContentList)
      if (c.isEnableLevelUp) return true;
    const SaveData& r = Record();
    const double gold = Log10(r.goldSet);
    for (const Skill& s : canvas->skillMaster->skillList) {
      const auto& e = r.skillDataList[static_cast<std::size_t>(s.skillNum)];
      const int level = e ? e->skillLevel : 0;
      if (s.maxLevel > level && r.heroLevel >= s.unlockLevel && gold > Log10(s.needGoldSet)) return true;
    }
    return r.stone > 0;
  }

  bool SkillReady() const {
    for (const Skill& s : Canvas()->skillMaster->skillList) {
      if (s.skillNum >= 5) continue;
      const auto& e = Record().skillDataList[static_cast<std::size_t>(s.skillNum)];
      if (e && e->skillLevel > 0 && !s.isUsing && !s.isWaiting) return true;
    }
    return false;
  }

  void Shop() {
    CommonCanvas* canvas = Canvas();
    if (!canvas->footerPanel || canvas->dialogPanel->IsOpen()) return;
    // bossWinList[3] is the gate boss for reincarnation. A stalled run past it opens the menu even
    // with nothing to buy, because ReincarnateIfWorth() is only reached from here.
    const bool tensei = Record().bossWinList[3] != 0 && Now() - lastProgress_ >= kStallSeconds;
    if (!AnythingAffordable() && !SkillReady() && !tensei && OwnedEquipment() == equipmentSeen_) return;
    Characters& ch = *canvas->characters;
    const double tapRate = o_.tapsPerSecond;
    OpenMenu(0);
    auto* menu0 = dynamic_cast<FooterMenu0*>(canvas->footerPanel->menuList[0]);
    if (menu0 && FooterPanel::nowOpenMenuNumber == 0) {
      if (ReincarnateIfWorth(*menu0)) return;
      for (int s = 0; s < 5; ++s) UseSkill(s);  // skill 5 is kept for the area bosses that absorb
    }
    // What criticals and skills add on top of the plain numbers, as the last five minutes dealt it:
    // the reference player values an upgrade by the damage it really adds.
    auto lift = [](double measured, double plain) {
      // The lift is a factor in log10: 10^6 measured against 10^5 plain gives 1, a tenfold gain.
      // It is never negative, and it is 0 when either side has no damage at all.
      return std::isfinite(measured) && std::isfinite(plain) ? std::max(0.0, measured - plain) : 0.0;
    };
    // Both lifts are measured before this trip buys a level and are kept for all of it; within the
    // loop only the plain damage is worked out anew in each round.
    const double tapLift = lift(damage_.DpsOf(true, Now(), 10), TapDps());
    const double allyLift = lift(damage_.DpsOf(false, Now(), 10), AllyDps());
    // Buy the best offer while something is affordable, a few purchases per trip.
    for (int bought = 0; bought < 40; ++bought) {
      const double tapDps = Log10(ch.CalcHeroDamage()) + std::log10(tapRate) + tapLift;
      const double allyDps = AllyDps() + allyLift;
      std::vector<Offer> offers;
      if (menu0 && menu0->heroContent && Usable(menu0->heroContent->levelUpButton)) {
        const LevelUpContent& c = ch.heroLevelUpContent;
        // Value is added damage per second per gold, in log10: 10^4 more per tap at 4 taps per
        // second for 10^6 gold gives 4 + 0.602 - 6 = -1.398, before the lift.
        offers.push_back({Log10(c.nowAddDamage) + std::log10(tapRate) + tapLift - Log10(c.nowNeedGold),
                          [h = menu0->heroContent] { h->PressLevelUpButton(); }});
      }
      if (menu0) {
        const auto& skills = canvas->skillMaster->skillList;
        for (SkillContent* row : menu0->skillContentList) {
          if (!row || !Usable(row->levelUpButton)) continue;
          const Skill& s = skills[static_cast<std::size_t>(row->skillNum)];
          // The part of the time the skill is active: 30 of 300 s gives 0.1. A skill without a
          // waiting time gets 0.
          const double share = s.waitTime > 0 ? std::min(1.0, static_cast<double>(s.limitTime) / s.waitTime) : 0;
          double gain = -std::numeric_limits<double>::infinity();
          // Estimates the damage per second that the skill adds. Cases 0, 1, 3 and 4 scale tap or
          // ally damage by share, so a skill that is seldom active is worth less. The 1e-9 keeps
          // the logarithm finite when an amount or share is 0.
          switch (row->skillNum) {
            case 0: gain = tapDps + std::log10(std::max(1e-9, static_cast<double>(s.skillUpAmount) * share)); break;
            case 1: gain = tapDps + std::log10(0.05 * share + 1e-9); break;
            // This skill is valued per use and not by its active time: taking off the tap rate
            // leaves the damage of one tap, and an amount of 10 with a waiting time of 100 s adds
            // a tenth of that per second.
            case 2: gain = tapDps - std::log10(tapRate) + std::log10(std::max(1e-9, static_cast<double>(s.skillUpAmount) / std::max(1, s.waitTime))); break;
            case 3: gain = allyDps + std::log10(std::max(1e-9, static_cast<double>(s.skillUpAmount) * share)); break;
            case 4: gain = tapDps + std::log10(std::max(1e-9, static_cast<double>(s.skillUpAmount) / 100.0 * 10.0 * share)); break;
            default: gain = tapDps; break;  // the element breaker: cheap and needed once
          }
          offers.push_back({gain - Log10(s.needGoldSet), [row] { row->PressLevelUpButton(); }});
        }
      }
      // Allies are in menu 1; their offers are compared from the same numbers.
      auto* menu1 = dynamic_cast<FooterMenu1*>(canvas->footerPanel->menuList[1]);
      std::vector<Offer> allyOffers;
      if (menu1) {
        const auto friends = canvas->friendMasterTable.All();
        for (FriendContent* row : menu1->friendContentList) {
          const int n = row->friendNum;
          // Tests the row itself and not its parents, so allies are compared while another menu is
          // open; for the same reason the flag on the offer is used below and not the button.
          if (!row->Object().ActiveSelf() || n < 0 || static_cast<std::size_t>(n) >= friends.size() ||
              static_cast<std::size_t>(n) >= ch.friendLevelUpContentList.size())
            continue;
          const LevelUpContent& c = ch.friendLevelUpContentList[static_cast<std::size_t>(n)];
          if (!c.isEnableLevelUp) continue;
          // Speed is the time between two strikes, so dividing by it gives damage per second; 0.5
          // doubles the value. The floor guards against a zero.
          const double speed = std::max(0.05f, friends[static_cast<std::size_t>(n)].Speed);
          allyOffers.push_back({Log10(c.nowAddDamage) - std::log10(speed) + allyLift - Log10(c.nowNeedGold),
                                [row] { row->PressLevelUpButton(); }});
        }
      }
      const auto better = [](const Offer& a, const Offer& b) { return a.value < b.value; };
      const auto best0 = std::max_element(offers.begin(), offers.end(), better);
      const auto best1 = std::max_element(allyOffers.begin(), allyOffers.end(), better);
      const bool have0 = best0 != offers.end(), have1 = best1 != allyOffers.end();
      if (!have0 && !have1) break;
      if (have1 && (!have0 || best1->value > best0->value)) {
        OpenMenu(1);
        if (FooterPanel::nowOpenMenuNumber != 1) break;
        best1->buy();
      } else {
        OpenMenu(0);
        if (FooterPanel::nowOpenMenuNumber != 0) break;
        best0->buy();
      }
      // One frame lets the game refresh prices and buttons before the next round reads them.
      game_->RunFrames(1);
    }
    SpendStones();
    WearBestEquipment();
    CloseMenu();
  }

  // What a bonus is worth to the bot, per unit: tap damage most, then all allies and gold.
  static double BonusWorth(int ability) {
    switch (ability) {
      case 5: case 23: case 24: return 3;
      case 6: case 7: return 2;
      case 0: case 1: case 2: case 3: case 4: return 1;
      case 8: return 0.2;
      default: return 0.05;
    }
  }

  static int OwnedEquipment() {
    int owned = 0;
    // Adds up levels and not pieces, so a level gained on an owned piece changes the figure too;
    // that change is what Shop() and WearBestEquipment() look for.
    for (const auto& e : Record().soubiDataList) owned += e ? e->level : 0;
    return owned;
  }

  // After new equipment: the open slots hold the most valuable pieces owned.
  void WearBestEquipment() {
    const SaveData& r = Record();
    const int owned = OwnedEquipment();
    if (owned == equipmentSeen_) return;
    equipmentSeen_ = owned;
    CommonCanvas* canvas = Canvas();
    auto* menu2 = dynamic_cast<FooterMenu2*>(canvas->footerPanel->menuList[FooterMenu2::kMenuNumber]);
    if (!menu2) return;
    const auto rows = canvas->soubiMasterTable.All();
    std::vector<std::pair<double, int>> ranked;
    for (std::size_t i = 0; i < rows.size() && i < r.soubiDataList.size(); ++i) {
      const auto& e = r.soubiDataList[i];
      if (!e || e->level <= 0) continue;
      ranked.emplace_back(BonusWorth(rows[i].AbilityNumber) * (rows[i].Amount + rows[i].AmountRate * static_cast<float>(e->level)),
                          static_cast<int>(i));
    }
    std::sort(ranked.rbegin(), ranked.rend());
    OpenMenu(FooterMenu2::kMenuNumber);
    if (FooterPanel::nowOpenMenuNumber != FooterMenu2::kMenuNumber) return;
    std::size_t next = 0;
    // Open slots take the ranked pieces in order. A locked slot is skipped before next advances,
    // so it uses up no piece. Changing a slot takes two presses, first the slot and then the
    // piece, with a frame after each for the game to react.
    for (SoubiSlot* slot : menu2->soubiSlotList) {
      if (!slot || next >= ranked.size()) break;
      const int held = r.soubiSlotList[static_cast<std::size_t>(slot->slotNumber)];
      if (held == -10) continue;  // locked until more reincarnations
      const int want = ranked[next++].second;
      if (held == want) continue;
      Press(slot->thisButton);
      game_->RunFrames(1);
      if (SoubiContent* entry = menu2->Content(want)) Press(entry->thisButton);
      game_->RunFrames(1);
    }
  }

  double AllyDps() const {
    CommonCanvas* canvas = Canvas();
    const auto friends = canvas->friendMasterTable.All();
    double sum = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < friends.size() && i < Record().friendDataList.size(); ++i) {
      const auto& e = Record().friendDataList[i];
      if (!e || e->friendLevel == 0 || e->isEnableBoolInt != 0) continue;
      sum = Sum10(sum, Log10(canvas->characters->CalcFriendDamage(static_cast<int>(i))) -
                           std::log10(std::max(0.05f, friends[i].Speed)));
    }
    return sum;
  }

  void SpendStones() {
    auto* menu4 = dynamic_cast<FooterMenu4*>(Canvas()->footerPanel->menuList[4]);
    if (!menu4 || Record().stone <= 0) return;
    OpenMenu(4);
    if (FooterPanel::nowOpenMenuNumber != 4) return;
    for (int i = 0; i < 20 && Usable(menu4->getButton); ++i) {
      menu4->PressHihouGetButton();
      Log("treasure", "draw");
      game_->RunFrames(2);
      ClosePopups();
      game_->RunSeconds(1.2);
      ClosePopups();
      game_->RunFrames(2);
    }
    // Stones left over go into a level of the most useful treasure owned, while a level costs well
    // under the next draw.
    const auto treasures = Canvas()->hihouMasterTable.All();
    for (int i = 0; i < 50; ++i) {
      HihouContent* best = nullptr;
      double bestWorth = 0;
      for (HihouContent* row : menu4->hihouContentList) {
        const int n = row->hihouNumber;
        if (!Usable(row->thisButton) || n < 0 || static_cast<std::size_t>(n) >= treasures.size()) continue;
        const auto& h = Record().hihouDataList[static_cast<std::size_t>(n)];
        const int level = h ? h->level : 0;
        // A level qualifies while three times its price is below the price of the next draw: if
        // that is 30, a level for 9 is considered and one for 10 is not.
        if (boss_rules::HihouLevelPrice(level, row->hBonus) * 3 >= menu4->getNeedStoneAmount) continue;
        const double worth = BonusWorth(treasures[static_cast<std::size_t>(n)].AbilityNumber) *
                             treasures[static_cast<std::size_t>(n)].AmountRate;
        if (worth > bestWorth) {
          bestWorth = worth;
          best = row;
        }
      }
      if (!best) break;
      best->PressLevelUpButton();
      Log("treasure", "level");
      game_->RunFrames(1);
    }
  }

  // The gate is open once the gate boss is down; the bot goes as soon as the run has stalled, since
  // a reset pays its stones and steeper growth at once while a stalled run pays little.
  bool ReincarnateIfWorth(FooterMenu0& menu0) {
    if (!Usable(menu0.tenseiButton)) return false;
    // lastProgress_ is moved by Log(), so entering or clearing a map or beating an area boss puts
    // the reset off for another 120 s.
    if (Now() - lastProgress_ < kStallSeconds) return false;
    menu0.PressTenseiButton();
    game_->RunSeconds(0.8);
    auto* panel = game_->engine().FindObjectOfType<TenseiPanel>();
    if (!panel || !Usable(panel->tenseiButton)) {
      Press(Canvas()->dialogPanel->panelBgButton);
      return false;
    }
    panel->PressTenseiButton();
    game_->RunSeconds(3.5);
    // Starts the stall clock afresh; otherwise the old value could call for another reset at once.
    lastProgress_ = Now();
    return true;
  }

  // ---- the field ----
  enum class Goal { None, Boss, Floor };

  // Acts only on a cleared map: picks a goal if there is none, first a beatable area boss here,
  // then a floor, and moves one step along the walk. After a lost area boss it waits 30 s.
  void Field() {
    if (MainPanel::isAreaBossBattle || !Hero::s_hero || !Hero::s_hero->touchPoint) return;
    const SaveData& r = Record();
    Header* header = Header::s_header;
    const bool clear = header && header->stageText && header->stageText->Text() == "CLEAR!";
    if (!clear || Now() - lostArea_ < 30) return;
    const int map = r.nowMapNumber;
    const FieldGrid& here = Grid(map);
    if (goal_ == Goal::None) {
      // This map's own area bosses first, when they can be beaten now.
      for (std::size_t i = 0; i < here.bosses.size(); ++i) {
        const int row = here.bossRows[i];
        if (Beaten(row) || row == blockedBoss_ || !CanBeat(row)) continue;
        if (!game_->engine().Find("BossObject" + std::to_string(row))) continue;
        SetWalk(here, here.bosses[i], Goal::Boss);
        if (goal_ != Goal::None) {
          UseSkillsNow(AbsorbsTaps(row));  // the fight starts a few seconds later
          break;
        }
      }
    }
    if (goal_ == Goal::None) {
      // Back for a boss left standing on an earlier map, else on to the next map.
      bool back = false;
      // A beatable boss on any earlier map turns the bot round, but only by one map at a time:
      // from map 5 to a boss on map 2 it walks through 4 and 3, deciding again on each.
      for (int m = 0; m < map && !back; ++m) {
        const FieldGrid& g = Grid(m);
        for (int row : g.bossRows) back = back || (!Beaten(row) && CanBeat(row));
      }
      const std::string next = CommonCanvas::MapSceneName(back ? map - 1 : map + 1);
      for (std::size_t i = 0; i < here.floors.size(); ++i)
        if (here.floorScenes[i] == next) {
          SetWalk(here, here.floors[i], Goal::Floor);
          break;
        }
    }
    StepWalk(here);
  }

  bool AbsorbsTaps(int row) const {
    const auto bosses = Canvas()->bossMasterTable.All();
    return row >= 0 && static_cast<std::size_t>(row) < bosses.size() && bosses[static_cast<std::size_t>(row)].ZokuseiList[5] != 0;
  }

  static bool Beaten(int row) { return Record().bossWinList[static_cast<std::size_t>(std::clamp(row, 0, 99))] != 0; }

  const FieldGrid& Grid(int map) {
    // Each map is loaded once. Field() keeps a reference to the current grid while it looks at
    // others, which works because a std::map does not move its entries on insertion.
    auto it = grids_.find(map);
    if (it == grids_.end()) it = grids_.emplace(map, LoadGrid(game_->engine(), CommonCanvas::MapSceneName(map))).first;
    return it->second;
  }

  // Whether the fighters that would not heal the boss bring it down in 90 % of its clock.
  bool CanBeat(int row) const {
    CommonCanvas* canvas = Canvas();
    const auto bosses = canvas->bossMasterTable.All();
    if (row < 0 || static_cast<std::size_t>(row) >= bosses.size()) return false;
    const BossMaster& boss = bosses[static_cast<std::size_t>(row)];
    const auto v = battle_rules::CreateAreaBossValues(boss, Ability::totalAbilityList);
    double dps = boss.ZokuseiList[5] ? -std::numeric_limits<double>::infinity() : TapDps();
    const auto friends = canvas->friendMasterTable.All();
    for (std::size_t i = 0; i < friends.size() && i < Record().friendDataList.size(); ++i) {
      const auto& e = Record().friendDataList[i];
      const int element = friends[i].ZokuseiNumber;
      // Resting allies are counted here, unlike in AllyDps(), because PrepareAreaBoss() wakes the
      // ones that do not feed the boss.
      if (!e || e->friendLevel == 0 || (element >= 0 && element < 6 && boss.ZokuseiList[static_cast<std::size_t>(element)]))
        continue;
      dps = Sum10(dps, Log10(canvas->characters->CalcFriendDamage(static_cast<int>(i))) -
                           std::log10(std::max(0.05f, friends[i].Speed)));
    }
    // Criticals and skills: scale by what the last minute's hits dealt over the plain estimate.
    const double measured = MeasuredDps(), estimate = Sum10(TapDps(), AllyDps());
    if (std::isfinite(measured) && std::isfinite(estimate)) dps += measured - estimate;
    Trace("boss %d: dps %.2f over %.0f s against hp %.2f", row, dps, v.maxBossTime, Log10(v.values.maxD));
    // Damage over 90% of the clock against the boss's health, in log10: 4.0 over 60 s gives 4.0 +
    // log10(54) = 5.73, enough for 5.7 but not for 5.8.
    return dps + std::log10(std::max(1.0f, v.maxBossTime) * 0.9) >= Log10(v.values.maxD);
  }

  static std::pair<int, int> HeroTile(const FieldGrid& grid) {
    // The world's origin is the middle of the grid, with one unit per tile and y pointing up while
    // rows count down. On 20 columns by 10 rows, (0.5, -0.5) is column 10, row 5.
    const Vec2 p = Hero::s_hero->Object().WorldPosition();
    const int c = static_cast<int>(std::floor(p.x + static_cast<float>(grid.cols) / 2));
    const int row = static_cast<int>(std::floor(static_cast<float>(grid.rows) / 2 - p.y));
    return {c, row};
  }

  void SetWalk(const FieldGrid& grid, std::pair<int, int> target, Goal goal) {
    walk_.clear();
    // Area bosses that still stand are in the way like rocks.
    FieldGrid blocked = grid;
    // Marks a copy, so that a boss beaten later leaves no rock behind in the cached grid.
    for (std::size_t i = 0; i < grid.bosses.size(); ++i)
      if (!Beaten(grid.bossRows[i]) && grid.bosses[i] != target)
        blocked.tiles[static_cast<std::size_t>(grid.bosses[i].second)][static_cast<std::size_t>(grid.bosses[i].first)] = '#';
    const auto path = FindPath(blocked, HeroTile(grid), target);
    if (path.empty()) {
      Trace("no way from %d,%d to %d,%d", HeroTile(grid).first, HeroTile(grid).second,
                     target.first, target.second);
      return;
    }
    walk_.assign(path.begin() + 1, path.end());
    if (goal == Goal::Boss && path.size() == 2) {
      // Still touching the boss since the last fight: a contact only counts when it begins, so
      // step back first and walk into it again.
      const auto [c, r] = path.front();
      for (const auto& [dc, dr] : {std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}, std::pair{1, 0}}) {
        // The front of walk_ becomes the free neighbour, then the present tile, then the boss. If
        // all neighbours are blocked, the walk stays a single step into the boss.
        if (blocked.Solid(c + dc, r + dr) || std::pair{c + dc, r + dr} == target) continue;
        walk_.push_front(path.front());
        walk_.push_front({c + dc, r + dr});
        break;
      }
    }
    Trace("walk from %d,%d to %d,%d (%zu steps) goal %d", HeroTile(grid).first,
                   HeroTile(grid).second, target.first, target.second, walk_.size(), static_cast<int>(goal));
    // Set only once a path exists: Field() reads an unchanged goal as no way there and tries the
    // next candidate.
    goal_ = goal;
    walkStarted_ = Now();
  }

  void StepWalk(const FieldGrid& grid) {
    // An empty walk with a goal means the hero has arrived and the bot waits for the boss panel or
    // the next map. If neither follows within 30 s of the start of the walk, the goal is dropped
    // and chosen again.
    if (walk_.empty()) {
      if (goal_ != Goal::None && Now() - walkStarted_ > 30) goal_ = Goal::None;  // try again
      return;
    }
    TouchPoint& touch = *Hero::s_hero->touchPoint;
    const Vec2 hero = Hero::s_hero->Object().WorldPosition();
    const auto [c, r] = walk_.front();
    const Vec2 target = TileToWorld(c, r, grid.cols, grid.rows);
    const float dx = target.x - hero.x, dy = target.y - hero.y;
    // Within 0.2 units, as 0.04 is the square, the tile counts as reached.
    if (dx * dx + dy * dy < 0.04f) {
      walk_.pop_front();
      return;
    }
    if (touch.vec.x == target.x && touch.vec.y == target.y && TouchPoint::isHeroMoveEnable == false &&
        Now() - lastSteer_ < 1.5)
      return;
    if (!touch.mainCamera) return;
    const Vec2 p = touch.mainCamera->WorldToCanvas(target);
    game_->Tap(p.x, p.y);
    lastSteer_ = Now();
    if (Now() - walkStarted_ > 60) {
      walk_.clear();
      goal_ = Goal::None;
    }
  }

  // ---- the log ----
  void Log(const std::string& kind, std::string detail = {}) {
    SimEvent e;
    e.run = run_;
    e.minute = Now() / 60.0;
    e.kind = kind;
    CommonCanvas* canvas = Canvas();
    if (canvas && canvas->characters) {
      const SaveData& r = Record();
      e.map = r.nowMapNumber;
      e.stage = ShownStage();
      e.reincarnations = r.preStageCount;
      e.goldLog10 = Log10(r.goldSet);
      e.tapDpsLog10 = Log10(canvas->characters->CalcHeroDamage()) + std::log10(o_.tapsPerSecond);
      e.allyDpsLog10 = AllyDps();
      e.tapShare = damage_.TapShare(10);  // five minutes: a whole cycle of the skills
      const double onMap = Sum10(tapOnMap_, allyOnMap_);
      e.mapTapShare = std::isinf(onMap) ? 0 : std::pow(10.0, tapOnMap_ - onMap);
      e.heroLevel = r.heroLevel;
      const auto maps = canvas->enemyMasterTable.All();
      const std::size_t m = static_cast<std::size_t>(std::clamp(r.nowMapNumber, 0, 99));
      const int maxStage = m < maps.size() ? std::max(1, maps[m].MaxStage) : 1;
      // Map number plus the part of its stages done: map 3, shown stage 6 and MaxStage 10 give 3 +
      // 5/10 = 3.5. The cap keeps one map from counting for more than 1.
      e.progress = static_cast<double>(r.nowMapNumber) + std::min(1.0, static_cast<double>(e.stage - 1) / maxStage);
      for (const auto& f : r.friendDataList)
        if (f && f->friendLevel > 0) ++e.allies;
    }
    e.detail = std::move(detail);
    // These kinds are what restarts the stall clock. A win over a map boss alone does not, and an
    // event renamed elsewhere has to be renamed here too.
    if (kind == "map_clear" || kind == "area_boss_win" || kind == "map_enter") lastProgress_ = Now();
    result_.events.push_back(std::move(e));
  }

  // A run has stalled when no map was entered or cleared and no area boss fell for this long.
  static constexpr double kStallSeconds = 120;

  BotOptions o_;
  int run_ = 0;
  // The store, the settings and the ad stub are declared before game_, so the game is destroyed
  // first even if Play() is left by an exception.
  MemoryPreferenceStore store_;
  GameSettings settings_;
  NoInterstitial noAds_;
  std::unique_ptr<GameHarness> game_;
  RunResult result_;
  double startTime_ = 0;
  // The -1e9 puts these times far in the past, so no waiting period is running at the start.
  double lastTap_ = 0, nextShop_ = 0, lostAt_ = -1e9, lostArea_ = -1e9, lastSteer_ = -1e9;
  double lastProgress_ = 0, walkStarted_ = 0;
  long taps_ = 0, skillUses_ = 0;
  int equipmentSeen_ = 0;
  DamageWindow damage_;
  double tapOnMap_ = -std::numeric_limits<double>::infinity(), allyOnMap_ = -std::numeric_limits<double>::infinity();
  bool wasBoss_ = false, wasArea_ = false, areaWonBefore_ = false, areaBossAbsorbsTaps_ = false;
  double bossHpLog10_ = 0;
  int bossesBeaten_ = 0, fightingArea_ = -1, blockedBoss_ = -1, lastMap_ = -1, lastTensei_ = 0;
  std::array<bool, 100> clearLogged_{};
  std::vector<int> switched_;
  Goal goal_ = Goal::None;
  std::deque<std::pair<int, int>> walk_;
  std::map<int, FieldGrid> grids_;
};

}  // namespace

// Each run gets a new Bot with its own store, so no record is carried over from the run before;
// progress may be empty.
RunResult PlayRun(const BotOptions& options, int runIndex, const std::function<void(double)>& progress) {
  Bot bot(options, runIndex);
  return bot.Play(progress);
}

}  // namespace orv::sim
