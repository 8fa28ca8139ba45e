#pragma once
// The game-server client, created in the title scene and kept for the whole run. Every request
// runs as its own sequence and resumes when the answer arrives; an answer the game cannot read is
// treated like no answer at all.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/online/sever_user_data.h"

namespace orv {

class SaveData;

class BackendMaster : public Component {
 public:
  static inline BackendMaster* s_BackEndMaster = nullptr;
  static inline bool isServerDataGot = false;
  static constexpr const char* kDefaultServer = "http://127.0.0.1:8080";
  // The latest server clock the game can keep (its record holds server seconds as 32-bit ints).
  static constexpr std::int64_t kLatestServerTime = 2147483647;

  Ref<GameObject> loadCanvas;  // the title's loading cover

  std::string getMyData_url;
  std::string post_url;
  std::string getTaisen_url;
  std::string getRanking_url;
  std::string myJyuni_url;
  std::string taisenResultPost_url;
  std::string aiteDataGet;

  SeverUserData userData;
  // Real time since start-up when `userData.nowtime` was taken. The game clock is nowtime plus the
  // seconds since then, so time spent on the title before the fetch is not counted twice.
  double nowtimeTakenAt = 0;
  // Seconds of the game clock past nowtime; the real time since start-up without a server client.
  static double SecondsSinceNowtime(const Engine& engine);
  std::vector<SeverUserData> taisenDataList;
  std::vector<SeverUserData> rankingList;
  int myJyuni = 0;

  void Awake() override;
  void OnDestroy() override;

  // The title's start button: sound 0, the loading cover, then the own-record fetch.
  void PressStart();
  void StartGame() { PressStart(); }
  // Fetches the player's record and the server clock, then loads "Load".
  void GetMyData();
  void PostMyData();
  void GetTaisenData();
  void GetMyJyuni();
  void GetRankingData();
  // result 0: the opponent's boss held (a win for them); otherwise a loss for them.
  void PostTaisenAiteResult(const std::string& uid, int result);

  // Points every address at `baseUrl` (scheme, host and port; a trailing "/" is dropped).
  void SetBaseUrl(std::string baseUrl);

  // The player's summary as posted.
  static SeverUserData MakeSummary(const SaveData& record, int localizeNumber);

  // The device clock in whole Unix seconds.
  static std::int64_t DeviceUnixSeconds();

 private:
  Sequence GetMyDataSequence();
  Sequence GetTaisenDataSequence();
  Sequence GetMyJyuniSequence();
  Sequence GetRankingDataSequence();
  Sequence PostTaisenAiteResultSequence(std::string uid, int result);
  bool loadRequested_ = false;
};

}  // namespace orv
