#pragma once
// The persistent canvas: the root of the whole interface, created once in "Load" and kept for the
// run. It loads the tables, builds the fighters' numbers and is the hub through which every part
// reaches the tables, the sprite lists, the language and the member components.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "game/battle/master_tables.h"

namespace orv {

class Characters;
class DialogPanel;
class FooterPanel;
class MainPanel;
class SkillMaster;
class TaisenPanel;
class TranditionPanel;
class TextResources;

// Settings the app passes to the game (command-line flags); an engine service.
struct GameSettings {
  bool dev = false;  // developer operations of the canvas
  std::string serverUrl = "http://127.0.0.1:8080";  // the game server's base address
  // The largest server answer taken; the largest real one (a ranking) is some tens of KiB.
  std::size_t maxAnswerBytes = 1 << 20;
  // The store link page, opened by the review prompt and attached to shares.
  std::string storeUrl = "https://orvane-rush.example/BrenwickGame/redirect_orvane.html";
  // Ad service ids (the desktop house ads accept any).
  std::string adAppId = "house-app";
  std::string adBannerId = "house-banner";
  std::string adInterstitialId = "house-interstitial";
  std::string adInterstitialIdIos = "house-interstitial-ios";
  std::string dataFolder;  // the persistent data folder; empty: DefaultDataFolder()
};

class CommonCanvas : public Component, public MasterTables {
 public:
  static inline CommonCanvas* s_CommonCanvas = nullptr;
  static inline int LOCALIZE_NUMBER = 1;
  // LOCALIZE_NUMBER as an index into four-language texts; a value out of range reads as English.
  static std::size_t Language() {
    return LOCALIZE_NUMBER >= 0 && LOCALIZE_NUMBER < 4 ? static_cast<std::size_t>(LOCALIZE_NUMBER) : 1;
  }

  MainPanel* mainPanel = nullptr;
  Characters* characters = nullptr;
  FooterPanel* footerPanel = nullptr;
  DialogPanel* dialogPanel = nullptr;
  SkillMaster* skillMaster = nullptr;
  TranditionPanel* tranditionPanel = nullptr;
  TaisenPanel* taisenPanel = nullptr;
  Ref<GameObject> commonLoadCanvas;
  GameObject* eventObject = nullptr;

  std::vector<Sprite> friendImageList;  // ally n is entry n + 3
  std::vector<Sprite> soubiImageList;
  std::vector<Sprite> hihouImageList;
  std::vector<Sprite> zokuseiImageList;
  std::vector<Sprite> rareFrameImageList;
  std::array<std::vector<int>, 4> soubiRareRankList;

  // The creation sequence.
  void Awake() override;
  // The first frame: the current map loads behind the transition cover.
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // First-run preparation of the record.
  void Init();
  // Reincarnation: ends the run in the record (stones paid, count raised, run state started over,
  // collections kept) and saves it once.
  void TenseiDataReset();
  Sequence OffLoadCanvas();
  // A copy of the interface template (by name) as a child of the canvas, keeping the template's local layout.
  GameObject* AddEffect(std::string_view templateName);
  // Share buttons: the screenshot and tap count through the share sheet.
  void PressTweet();

  // Developer operations; they do nothing unless the game runs with --dev.
  void SaveReset();
  void TestAddSoubiButton(int soubiNum);
  void TestAddHihouButton(int hihouNum);
  void TestAddBossKakeraButton(int bossNum);
  bool DevOperationsEnabled() const;

  // The scene name of field map `mapNumber`.
  static std::string MapSceneName(int mapNumber) { return "Map" + std::to_string(mapNumber); }
  // The display language for the system language, honouring a language override of the settings.
  static int ChooseLanguage(Engine& engine);

 private:
  void LoadTables();
  void ClampRecordToTables();
  void BuildSoubiRareRankList();
  std::string nextMapName_;
};

}  // namespace orv
