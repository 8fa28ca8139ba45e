/*
 * Brings the game up and ties the record to the app's life cycle. Awake prepares a first-run
 * record, loads the tables, fits the record to them, and then sets up sprites, fighters, skills
 * and footer in that order. Start loads the current map, and a sequence removes the loading cover
 * once that map is in. Pause, resume and quit keep the time counts and save the record. One canvas
 * owns all this through s_CommonCanvas; a second one destroys itself.
 */
#include "game/ui/common_canvas.h"

#include <cmath>
#include <memory>

#include "engine/core/engine.h"
#include "game/ads/social_ci.h"
#include "game/battle/ability.h"
#include "game/battle/characters.h"
#include "game/battle/skill_master.h"
#include "game/collections/soubi_stok.h"
#include "game/collections/tensei_rules.h"
#include "game/core/localization.h"
#include "game/core/log.h"
#include "game/core/save_data.h"
#include "game/core/text_resources.h"
#include "game/online/backend_master.h"
#include "game/online/ranking_panel.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tradition_panel.h"

namespace orv {

int CommonCanvas::ChooseLanguage(Engine& engine) {
  return ChooseLanguageNumber(engine.GetBackend().services().systemLanguage());
}

// The order matters: Init fills a new record before anything reads it, and the tables must be
// loaded before the clamp and before the fighters are built from them.
void CommonCanvas::Awake() {
  Object().DontDestroyOnLoad();
  SaveData& record = SaveData::Instance();
  SoundManager::Instance().SetVolume(record.bgmVolume, record.seVolume);
  if (s_CommonCanvas && s_CommonCanvas != this) {
    Object().Destroy();  // a second "Load" never builds a second game
    return;
  }
  if (eventObject) eventObject->DontDestroyOnLoad();
  // Set only past the duplicate check. A second canvas therefore finds another pointer here in its
  // pause, quit and destroy callbacks and leaves the record and the pointer alone.
  s_CommonCanvas = this;
  GetEngine().SetTargetFrameRate(48);
  LOCALIZE_NUMBER = ChooseLanguage(GetEngine());
  Init();
  LoadTables();
  // Needs the loaded tables: with no map rows the last map would be -1 and no stored number would
  // be corrected.
  ClampRecordToTables();

  Resources& res = GetEngine().GetResources();
  auto sprites = [&](std::string_view path, std::vector<Sprite>& out) {
    // A missing sheet leaves its list empty and the start goes on, so code that indexes these
    // lists has to check their size.
    if (!res.HasSprite(path)) {
      Log::Warning("no sprite sheet " + std::string(path));
      return;
    }
    const auto frames = res.LoadSprites(path);
    out.assign(frames.begin(), frames.end());
  };
  sprites("Friend/orvanesd", friendImageList);
  sprites("Soubi", soubiImageList);
  sprites("Hihou", hihouImageList);

  if (characters) {
    // Set before FriendDataInit so that the tables can be reached while the allies are being
    // built.
    characters->tables = this;
    characters->FriendDataInit();
  }
  Ability::SetTotalAbility(*this);
  if (characters) characters->HeroInit();
  if (skillMaster) skillMaster->Init();
  if (footerPanel) footerPanel->Init();
  BuildSoubiRareRankList();
}

void CommonCanvas::OnDestroy() {
  // A duplicate is destroyed while the first canvas lives on, so only the owner clears the
  // pointer.
  if (s_CommonCanvas == this) s_CommonCanvas = nullptr;
}

// Runs its body once for a record: the flag is raised here and stored by the save at the end, so
// later starts return at once.
void CommonCanvas::Init() {
  SaveData& record = SaveData::Instance();
  if (record.firstGameSceneBoolInt != 0) return;
  record.firstGameSceneBoolInt = 1;
  for (auto& e : record.friendDataList) e.emplace();
  for (auto& e : record.skillDataList) e.emplace();
  for (auto& e : record.soubiDataList) e.emplace();
  for (auto& e : record.hihouDataList) e.emplace();
  // One index serves both lists, so areaBossKakeraList must be at least as long as bossKakeraList.
  for (std::size_t i = 0; i < record.bossKakeraList.size(); ++i) {
    record.bossKakeraList[i].emplace();
    record.areaBossKakeraList[i].emplace();
  }
  // The first avatar is owned from the start; the flag and the count are set together so that they
  // agree.
  record.heroAvatarGetBoolIntList[0] = 1;
  record.getAvatarAmount = 1;
  record.firstLoginTime = LocalDateTime::Now();
  SaveData::Save();
}

void CommonCanvas::TenseiDataReset() {
  // The start gold reads bonus total 25 as it stands at the press, before the new run recomputes it.
  tensei_rules::ApplyReset(SaveData::Instance(), Ability::totalAbilityList[25]);
  SaveData::Save();
}

// The record's own ranges are checked as it loads; what depends on the tables is checked here, so
// a stored map or stage past the last one (an older table set, a hand-edited file) opens the last
// one instead of stopping or stalling the game.
void CommonCanvas::ClampRecordToTables() {
  SaveData& record = SaveData::Instance();
  const int maps = static_cast<int>(enemyMasterTable.All().size());
  // Walks back from the last table row to a map whose scene exists. With five rows but scenes only
  // up to Map2, last goes 4, 3, 2. Map 0 is taken without a look, and an empty table gives -1,
  // which the check below leaves out.
  int last = maps - 1;
  while (last > 0 && !GetEngine().Scenes().Has(MapSceneName(last))) --last;
  if (record.nowMapNumber > last && last >= 0) {
    Log::Warning("SaveData: nowMapNumber " + std::to_string(record.nowMapNumber) + " is past the last map, using " +
                 std::to_string(last));
    record.nowMapNumber = last;
  }
  // A map's stages are replayed when it opens: never more than it has.
  const auto rows = enemyMasterTable.All();
  // Stops at the shorter of table and record, since either may have more maps. The stage is a
  // reference, so lowering it changes the record: a stored 120 on a map of 100 stages becomes 100.
  for (std::size_t m = 0; m < rows.size() && m < record.stageNumberList.size(); ++m) {
    int& stage = record.stageNumberList[m];
    if (stage <= rows[m].MaxStage) continue;
    Log::Warning("SaveData: stageNumberList[" + std::to_string(m) + "] " + std::to_string(stage) + " is past the map's " +
                 std::to_string(rows[m].MaxStage) + " stages");
    stage = rows[m].MaxStage;
  }
}

// Takes the table text from a registered TextResources service if there is one, else from the
// resource folders. Each table's rows get their names right after loading, and the check across
// all six tables comes last so that it sees finished rows.
void CommonCanvas::LoadTables() {
  Engine& engine = GetEngine();
  // Declared at function level because text may point into it until the last table is loaded; it
  // stays empty when the service is used.
  std::unique_ptr<FolderTextResources> folder;
  const TextResources* text = engine.Service<TextResources>();
  if (!text) {
    folder = std::make_unique<FolderTextResources>(engine.GetResources().Roots());
    text = folder.get();
  }
  enemyMasterTable.Load(*text);
  for (auto& row : enemyMasterTable.All()) row.SetNames();
  friendMasterTable.Load(*text);
  for (auto& row : friendMasterTable.All()) row.SetNames();
  soubiMasterTable.Load(*text);
  for (auto& row : soubiMasterTable.All()) row.SetNames();
  bossMasterTable.Load(*text);
  for (auto& row : bossMasterTable.All()) {
    row.SetBoss();
    row.SetNames();
  }
  hihouMasterTable.Load(*text);
  for (auto& row : hihouMasterTable.All()) row.SetNames();
  abilityMasterTable.Load(*text);
  for (auto& row : abilityMasterTable.All()) row.SetNames();
  CheckTablesForPlay(enemyMasterTable, friendMasterTable, soubiMasterTable, bossMasterTable, hihouMasterTable,
                     abilityMasterTable);
}

// Groups row indices, not rows, by rarity. Ranks 0, 2, 0 give list 0 the indices 0 and 2, and list
// 2 the index 1. The lists are cleared first so that a second call doesn't double them.
void CommonCanvas::BuildSoubiRareRankList() {
  for (auto& list : soubiRareRankList) list.clear();
  const auto rows = soubiMasterTable.All();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int rank = rows[i].RareRate;
    // The tables hold only ranks 0 to 3 (the content test checks); another could not be grouped.
    if (rank >= 0 && rank < 4) soubiRareRankList[static_cast<std::size_t>(rank)].push_back(static_cast<int>(i));
  }
}

void CommonCanvas::Start() {
  const std::string mapName = MapSceneName(SaveData::Instance().nowMapNumber);
  GetEngine().Scenes().LoadSceneAsync(mapName);
  // Kept in a member because OffLoadCanvas goes on polling it after Start has returned; it must be
  // set before that sequence starts.
  nextMapName_ = mapName;
  StartSequence(OffLoadCanvas());
  if (tranditionPanel) tranditionPanel->ChangeScene(mapName);
  if (BackendMaster::s_BackEndMaster) BackendMaster::s_BackEndMaster->PostMyData();
}

// Checks once a frame, so the cover stays up for as long as the map takes to load.
Sequence CommonCanvas::OffLoadCanvas() {
  while (!GetEngine().Scenes().IsSceneLoaded(nextMapName_)) co_await NextFrame{};
  if (commonLoadCanvas) commonLoadCanvas->Destroy();
}

void CommonCanvas::OnApplicationPause(bool paused) {
  if (s_CommonCanvas != this) return;
  SaveData& record = SaveData::Instance();
  const double now = GetEngine().RealtimeSinceStartup();
  if (paused) {
    // The field has two uses: while paused it holds the moment of pausing, and on resume it
    // becomes the length of the absence.
    SkillMaster::backGroundTime = static_cast<float>(now);
    const std::int64_t login = BackendMaster::s_BackEndMaster ? BackendMaster::s_BackEndMaster->userData.nowtime : 0;
    const double sinceLogin = BackendMaster::SecondsSinceNowtime(GetEngine());
    // The time at login plus the whole seconds since: 1000 and 12.7 give 1012. Without a backend
    // the login part is 0.
    record.oldPlayTime = static_cast<int>(login + static_cast<std::int64_t>(std::trunc(sinceLogin)));
    // Saved now because a mobile system may end a paused app without a quit callback.
    SaveData::Save();
    return;
  }
  // Must come before the calls below, which work from the time away. Paused at 100.0 and resumed
  // at 160.5 leaves 60.5, of which the header gets 60 whole seconds.
  SkillMaster::backGroundTime = static_cast<float>(now) - SkillMaster::backGroundTime;
  if (Header::s_header) Header::s_header->CalcHouchiGold(static_cast<int>(std::trunc(SkillMaster::backGroundTime)));
  if (skillMaster) skillMaster->BackGroundTimeCheck();
  if (BackendMaster::s_BackEndMaster) BackendMaster::s_BackEndMaster->PostMyData();
  RankingPanel::isGotContent = false;
}

void CommonCanvas::OnApplicationQuit() {
  if (s_CommonCanvas != this) return;
  // Adds this run's whole seconds to the stored total, dropping the fraction: 125.9 adds 125.
  SaveData::Instance().totalPlayTime += static_cast<int>(std::trunc(GetEngine().GameTime()));
  SaveData::Save();
}

GameObject* CommonCanvas::AddEffect(std::string_view templateName) {
  return &GetEngine().Instantiate(templateName, &Object());
}

void CommonCanvas::PressTweet() {
  if (SocialCI* social = GetComponent<SocialCI>()) social->_share();
}

// Without a registered settings service the answer is no, so the developer operations stay off by
// default.
bool CommonCanvas::DevOperationsEnabled() const {
  const GameSettings* settings = GetEngine().Service<GameSettings>();
  return settings && settings->dev;
}

void CommonCanvas::SaveReset() {
  if (!DevOperationsEnabled()) return;
  SaveData::Reset();
}

void CommonCanvas::TestAddSoubiButton(int soubiNum) {
  if (!DevOperationsEnabled()) return;
  // Through the header's stock, so its button shows the new piece at once.
  if (Header::s_header && Header::s_header->soubiStok) {
    Header::s_header->soubiStok->GetSoubiStok(soubiNum);
  } else {
    SaveData::Instance().soubiStokList.push_back(soubiNum);
  }
}

void CommonCanvas::TestAddHihouButton(int hihouNum) {
  if (!DevOperationsEnabled()) return;
  auto& entry = SaveData::Instance().hihouDataList.at(static_cast<std::size_t>(hihouNum));
  // An entry may still be absent; it is created first so that the level has something to count
  // from.
  if (!entry) entry.emplace();
  entry->level += 1;
}

void CommonCanvas::TestAddBossKakeraButton(int bossNum) {
  if (!DevOperationsEnabled()) return;
  auto& entry = SaveData::Instance().bossKakeraList.at(static_cast<std::size_t>(bossNum));
  if (!entry) entry.emplace();
  entry->kakera += 1;
}

}  // namespace orv
