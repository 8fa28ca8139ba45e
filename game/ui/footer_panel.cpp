/*
 * Runs the footer: switches menus when a tab is pressed, slides the menu area open and shut, and
 * builds all of it from the layout. The static nowOpenMenuNumber ties the parts together: the
 * panel sets it, and the base menu Init compares its own number with it to decide whether to show
 * itself. A tab press hides the menus, moves that number, runs the chosen menu's Init and then
 * copies its two summary strings into the header. Koushin repeats the Init calls for all menus
 * without changing which one is open.
 */
#include "game/ui/footer_panel.h"

#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_menu2.h"
#include "game/ui/footer_menu3.h"
#include "game/ui/footer_menu4.h"
#include "game/ui/footer_menus.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tutorial_panel.h"

namespace orv {

// Compares rather than assigns, so a refresh of a closed menu updates its contents and leaves it
// hidden.
void FooterMenuParent::Init(int menuNum) {
  if (menuNum == FooterPanel::nowOpenMenuNumber) Object().SetActive(true);
}

// The number is static and outlives the panel, so a panel created later would otherwise start with
// the previous one's open menu.
void FooterPanel::Awake() { nowOpenMenuNumber = -1; }

// Hides the menu area before the first refresh. Tutorial 6 is the footer's own; 0 to 5 belong to
// the tabs and are checked in PressMenuButton.
void FooterPanel::Init() {
  if (menuParent) menuParent->SetActive(false);
  Koushin();
  if (SaveData::Instance().tutorialBoolIntList[6] == 0) ShowTutorial(6);
}

void FooterPanel::Koushin() {
  for (int i = 0; i < kMenuCount; ++i)
    if (menuList[static_cast<std::size_t>(i)]) menuList[static_cast<std::size_t>(i)]->Init(i);
  // With no menu open, the number is -1 and must not be used as an index. The strings are read
  // after the loop so that changes made by Init reach the header.
  if (nowOpenMenuNumber != -1) {
    const FooterMenuParent* open = menuList[static_cast<std::size_t>(nowOpenMenuNumber)];
    if (open && leftText) leftText->SetText(open->leftString);
    if (open && rightText) rightText->SetText(open->rightString);
  }
  SetCrystalText();
}

void FooterPanel::SetCrystalText() {
  const SaveData& record = SaveData::Instance();
  // Integer text into a stack buffer: this runs on every tap that finds crystals.
  char buf[16];
  // The longest int, -2147483648, takes 11 characters and a terminator, so 16 bytes are enough.
  // snprintf returns the length without the terminator, which is the length the view needs.
  if (stoneText) stoneText->SetText(std::string_view(buf, static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%d", record.stone))));
  if (crystalText) crystalText->SetText(std::string_view(buf, static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%d", record.crystal))));
}

// Numbers outside 0 to 5 and tabs without a badge are ignored.
void FooterPanel::ShowNewImage(int menuNum, bool b) {
  if (menuNum < 0 || menuNum >= kMenuCount) return;
  if (GameObject* badge = newImageList[static_cast<std::size_t>(menuNum)]) badge->SetActive(b);
}

// buttonNum serves as tab, menu and tutorial number at once, so it must be 0 to 5. The old tab has
// to be restored while nowOpenMenuNumber still holds its number.
void FooterPanel::PressMenuButton(int buttonNum) {
  SoundManager::Instance().PlaySE(0);
  if (SaveData::Instance().tutorialBoolIntList.at(static_cast<std::size_t>(buttonNum)) == 0) ShowTutorial(buttonNum);
  SetCrystalText();
  // Closed, or still sliding shut (no menu open): slide open again. The new tween replaces the
  // closing one, whose completion would otherwise hide the menu just opened.
  if (menuParent && (!menuParent->ActiveSelf() || nowOpenMenuNumber < 0)) {
    // Activated before the tween starts, since closing leaves the area inactive.
    menuParent->SetActive(true);
    ScaleTo(*menuParent, {1, 1}, openTime, {}, Axes::Y);
  }
  // Init can show a menu but not hide one, so all are hidden here before the chosen one is shown.
  for (FooterMenuParent* menu : menuList)
    if (menu) menu->Object().SetActive(false);
  if (nowOpenMenuNumber >= 0) {
    UiButton* old = footerButtonList[static_cast<std::size_t>(nowOpenMenuNumber)];
    old->SetPressable(true);
    old->Object().Parent()->transform.size = tabSize;
  }
  // Must be set before Init below, which shows the menu only if its number matches.
  nowOpenMenuNumber = buttonNum;
  UiButton* tab = footerButtonList[static_cast<std::size_t>(buttonNum)];
  // The open tab can't be pressed again until another tab or the close button frees it.
  tab->SetPressable(false);
  FooterMenuParent* menu = menuList[static_cast<std::size_t>(buttonNum)];
  menu->Init(buttonNum);
  tab->Object().Parent()->transform.size = openTabSize;
  if (leftText) leftText->SetText(menu->leftString);
  if (rightText) rightText->SetText(menu->rightString);
}

// The number becomes -1 at once, not when the slide ends. A tab pressed during the slide therefore
// sees no open menu and starts the opening tween again. The menu itself stays active inside the
// shrinking area.
void FooterPanel::PressParentCloseButton() {
  SoundManager::Instance().PlaySE(1);
  if (nowOpenMenuNumber >= 0) {
    UiButton* tab = footerButtonList[static_cast<std::size_t>(nowOpenMenuNumber)];
    tab->SetPressable(true);
    tab->Object().Parent()->transform.size = tabSize;
  }
  nowOpenMenuNumber = -1;
  if (menuParent) ScaleTo(*menuParent, {1, 0}, closeTime, {.onComplete = [this] { OnCompleteCallback(); }}, Axes::Y);
}

void FooterPanel::CheckAreaBossBattle(bool b) {
  if (areaBossTextBG) areaBossTextBG->SetActive(b);
}

// Runs when the closing slide ends, so the area stays visible while it shrinks.
void FooterPanel::OnCompleteCallback() {
  if (menuParent) menuParent->SetActive(false);
}

void FooterPanel::ShowTutorial(int num) { TutorialPanel::ShowOnce(num); }

namespace {

// Reads a two-number layout entry as x, then y.
Vec2 ReadVec(const LayoutRefs& refs, const char* key) {
  const auto& v = refs.Data().at(key);
  return {v.at(0).get<float>(), v.at(1).get<float>()};
}

}  // namespace

void BuildFooterMenu0(Engine& engine, FooterMenu0& menu);
void BuildFooterMenu1(Engine& engine, FooterMenu1& menu);
void BuildFooterMenu5(Engine& engine, FooterMenu5& menu);

FooterPanel& BuildFooterPanel(Engine& engine, GameObject& parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Footer/Footer", &parent);
  FooterPanel& footer = parent.AddComponent<FooterPanel>();
  footer.menuParent = &ui.Object("MenuParent");
  // Matches the state the closing tween ends in, so the first press grows the area from 0 to 1.
  footer.menuParent->transform.scale.y = 0;  // opens upward from the bar
  footer.leftText = &ui.Get<UiText>("MenuParent/Head/LeftText");
  footer.rightText = &ui.Get<UiText>("MenuParent/Head/RightText");
  footer.stoneText = &ui.Get<UiText>("Balance/StoneText");
  footer.crystalText = &ui.Get<UiText>("Balance/CrystalText");
  footer.areaBossTextBG = &ui.Object("Balance/AreaBossTextBG");
  footer.tabSize = ReadVec(ui, "tabSize");
  footer.openTabSize = ReadVec(ui, "openTabSize");
  footer.openTime = ui.Number("openTime");
  footer.closeTime = ui.Number("closeTime");
  ui.Button("MenuParent/CloseButton", [&footer] { footer.PressParentCloseButton(); });
  for (int i = 0; i < FooterPanel::kMenuCount; ++i) {
    const std::string tab = "Tab" + std::to_string(i);
    // i is captured by value, so each button keeps its own tab number after the loop.
    footer.footerButtonList[static_cast<std::size_t>(i)] =
        &ui.Button(tab + "/Button", [&footer, i] { footer.PressMenuButton(i); });
    footer.newImageList[static_cast<std::size_t>(i)] = &ui.Object(tab + "/New");
  }

  const auto menu = [&ui](int i) -> GameObject& { return ui.Object("MenuParent/Menus/Menu" + std::to_string(i)); };
  auto& m0 = menu(0).AddComponent<FooterMenu0>();
  BuildFooterMenu0(engine, m0);
  auto& m1 = menu(1).AddComponent<FooterMenu1>();
  BuildFooterMenu1(engine, m1);
  auto& m5 = menu(5).AddComponent<FooterMenu5>();
  BuildFooterMenu5(engine, m5);
  // The order must follow the menu numbers: Koushin passes each index to Init, which compares it
  // with the open menu.
  footer.menuList = {&m0, &m1, &BuildFooterMenu2(engine, menu(2)), &BuildFooterMenu3(engine, menu(3), footer),
                     &BuildFooterMenu4(engine, menu(4), footer), &m5};
  AddLocalizeTexts(ui);
  return footer;
}

}  // namespace orv
