#pragma once
// The ranking dialog: the player's own rank and the server's list, in the server's order, with
// equal reincarnation counts sharing a rank (1, 2, 2, 4).
#include <string>
#include <vector>

#include "game/online/sever_user_data.h"
#include "game/ui/dialog_panel.h"

namespace orv {

class Engine;
class UiImage;
class UiScrollView;
class UiText;

// One row of the list.
class RankingContent : public Component {
 public:
  UiText* rankText = nullptr;
  UiText* nameText = nullptr;
  float nameFontSize = 0;  // the label's full size, read on the first fill
  UiText* tenseiText = nullptr;
  UiText* tapText = nullptr;
  UiText* mugenText = nullptr;
  UiImage* heroImage = nullptr;

  void Init(int num, const SeverUserData& s);
};

class RankingPanel : public DialogParent {
 public:
  static constexpr float kRowPitch = 43;
  static constexpr float kListPadding = 6;
  static inline bool isGotContent = false;

  GameObject* contentParent = nullptr;  // the list's content; its children are the rows
  UiScrollView* list = nullptr;
  RankingContent* myRankingContent = nullptr;
  std::vector<RankingContent*> rankList;
  GameObject* failedText = nullptr;  // shown when a fetch failed and no rows are up

  void Init() override;
  // The ranking has arrived (BackendMaster).
  void ChildInit();
  // The rank or the ranking could not be fetched (no answer, a timeout, an unreadable answer).
  void FetchFailed();
  void SetParentHeight(int c);

  // The competition rank of each of the first `rows` records: a record with the same reincarnation
  // text as the one before shares its rank.
  static std::vector<int> Ranks(const std::vector<SeverUserData>& list, std::size_t rows);
};

// Builds "Layout/Online/RankingPanel" with its rows ("Layout/Online/RankingRow") into the dialog
// host; the caller puts it in `DialogPanel::rankingPanel`.
RankingPanel& BuildRankingPanel(Engine& engine, GameObject& host, DialogPanel& dialogs);

}  // namespace orv
