/*
 * Shows the countdown of a limited shop offer and closes the offer for good when its time is up.
 * Update measures the time since the first login on each call, and the flag it saves at the end
 * stops all later work.
 */
#include "game/ui/limit_kakin_content.h"

#include <charconv>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/scenes/screen_text.h"
#include "game/ui/footer_menus.h"

namespace orv {
namespace {

// 24 characters hold any 64-bit value, at most 19 digits and a sign. No terminator is written, so
// the end comes from r.ptr.
void Append(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

// Parts are not padded and whole days are dropped: 3725 gives "1:2:5".
void FormatLimitTime(long long seconds, std::string& out) {
  out.clear();
  Append(out, seconds / 3600 % 24);
  out += ':';
  Append(out, seconds % 3600 / 60);
  out += ':';
  Append(out, seconds % 60);
}

void LimitKakinContent::Update() {
  SaveData& record = SaveData::Instance();
  if (record.isLimitedKakinBoolInt != 0) return;
  t = (now().ToLocalSeconds() - record.firstLoginTime.ToLocalSeconds()).count();
  lim = limitT - t;
  FormatLimitTime(lim, text_);
  if (limitTimeText) limitTimeText->SetText(text_);
  if (t > kLimitSeconds) {
    record.isLimitedKakinBoolInt = 1;
    SaveData::Save();
    Object().SetActive(false);
    if (shopMenu) shopMenu->SetParentHeight();
  }
}

LimitKakinContent& BuildLimitKakinContent(Engine& engine, FooterMenu5& menu) {
  GameObject* parent = menu.contentParent ? menu.contentParent : &menu.Object();
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Shop/LimitKakinContent", parent);
  // Below the part of the list that stays once the offer is over.
  ui.Root().transform.position.y = menu.closedOfferHeight + ui.Number("gapBelowClosedHeight");
  auto& box = ui.Root().AddComponent<LimitKakinContent>();
  box.limitTimeText = &ui.Get<UiText>("LimitTimeText");
  box.shopMenu = &menu;
  AddLocalizeTexts(ui);
  return box;
}

}  // namespace orv
