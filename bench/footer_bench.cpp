// The footer's refresh (Koushin) with 40 allies hired: every menu rebuilt, the ally list summing
// forty damage-per-second values and pricing forty offers. It runs after every purchase, so it has
// to stay well inside one frame (target: under 0.5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "game/battle/characters.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/core/text_resources.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"
#include "game/ui/tradition_panel.h"

namespace {

using namespace orv;

constexpr int kAllies = 40;

// The shipped tables, with the ally table stretched to kAllies rows by repeating its rows.
class FortyAllies : public TextResources {
 public:
  // The base resources are read through folder_, so paths other than the ally table come back
  // exactly as the folder holds them.
  explicit FortyAllies(std::vector<std::filesystem::path> roots) : folder_(std::move(roots)) {}
  std::optional<std::string> LoadText(std::string_view path) const override {
    if (path != "Table/tap - friend_table") return folder_.LoadText(path);
    // Rebuilds the ally table in three steps: keep the header, collect the rows without their
    // leading number, then write kAllies rows numbered afresh from 0.
    std::istringstream in(*folder_.LoadText(path));
    std::string header, line;
    std::getline(in, header);
    std::vector<std::string> rows;
    // Blank lines, including a lone carriage return, are dropped so they don't become allies. The
    // cut starts at the first comma and keeps it, so "3,abc" is stored as ",abc", ready for a new
    // number in front.
    while (std::getline(in, line))
      if (!line.empty() && line != "\r") rows.push_back(line.substr(line.find(',')));
    std::string out = header + "\n";
    // The index wraps over the collected rows while the number keeps counting. With ten rows, i =
    // 23 takes rows[3] and writes it as row 23, so row numbers stay unique although the contents
    // repeat.
    for (int i = 0; i < kAllies; ++i) out += std::to_string(i) + rows[static_cast<std::size_t>(i) % rows.size()] + "\n";
    return out;
  }

 private:
  FolderTextResources folder_;
};

void BM_KoushinFortyAlliesHired(benchmark::State& state) {
  MemoryPreferenceStore store;
  SaveData::SetStore(&store);
  SaveData::Instance().tutorialBoolIntList.fill(1);
  GameSettings settings;
  // Declared before the game because the engine is handed a bare pointer to it, so it has to
  // outlive the game.
  std::unique_ptr<FortyAllies> tables;
  HarnessOptions options;
  options.install = [&](Engine& e) {
    InstallGame(e, settings);
    // The tables can only be built inside this hook, since the folder roots come from the engine.
    tables = std::make_unique<FortyAllies>(e.GetResources().Roots());
    e.SetService<TextResources>(tables.get());
  };
  auto game = std::make_unique<GameHarness>(std::move(options));
  game->Boot(kTitleScene);
  game->RunFrames(1);
  const RectF start = ComputeUiFrame(game->Get("TitleCanvas/StartButton")).Rect();
  game->Tap(start.x + start.w / 2, start.y + start.h / 2);
  // The tap only starts the change of scene. The canvas pointer is dereferenced below, so frames
  // run until it is set.
  game->RunUntil([] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2);
  game->RunSeconds(1);

  CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
  Characters& characters = *canvas.characters;
  SaveData& record = SaveData::Instance();
  record.goldSet = DamageSet(30, 500);
  record.levelUpTani = 51;  // fifty levels each
  const int rows = static_cast<int>(canvas.friendMasterTable.All().size());
  for (int i = 0; i < rows; ++i) {
    characters.CheckFriendLevelUp(i);
    characters.FriendLevelUp(i);
  }
  // The step goes back to 1 before timing, so the refresh doesn't run under the setting used to
  // raise the levels.
  record.levelUpTani = 1;
  FooterPanel& footer = *canvas.footerPanel;
  footer.PressMenuButton(1);
  game->RunSeconds(0.3);

  // Only the refresh is timed; booting, hiring and opening the menu are done by now.
  for (auto _ : state) footer.Koushin();
  int hired = 0;
  // An empty slot or a level of 0 doesn't count as hired. Reported beside the row count, this
  // shows whether the hiring above really took place.
  for (const auto& f : record.friendDataList) hired += f && f->friendLevel > 0 ? 1 : 0;
  state.counters["allies"] = rows;
  state.counters["hired"] = hired;

  // The game goes first, while its store is still set. The store is a local of this function, so
  // SaveData must let go of it before the return.
  game.reset();
  SaveData::SetStore(nullptr);
}
BENCHMARK(BM_KoushinFortyAlliesHired)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
