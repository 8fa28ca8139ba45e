#pragma once
// The records popup of the profile: play time, defeats, the endless-stage best, versus results,
// dragon stones, fully strengthened allies and reincarnations, with a share button.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "game/core/big_number.h"

namespace orv {

class Engine;
class SaveData;
class UiButton;
class UiText;

using JissekiUnits = std::array<std::string_view, 4>;  // ja, en, zh, ko

// The twelve lines the popup shows, in the popup's order.
struct JissekiTexts {
  std::string playTime, zako, rare, superRare, ultraRare, boss, areaBoss, mugen, pvp, dragonStone, maxFriend, tensei;
};
// `runSeconds`: whole seconds of the current run, not yet in the record's play time;
// `friendRows`: the number of ally table rows.
JissekiTexts MakeJissekiTexts(const SaveData& record, int runSeconds, int language, int friendRows);

// The three figures of the current run below them.
struct RunFigureTexts {
  std::string runTime, bestDamagePerSecond, goldPerMinute;
};
RunFigureTexts MakeRunFigureTexts(int runSeconds, const DamageSet& bestDamagePerSecond, const DamageSet& goldPerMinute,
                                  int language);

class JissekiPrefab : public Component {
 public:
  static constexpr JissekiUnits s1{"時間", ":", ":", ":"}, s2{"分", ":", ":", ":"}, s3{"秒", "", "", ""},
      s4{"匹", "", "", ""}, s5{"体", "", "", ""}, s6{"ステージ", "", "", ""}, s7{"戦 ", " BATTLE ", " BATTLE ", " BATTLE "},
      s8{"勝", "-", "-", "-"}, s9{"負", "", "", ""}, s10{"個", "", "", ""}, s11{"人", "", "", ""}, s12{"回", "", "", ""},
      perSecond{"/秒", "/s", "/秒", "/초"}, perMinute{"/分", "/min", "/分", "/분"};

  UiButton* tweetButton = nullptr;
  UiText *playTime = nullptr, *zako = nullptr, *rare = nullptr, *superRare = nullptr, *ultraRare = nullptr,
         *boss = nullptr, *areaBoss = nullptr, *mugen = nullptr, *pvp = nullptr, *dragonStone = nullptr,
         *maxFriend = nullptr, *tensei = nullptr, *runTime = nullptr, *bestDps = nullptr, *goldPerMinute = nullptr;

  void Init();
  void SetContent();
  void SelfDestroy();
  void PressTweet();
  // Whether the canvas can share yet (sharing arrives with its own feature).
  static bool CanShare();
};

void RegisterJissekiPrefab(Engine& engine);

}  // namespace orv
