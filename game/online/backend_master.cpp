/*
 * Exchanges player records, opponents and rankings with the game server. Public calls start
 * sequences that send a request, wait for it and then store the answer in this object, which stays
 * registered in s_BackEndMaster across scene loads. Results reach the screens in different ways:
 * the start-up record leads to the "Load" scene, opponents set a state number on the confirmation
 * panel, and rankings call the ranking panel directly. Awake must run first, because it sets the
 * addresses and makes sure the player has an id.
 */
#include "game/online/backend_master.h"

#include <algorithm>
#include <chrono>

#include "engine/core/engine.h"
#include "engine/net/http_client.h"
#include "game/core/localization.h"
#include "game/core/log.h"
#include "game/core/save_data.h"
#include "game/online/password_generator.h"
#include "game/online/ranking_panel.h"
#include "game/online/taisen_kakunin_panel.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {

namespace {

// The first record of an answer, when the answer is an array holding one.
std::optional<SeverUserData> FirstRecord(const HttpResponse& response) {
  // The body "null" is an answer without a record, so it is turned away before parsing.
  if (!response.Ok() || response.text == "null") return std::nullopt;
  auto records = ParseSeverUserDataArray(response.text);
  if (!records || records->empty()) return std::nullopt;
  return std::move(records->front());
}

// Applies the same split as the defending boss on the field: 103 reads slot 3 of the area list, 12
// reads slot 12 of the other. A slot out of range or empty gives 0.
int KakeraFor(const SaveData& record, int setBossNumber) {
  const auto count = [](const auto& list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size()) || !list[static_cast<std::size_t>(i)]) return 0;
    return list[static_cast<std::size_t>(i)]->kakera;
  };
  return setBossNumber >= 100 ? count(record.areaBossKakeraList, setBossNumber - 100)
                              : count(record.bossKakeraList, setBossNumber);
}

// Returns null when the canvas, the dialog panel or a panel of the right type is not there. The
// sequences call it after their waits, so they do not hold a panel pointer while a request runs.
RankingPanel* TheRankingPanel() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas || !canvas->dialogPanel) return nullptr;
  return dynamic_cast<RankingPanel*>(canvas->dialogPanel->rankingPanel);
}

}  // namespace

void BackendMaster::Awake() {
  if (s_BackEndMaster && s_BackEndMaster != this) {
    Object().Destroy();
  } else {
    Object().DontDestroyOnLoad();
    s_BackEndMaster = this;
    SaveData& record = SaveData::Instance();
    // The id is made once and saved at once, so that later requests and launches keep naming the
    // same player.
    if (record.userId.empty()) {
      record.userId = PasswordGenerator::GeneratePassword(12);
      SaveData::Save();
    }
  }
  const GameSettings* settings = GetEngine().Service<GameSettings>();
  SetBaseUrl(settings && !settings->serverUrl.empty() ? settings->serverUrl : kDefaultServer);
  CommonCanvas::LOCALIZE_NUMBER = CommonCanvas::ChooseLanguage(GetEngine());
  GetEngine().GetBackend().services().setOrientationLocked(true);
}

void BackendMaster::OnDestroy() {
  // A duplicate that destroyed itself in Awake must not unregister the instance that stays.
  if (s_BackEndMaster == this) s_BackEndMaster = nullptr;
}

// Trailing slashes are removed because each path below begins with one; otherwise a base ending in
// "/" would give "//Orvane".
void BackendMaster::SetBaseUrl(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  getMyData_url = base + "/Orvane/mydata_get.php";
  post_url = base + "/Orvane/userdata_post.php";
  getTaisen_url = base + "/Orvane/taisendata_get.php";
  getRanking_url = base + "/Orvane/rankingdata_get.php";
  myJyuni_url = base + "/Orvane/myRanking_get.php";
  taisenResultPost_url = base + "/Orvane/taisendata_post.php";
  aiteDataGet = base + "/Orvane/mydata_get.php";
}

// Measures from the moment the start-up record was taken, or from engine start when no master
// exists. It uses the engine's running time, so changing the device clock does not affect it.
double BackendMaster::SecondsSinceNowtime(const Engine& engine) {
  const double origin = s_BackEndMaster ? s_BackEndMaster->nowtimeTakenAt : 0;
  return engine.RealtimeSinceStartup() - origin;
}

std::int64_t BackendMaster::DeviceUnixSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void BackendMaster::PressStart() {
  SoundManager::Instance().PlaySE(0);
  GetMyData();
  if (loadCanvas) loadCanvas->SetActive(true);
}

void BackendMaster::GetMyData() { StartSequence(GetMyDataSequence()); }

Sequence BackendMaster::GetMyDataSequence() {
  auto request = HttpGet(GetEngine(), getMyData_url + "?uid=" + UrlEncode(SaveData::Instance().userId));
  co_await request;
  // A second press sends a second request; the first answer starts the game and the rest are moot.
  if (loadRequested_) co_return;
  loadRequested_ = true;
  auto record = FirstRecord(request->response);
  // A record without the server clock would start the game in 1970: no better than no record. The
  // record keeps server seconds in 32-bit fields, so a clock past them is no clock either.
  if (record && record->nowtime > 0 && record->nowtime <= kLatestServerTime) {
    userData = std::move(*record);
    isServerDataGot = true;
  } else {
    // Without a usable record the game starts from an empty one on the device clock, and
    // oldPlayTime is set to the same moment.
    userData = SeverUserData{};
    userData.nowtime = DeviceUnixSeconds();
    SaveData::Instance().oldPlayTime = static_cast<int>(userData.nowtime);
  }
  // Taken together with nowtime and before the scene load, so the seconds counted from here can be
  // added to that clock.
  nowtimeTakenAt = GetEngine().RealtimeSinceStartup();
  GetEngine().Scenes().LoadScene("Load");
}

SeverUserData BackendMaster::MakeSummary(const SaveData& r, int localizeNumber) {
  SeverUserData s;
  s.uid = r.userId;
  s.name = r.heroName;
  s.heroimage = std::to_string(r.heroAvatarNumber);
  s.tenseicount = std::to_string(r.preStageCount);
  // Sends the larger of the two stage values: 40 and 55 give "55".
  s.mugenstage = std::to_string(std::max(r.stageNumberList[14], r.mugenStageMax));
  s.kakin = std::to_string(r.totalKakin);
  s.tap = std::to_string(r.totalTapCount);
  s.boss = std::to_string(r.setBossNumber);
  s.kakera = std::to_string(KakeraFor(r, r.setBossNumber));
  s.crystal = std::to_string(r.crystal);
  s.battle = std::to_string(r.pvpResultList[0]);
  s.win = std::to_string(r.pvpResultList[1]);
  s.lose = std::to_string(r.pvpResultList[2]);
  s.localnum = std::to_string(localizeNumber);
  return s;
}

void BackendMaster::PostMyData() {
  // Fire and forget: the client keeps the request until it completes and nobody reads the answer.
  HttpPostForm(GetEngine(), post_url, MakeSummary(SaveData::Instance(), CommonCanvas::LOCALIZE_NUMBER).SummaryForm());
}

void BackendMaster::GetTaisenData() { StartSequence(GetTaisenDataSequence()); }

Sequence BackendMaster::GetTaisenDataSequence() {
  // The own id lets the server leave the asking player out of the list.
  const SaveData& record = SaveData::Instance();
  auto request = HttpGet(GetEngine(), getTaisen_url + "?are=" + std::to_string(record.preStageCount + 5) +
                                          "&uid=" + UrlEncode(record.userId));
  co_await request;
  std::optional<std::vector<SeverUserData>> list;
  if (request->response.Ok() && request->response.text != "null") list = ParseSeverUserDataArray(request->response.text);
  // No opponent at all is as good as no answer for a battle.
  if (!list || list->empty()) {
    // The panel reads 2 as a failed fetch and 3 as a list that is ready.
    TaisenKakuninPanel::isTaisenDataGetBoolInt = 2;
    co_return;
  }
  taisenDataList = std::move(*list);
  // The number fields are filled from the received record before state 3 is set, so the panel does
  // not see a half-prepared list.
  for (SeverUserData& d : taisenDataList) d.SetIntegerData();
  TaisenKakuninPanel::isTaisenDataGetBoolInt = 3;
}

void BackendMaster::GetMyJyuni() { StartSequence(GetMyJyuniSequence()); }

Sequence BackendMaster::GetMyJyuniSequence() {
  auto request = HttpGet(GetEngine(), myJyuni_url + "?are=" + std::to_string(SaveData::Instance().preStageCount));
  co_await request;
  const auto rank = request->response.Ok() ? ParseInt32(request->response.text) : std::nullopt;
  // A body that is not a number and a negative rank both count as a failed fetch.
  if (!rank || *rank < 0) {
    if (RankingPanel* panel = TheRankingPanel()) panel->FetchFailed();
    co_return;
  }
  myJyuni = *rank;
  // Waits for the list within the same sequence, so the rank is already stored when ChildInit
  // runs.
  co_await GetRankingDataSequence();
}

void BackendMaster::GetRankingData() { StartSequence(GetRankingDataSequence()); }

Sequence BackendMaster::GetRankingDataSequence() {
  auto request = HttpGet(GetEngine(), getRanking_url);
  co_await request;
  if (!request->response.Ok()) {
    Log::Error(request->response.error);
    if (RankingPanel* panel = TheRankingPanel()) panel->FetchFailed();
    co_return;
  }
  // Only an unreadable answer fails here; an empty ranking is accepted, unlike an empty list of
  // opponents.
  auto list = ParseSeverUserDataArray(request->response.text);
  if (!list) {
    Log::Error("ranking: unreadable answer");
    if (RankingPanel* panel = TheRankingPanel()) panel->FetchFailed();
    co_return;
  }
  rankingList = std::move(*list);
  if (RankingPanel* panel = TheRankingPanel()) panel->ChildInit();
}

void BackendMaster::PostTaisenAiteResult(const std::string& uid, int result) {
  StartSequence(PostTaisenAiteResultSequence(uid, result));
}

// The server receives totals, not increments, so the opponent's record is read first, adjusted and
// posted back. The id is held by value because it is needed again after the first wait.
Sequence BackendMaster::PostTaisenAiteResultSequence(std::string uid, int result) {
  auto read = HttpGet(GetEngine(), aiteDataGet + "?uid=" + UrlEncode(uid));
  co_await read;
  const auto opponent = FirstRecord(read->response);
  if (!opponent) co_return;
  auto battle = ParseInt32(opponent->battle);
  auto win = ParseInt32(opponent->win);
  auto lose = ParseInt32(opponent->lose);
  // One unreadable count ends the update, since posting a guessed total would overwrite the stored
  // one.
  if (!battle || !win || !lose) co_return;
  // A nonzero result is a loss for the opponent and zero is a win. With 10 battles, 6 wins and 4
  // losses, a result of 1 posts 11, 6 and 5.
  if (result != 0) {
    ++*lose;
  } else {
    ++*win;
  }
  ++*battle;
  auto post = HttpPostForm(GetEngine(), taisenResultPost_url,
                           {{"uid", uid},
                            {"battle", std::to_string(*battle)},
                            {"win", std::to_string(*win)},
                            {"lose", std::to_string(*lose)}});
  co_await post;
  if (!post->response.Ok()) Log::Error(post->response.error);
}

}  // namespace orv
