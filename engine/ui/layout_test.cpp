// The sample screen every real screen follows: a layout file builds the widgets, the screen's
// builder function adds the behaviour component and hands it its references, the component holds
// behaviour only.
#include "engine/ui/layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_test_util.h"

namespace orv {
namespace {

// Behaviour: counts presses of its button and lists every count in its scroll list.
class CounterPanel : public Component {
 public:
  // Handed over by the builder.
  UiText* countText = nullptr;
  UiScrollView* list = nullptr;
  float rowHeight = 0;

  int count = 0;

  void PressPlusButton() {
    ++count;
    countText->SetText(std::to_string(count));
    LayoutRefs row = LoadLayoutRefs(GetEngine(), "Layout/Sample/CounterRow", list->content.get());
    row.Root().transform.position.y = rowHeight * static_cast<float>(count - 1);
    row.Get<UiText>("Text").SetText("Row " + std::to_string(count));
    list->SetContentHeight(rowHeight * static_cast<float>(count));
  }
};

// The screen's builder: the layout's numbers stay in the layout's data.
CounterPanel& BuildCounterPanel(Engine& engine, GameObject* parent) {
  LayoutRefs refs = LoadLayoutRefs(engine, "Layout/Sample/CounterPanel", parent);
  auto& panel = refs.Root().AddComponent<CounterPanel>();
  panel.countText = &refs.Get<UiText>("Card/Count");
  panel.list = &refs.Get<UiScrollView>("Card/List");
  panel.rowHeight = refs.Number("rowHeight");
  refs.Button("Card/Plus", [&panel] { panel.PressPlusButton(); });
  return panel;
}

TEST(Layout, SampleScreenBuildsWiresAndScrolls) {
  testing::UiFixture f;
  CounterPanel& panel = BuildCounterPanel(f.engine, &f.canvas);
  EXPECT_EQ(panel.Object().GetComponent<UiRect>()->sizeOffset, (Vec2{6, 6}));

  // The card (360 x 520) is centred: top at 140; the button's top sits 80 below it.
  f.h.RunFrames(1);
  const RectF plus = f.engine.Find("Canvas0/CounterPanel/Card/Plus")->GetComponent<UiImage>()->CanvasRect();
  EXPECT_EQ(plus, (RectF{165, 220, 120, 42}));
  for (int i = 0; i < 9; ++i) f.h.Tap(plus.x + 60, plus.y + 21);
  EXPECT_EQ(panel.count, 9);
  EXPECT_EQ(panel.countText->Text(), "9");
  EXPECT_FLOAT_EQ(panel.list->ContentHeight(), 450);

  // Scroll to the end: the last row's bottom meets the viewport's bottom (list top 280, 360 high).
  panel.list->SetScrollOffset(1000);
  f.h.RunFrames(1);
  EXPECT_FLOAT_EQ(panel.list->ScrollOffset(), 90);
  const RectF last = panel.list->content->Child(8)->GetComponent<UiImage>()->CanvasRect();
  EXPECT_FLOAT_EQ(last.y + last.h, 280 + 360);

  // The dim background blocks the canvas beneath the panel.
  int under = 0;
  GameObject& other = f.MakeCanvas(-1);
  f.Button("Under", other, {0, 0, 450, 800}, under);
  f.h.Tap(10, 10);
  EXPECT_EQ(under, 0);
}

TEST(Layout, ErrorsNameTheLayoutAndTheNode) {
  testing::UiFixture f;
  struct Case {
    const char* json;
    const char* mentions;
  };
  const Case cases[] = {
      {R"({"name":"A","children":[{"name":"B","sise":[1,2]}]})", "A/B: unknown key \"sise\""},
      {R"({"name":"A","children":[{"size":[1,2]}]})", "needs a \"name\""},
      {R"({"name":"A","pos":[1]})", "pos must be [x, y]"},
      {R"({"name":"A","image":{"color":"red"}})", "bad colour"},
      {R"({"name":"A","image":{"sprite":"No/Such"}})", "A: "},
      {R"({"name":"A","scroll":{}})", "scroll content \"Content\" is not a child"},
      {R"({"name":"A","text":{"align":"middle"}})", "align is left/center/right"},
  };
  for (const auto& c : cases) {
    try {
      BuildLayout(f.engine, nlohmann::json::parse(c.json), &f.canvas, "Layout/Test");
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const LayoutError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Layout/Test"), std::string::npos) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
    }
  }

  GameObject& built = BuildLayout(f.engine, nlohmann::json::parse(R"({"name":"A"})"), &f.canvas, "Layout/Test");
  LayoutRefs refs(built, "Layout/Test");
  try {
    refs.Get<UiButton>("Missing");
    ADD_FAILURE();
  } catch (const LayoutError& e) {
    EXPECT_NE(std::string(e.what()).find("Layout/Test, Missing: no such object"), std::string::npos) << e.what();
  }
  EXPECT_THROW(refs.Get<UiButton>(""), LayoutError);
}

// Layout files are parsed once per engine; a file that fails to parse is not kept, and refs over
// the kept document stay usable after being copied away from the call that made them.
TEST(Layout, FilesAreParsedOnceAndFailuresAreNotKept) {
  const auto dir = std::filesystem::temp_directory_path() / ("orvane_layout_cache_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Layout");
  const auto write = [&](const char* text) { std::ofstream(dir / "Layout" / "Card.json") << text; };
  testing::UiFixture f;
  f.engine.GetResources().AddRoot(dir);

  write(R"({"name":"Card",)");
  EXPECT_THROW(LoadLayoutRefs(f.engine, "Layout/Card", &f.canvas), LayoutError);
  write(R"({"name":"Card","data":{"gap":7}})");
  std::optional<LayoutRefs> kept;
  kept.emplace(LoadLayoutRefs(f.engine, "Layout/Card", &f.canvas));
  write(R"({"name":"Changed","data":{"gap":1}})");  // the parsed document is what builds
  const LayoutRefs second = LoadLayoutRefs(f.engine, "Layout/Card", &f.canvas);
  const LayoutRefs copy = *kept;
  kept.reset();
  EXPECT_EQ(second.Root().Name(), "Card");
  EXPECT_NE(&second.Root(), &copy.Root());
  EXPECT_EQ(copy.Number("gap"), 7);
  try {
    copy.Number("missing");
    ADD_FAILURE();
  } catch (const LayoutError& e) {
    EXPECT_NE(std::string(e.what()).find("layout Layout/Card, data"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

TEST(Layout, ParseColor) {
  EXPECT_EQ(ParseColor("#1c1226"), (Color{0x1c, 0x12, 0x26, 255}));
  EXPECT_EQ(ParseColor("#FFffFF80"), (Color{255, 255, 255, 128}));
  EXPECT_THROW(ParseColor("#12345"), std::invalid_argument);
  EXPECT_THROW(ParseColor("#12345g"), std::invalid_argument);
}

}  // namespace
}  // namespace orv
