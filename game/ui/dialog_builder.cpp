// Builds the dialog host's contents from "Layout/Dialog/*" and registers the tutorial popup.
#include <nlohmann/json.hpp>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dev_tools.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/friend_status_panel.h"
#include "game/ui/localize_text_box.h"
#include "game/ui/notice.h"
#include "game/ui/option_panel.h"
#include "game/ui/tutorial_panel.h"

namespace orv {
namespace {

// Loads a layout and attaches the localized texts in one step, for layouts whose fixed labels
// follow the language.
LayoutRefs LoadLocalized(Engine& engine, std::string_view path, GameObject* parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, path, parent);
  AddLocalizeTexts(ui);
  return ui;
}

// The component sits on the layout's root and keeps plain pointers to widgets below it, so the two
// belong to one object tree. The paths must match the layout's object names; renaming an object
// there means changing it here.
FriendStatusPanel& BuildFriendStatusPanel(Engine& engine, GameObject& host, DialogPanel& dialogs) {
  LayoutRefs ui = LoadLocalized(engine, "Layout/Dialog/FriendStatusPanel", &host);
  auto& panel = ui.Root().AddComponent<FriendStatusPanel>();
  panel.haveStoneText = &ui.Get<UiText>("Have/HaveStoneText");
  panel.friendNameText = &ui.Get<UiText>("TitleBar/FriendNameText");
  panel.statusText = &ui.Get<UiText>("StatusText");
  panel.kyokaAmountText = &ui.Get<UiText>("KyokaBox/KyokaAmountText");
  panel.friendRateText = &ui.Get<UiText>("KyokaBox/FriendRateText");
  panel.needAmountText = &ui.Get<UiText>("KyokaButton/NeedAmountText");
  panel.friendImage = &ui.Get<UiImage>("Frame/FriendImage");
  panel.rareFrame = &ui.Get<UiImage>("Frame");
  panel.zokuseiImage1 = &ui.Get<UiImage>("Frame/Zokusei1");
  panel.zokuseiImage2 = &ui.Get<UiImage>("TitleBar/Zokusei2");
  panel.kyokaButton = &ui.Button("KyokaButton", [&panel] { panel.PressKyokaButton(); });
  ui.Button("Frame/FriendImage", [&panel] { panel.PressChara(); });
  // Closing goes through the dialog host and not the panel, because the dim background and the
  // host have to go off as well.
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });
  return panel;
}

// Wires the option dialog in two groups: sound, ally pictures and help pages first, then notation,
// calm mode and the moving of save data. The handlers hold references to the panel and the host,
// which must outlive the buttons.
OptionPanel& BuildOptionPanel(Engine& engine, GameObject& host, DialogPanel& dialogs) {
  LayoutRefs ui = LoadLocalized(engine, "Layout/Dialog/OptionPanel", &host);
  auto& panel = ui.Root().AddComponent<OptionPanel>();
  panel.howToButton = &ui.Object("HowToButton");
  panel.creditPanel = &ui.Object("CreditPanel");
  panel.praporiPanel = &ui.Object("PraporiPanel");
  panel.howToPanel = &ui.Object("HowToPanel");
  panel.friendImageButtonText = &ui.Get<UiText>("FriendRow/FriendImageButton/Label");
  panel.bgmText = &ui.Get<UiText>("BgmRow/BgmText");
  panel.seText = &ui.Get<UiText>("SeRow/SeText");
  ui.Button("BgmRow/Plus", [&panel] { panel.PressBGMPlus(); });
  ui.Button("BgmRow/Minus", [&panel] { panel.PressBGMMainasu(); });
  ui.Button("SeRow/Plus", [&panel] { panel.PressSEPlus(); });
  ui.Button("SeRow/Minus", [&panel] { panel.PressSEMainasu(); });
  ui.Button("FriendRow/FriendImageButton", [&panel] { panel.ChangeFriendImage(); });
  // Opening and closing the credits call the same method, as do the two PraporiPanel buttons, so
  // each of these methods has to handle both directions.
  ui.Button("CreditButton", [&panel] { panel.ChangeCreditPanel(); });
  ui.Button("CreditPanel/Close", [&panel] { panel.ChangeCreditPanel(); });
  ui.Button("PraporiButton", [&panel] { panel.PressPurapori(); });
  ui.Button("PraporiPanel/Close", [&panel] { panel.PressPurapori(); });
  ui.Button("HowToButton", [&panel] { panel.PressHowToButton(); });
  ui.Button("HowToPanel/Close", [&panel] { panel.CloseHowToPanel(); });
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });

  panel.notationButtonText = &ui.Get<UiText>("NotationRow/NotationButton/Label");
  panel.calmButtonText = &ui.Get<UiText>("CalmRow/CalmButton/Label");
  panel.savePanel = &ui.Object("SavePanel");
  panel.saveBodyText = &ui.Get<UiText>("SavePanel/Body");
  panel.replaceButton = &ui.Object("SavePanel/ReplaceButton");
  ui.Button("NotationRow/NotationButton", [&panel] { panel.PressNotation(); });
  ui.Button("CalmRow/CalmButton", [&panel] { panel.PressCalmMode(); });
  ui.Button("ExportButton", [&panel] { panel.PressExport(); });
  ui.Button("ImportButton", [&panel] { panel.PressImport(); });
  ui.Button("SavePanel/ReplaceButton", [&panel] { panel.PressReplace(); });
  ui.Button("SavePanel/Close", [&panel] { panel.CloseSavePanel(); });
  ui.Button("KeysButton", [&panel] { panel.PressKeysButton(); });
  // The texts and preview lengths come from the data file. All four are read with at(), which
  // throws on a missing key, so a change to that file must keep them.
  ReadDataJson(engine.GetResources(), "Data/comfort", [&panel](const nlohmann::json& comfort) {
    panel.exportedText = ReadLocalizedText(comfort.at("texts").at("exported"));
    panel.importAskText = ReadLocalizedText(comfort.at("texts").at("importAsk"));
    panel.exportPreviewHead = comfort.at("exportPreviewHead").get<int>();
    panel.exportPreviewTail = comfort.at("exportPreviewTail").get<int>();
  });
  return panel;
}

// One popup per showing: every page is built, Init picks the one to show.
GameObject& BuildTutorialPrefab(Engine& engine, GameObject* parent) {
  LayoutRefs ui = LoadLocalized(engine, "Layout/Dialog/TutorialPrefab", parent);
  auto& panel = ui.Root().AddComponent<TutorialPanel>();
  panel.childPanel = &ui.Object("ChildPanel");
  panel.panelBgButton = &ui.Button("", [&panel] { panel.SelfDestroy(); });

  // Read each time a popup is built, so a popup shows the language in force at that moment.
  const int language = CommonCanvas::LOCALIZE_NUMBER;
  // The order must match LOCALIZE_NUMBER: 0 is Japanese, 1 English, 2 Chinese and 3 Korean. A
  // number outside 0 to 3 picks entry 1.
  static constexpr const char* kLanguageKeys[] = {"ja", "en", "zh", "ko"};
  const char* key = kLanguageKeys[language >= 0 && language < 4 ? language : 1];
  struct Page {
    std::string title, body, icon;
  };
  // Copies the strings into pages of its own, so nothing refers to the parsed JSON once the
  // callback is done.
  const std::vector<Page> pageList = ReadDataJson(engine.GetResources(), "Data/tutorial", [key](const nlohmann::json& data) {
    std::vector<Page> out;
    for (const nlohmann::json& page : data.at("pages")) {
      auto text = [&](const char* field) {
        const nlohmann::json& t = page.at(field);
        // A page not translated into the current language falls back to English, so "en" is
        // required for each title and body, while the icon may be left out.
        return t.contains(key) ? t.at(key).get<std::string>() : t.at("en").get<std::string>();
      };
      out.push_back({text("title"), text("body"), page.value("icon", std::string())});
    }
    return out;
  });
  GameObject& pages = ui.Object("ChildPanel/Pages");
  for (const Page& page : pageList) {
    LayoutRefs p = LoadLayoutRefs(engine, "Layout/Dialog/TutorialPage", &pages);
    p.Get<UiText>("Title").SetText(page.title);
    p.Get<UiText>("Body").SetText(page.body);
    UiImage& icon = p.Get<UiImage>("Icon");
    const std::string& sprite = page.icon;
    const auto hash = sprite.find('#');
    // An icon is written as a path with an optional frame after a hash: "Sheet#2" gives path
    // "Sheet" and frame 2. Without a hash, find returns npos, substr keeps the whole text and
    // frame 0 is used.
    const std::string path = sprite.substr(0, hash);
    if (!path.empty() && engine.GetResources().HasSprite(path)) {
      const auto frames = engine.GetResources().LoadSprites(path);
      // The text after the hash must begin with a number, because std::stoul throws on anything
      // else.
      const std::size_t frame = hash == std::string::npos ? 0 : std::stoul(sprite.substr(hash + 1));
      // A frame past the end of the sheet shows the first one: frame 9 of a sheet of 4 becomes 0.
      icon.sprite = frames[frame < frames.size() ? frame : 0];
    } else {
      // No path or no such sheet: the page keeps its text and only the icon is hidden.
      icon.Object().SetActive(false);
    }
    // Added in the order of the data file, so a page's index here is its position there.
    panel.tutorialList.push_back(&p.Root());
  }
  return ui.Root();
}

}  // namespace

// Fills the host with the background and two dialogs, places the option button among the canvas's
// children, registers the tutorial popup and leaves the host switched off.
DialogPanel& BuildDialogPanel(Engine& engine, GameObject& host) {
  // A DialogPanel already on the host is filled in instead of adding a second one, so pointers to
  // it that others hold stay good.
  DialogPanel* existing = host.GetComponent<DialogPanel>();
  DialogPanel& dialogs = existing ? *existing : host.AddComponent<DialogPanel>();

  // Loaded before the dialogs so that it comes earlier among the host's children and lies beneath
  // them.
  LayoutRefs bg = LoadLayoutRefs(engine, "Layout/Dialog/PanelBG", &host);
  dialogs.panelBG = &bg.Root();
  dialogs.panelBgButton = &bg.Button("", [&dialogs] { dialogs.CloseDialogPanel(); });
  dialogs.friendPanel = &BuildFriendStatusPanel(engine, host, dialogs);
  dialogs.optionPanel = &BuildOptionPanel(engine, host, dialogs);

  // The option button sits just below the footer (whose open menu lies over the field view) and
  // so below the dialogs too: an open menu or a dialog's dim covers it.
  if (GameObject* canvas = host.Parent()) {
    LayoutRefs button = LoadLocalized(engine, "Layout/Dialog/OptionButton", canvas);
    button.Button("", [&dialogs] { dialogs.OpenOptionPanel(); });
    const auto& siblings = canvas->Children();
    // Stops at the footer or the host, whichever comes first. The host is itself a child of this
    // canvas, so a place is found even without a footer.
    for (std::size_t i = 0; i < siblings.size(); ++i)
      if (siblings[i]->Name() == "Footer" || siblings[i] == &host) {
        // With children Field, Footer, Host and the new button last, i is 1 and the button moves
        // in between Field and Footer.
        button.Root().SetSiblingIndex(i);
        // Takes the same index, so the developer tools land just beneath the option button. Both
        // moves change the list being walked, which is why the loop ends right after.
        if (DevTools* dev = BuildDevTools(engine, *canvas)) dev->Object().SetSiblingIndex(i);
        break;
      }
  }

  if (!engine.HasTemplate(TutorialPanel::kTemplate))
    engine.RegisterTemplate(std::string(TutorialPanel::kTemplate), BuildTutorialPrefab);
  // Nothing is open at start.
  host.SetActive(false);
  return dialogs;
}

}  // namespace orv
