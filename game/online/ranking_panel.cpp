/*
 * Shows the player's own rank and a fixed set of list rows filled from the server's records.
 * BuildRankingPanel makes the rows once. RankingPanel::Init gathers and hides them on its first
 * run and asks BackendMaster for data as long as no ranking has arrived. ChildInit then copies the
 * client's stored rank and list into the rows, while FetchFailed handles the other outcome. The
 * static isGotContent is what stops further fetches.
 */
#include "game/online/ranking_panel.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/scenes/screen_text.h"
#include "game/ui/fit_text.h"

namespace orv {

void RankingContent::Init(int num, const SeverUserData& s) {
  // Ranks are shown with a full stop, so 3 reads "3.". The size below is read on the first fill
  // only, so a row refilled after a long name starts again from the full size.
  rankText->SetText(std::to_string(num) + ".");
  // Other players' names run up to the server's cap: shrunk, then cut, so the numbers stay clear.
  if (nameFontSize <= 0) nameFontSize = nameText->FontSize();
  SetFittedText(*nameText, s.name, nameFontSize, nameFontSize * 0.7f);
  tenseiText->SetText(s.tenseicount);
  tapText->SetText(s.tap);
  mugenText->SetText(s.mugenstage);
  // Only a plain avatar number names a sprite: the text comes from other players.
  Resources& res = GetEngine().GetResources();
  // The path is rebuilt from the parsed number, so " 07 " gives "Hero/7", while "-1" or "../x"
  // gives no path and the image is hidden.
  const auto avatar = ParseInt32(s.heroimage);
  const std::string path = avatar && *avatar >= 0 ? "Hero/" + std::to_string(*avatar) : std::string();
  if (heroImage) {
    heroImage->sprite = !path.empty() && res.HasSprite(path) ? res.LoadSprite(path) : Sprite{};
    heroImage->Object().SetActive(static_cast<bool>(heroImage->sprite));
  }
  Object().SetActive(true);
}

void RankingPanel::Init() {
  if (!isGotContent) {
    // Rows filled in an earlier fetch stay up while the next one runs, and if it fails.
    if (rankList.empty() && contentParent) {
      // The order of the children becomes the order of rankList, which ChildInit fills from the
      // first record down. The rows start hidden and RankingContent::Init shows each one as it is
      // filled.
      for (GameObject* child : contentParent->Children()) {
        if (auto* row = child->GetComponent<RankingContent>()) {
          rankList.push_back(row);
          child->SetActive(false);
        }
      }
    }
    if (BackendMaster::s_BackEndMaster) BackendMaster::s_BackEndMaster->GetMyJyuni();
  }
  DialogParent::Init();
}

// Neighbours are compared as text, so equal counts must stand next to each other in `list` to
// share a rank. Counts 50, 42, 42, 30 give 1, 2, 2, 4: a tie copies the rank before it, and any
// other record takes its position plus one.
std::vector<int> RankingPanel::Ranks(const std::vector<SeverUserData>& list, std::size_t rows) {
  const std::size_t n = std::min(list.size(), rows);
  std::vector<int> ranks(n);
  for (std::size_t k = 0; k < n; ++k)
    ranks[k] = k > 0 && list[k].tenseicount == list[k - 1].tenseicount ? ranks[k - 1] : static_cast<int>(k) + 1;
  return ranks;
}

void RankingPanel::FetchFailed() {
  const bool rowsShown = std::any_of(rankList.begin(), rankList.end(), [](RankingContent* row) { return row->Object().ActiveSelf(); });
  if (failedText) failedText->SetActive(!rowsShown);
}

// Reads myJyuni and rankingList straight from the client, so both must be stored before this is
// called.
void RankingPanel::ChildInit() {
  isGotContent = true;
  if (failedText) failedText->SetActive(false);
  BackendMaster* backend = BackendMaster::s_BackEndMaster;
  const SaveData& r = SaveData::Instance();
  SeverUserData me;
  me.tap = std::to_string(r.totalTapCount);
  me.name = r.heroName;
  me.mugenstage = std::to_string(std::max(r.stageNumberList[14], r.mugenStageMax));
  me.tenseicount = std::to_string(r.preStageCount);
  me.heroimage = std::to_string(r.heroAvatarNumber);
  // myJyuni counts from zero: 0 is shown as "1.".
  if (myRankingContent) myRankingContent->Init((backend ? backend->myJyuni : 0) + 1, me);

  static const std::vector<SeverUserData> kNone;
  const std::vector<SeverUserData>& records = backend ? backend->rankingList : kNone;
  const std::vector<int> ranks = Ranks(records, rankList.size());
  // Ranks is no longer than either the records or the rows, so both indexes stay in range.
  for (std::size_t k = 0; k < ranks.size(); ++k) rankList[k]->Init(ranks[k], records[k]);
  // A shorter list than last time leaves no stale rows below it.
  for (std::size_t k = ranks.size(); k < rankList.size(); ++k) rankList[k]->Object().SetActive(false);
  SetParentHeight(static_cast<int>(ranks.size()));
}

void RankingPanel::SetParentHeight(int c) {
  // Ten rows need 10 * 43 + 6 = 436; an empty list keeps just the padding of 6.
  const float h = static_cast<float>(c) * kRowPitch + kListPadding;
  if (list) {
    list->SetContentHeight(h);
  } else if (contentParent) {
    contentParent->transform.size.y = h;
  }
}

namespace {

// The component goes on the row's root object because RankingPanel::Init looks for it on the
// direct children of the content.
RankingContent& BindRow(LayoutRefs& row) {
  RankingContent& c = row.Root().AddComponent<RankingContent>();
  c.rankText = &row.Get<UiText>("RankText");
  c.nameText = &row.Get<UiText>("NameText");
  c.tenseiText = &row.Get<UiText>("TenseiText");
  c.tapText = &row.Get<UiText>("TapText");
  c.mugenText = &row.Get<UiText>("MugenText");
  c.heroImage = &row.Get<UiImage>("HeroImage");
  return c;
}

}  // namespace

RankingPanel& BuildRankingPanel(Engine& engine, GameObject& host, DialogPanel& dialogs) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Online/RankingPanel", &host);
  AddLocalizeTexts(ui);
  RankingPanel& panel = ui.Root().AddComponent<RankingPanel>();
  panel.list = &ui.Get<UiScrollView>("List");
  panel.contentParent = &ui.Object("List/Content");
  panel.failedText = &ui.Object("FailedText");
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });

  LayoutRefs mine = LoadLayoutRefs(engine, "Layout/Online/RankingRow", &ui.Object("MyRow"));
  panel.myRankingContent = &BindRow(mine);

  const int rows = static_cast<int>(ui.Number("rowCount"));
  for (int k = 0; k < rows; ++k) {
    LayoutRefs row = LoadLayoutRefs(engine, "Layout/Online/RankingRow", panel.contentParent);
    // Half the padding goes above the first row: row 0 sits at 3, row 1 at 46, row 2 at 89.
    row.Root().transform.position.y = RankingPanel::kListPadding / 2 + RankingPanel::kRowPitch * static_cast<float>(k);
    BindRow(row);
  }
  panel.SetParentHeight(0);
  return panel;
}

}  // namespace orv
