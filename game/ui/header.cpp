/*
 * Connects the top bar's widgets to the save record, the header rules and the battle panel.
 * BuildHeader loads the layout, fills the widget pointers and wires the buttons. Idle gold runs
 * from CalcHouchiGold to a visible button, and from PressHouchiGoldButton into the record. Update
 * counts down to a video offer, and the direct route from its button ends in HandleShowResult,
 * which pays and gives back taps and music. The live header is reached through s_header.
 */
#include "game/ui/header.h"

#include <array>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/douga_panel.h"
#include "game/battle/characters.h"
#include "game/battle/main_panel.h"
#include "game/collections/soubi_stok.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/online/taisen_master.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_panel.h"
#include "game/ui/notice.h"
#include "game/ui/header_video.h"
#include "game/ui/notice.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

void Show(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

// A bar never draws mirrored: an overshoot below zero shows as empty.
void SetBarScale(GameObject* bar, float f) {
  // NaN also fails the comparison and draws an empty bar. Values above 1 are passed on unclipped.
  if (bar) bar->transform.scale = {f > 0 ? f : 0.0f, 1};
}

void PlayLongSE(int n) {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlayLongSE(n);
}

}  // namespace

void Header::Awake() {
  // A second header destroys its own object and returns before it touches s_header, so the first
  // one stays registered.
  if (s_header && s_header != this) {
    Object().Destroy();
    return;
  }
  Show(dougaButton, false);
  s_header = this;
  SetGold();
  Show(timeBG, false);
  Show(goldGetButton, false);
  houchiGoldSet = DamageSet(0, 0);
  Show(bossLoseButton, false);
  Show(bossBattleButton, false);
}

void Header::Start() {
  if (soubiStok) soubiStok->Init();
  SetTaisenEnabled(SaveData::Instance().isTaisenEnableBoolInt != 0);
  // Time away is counted only from the server's clock. Without server data no idle gold is offered
  // at start-up.
  if (BackendMaster::isServerDataGot && BackendMaster::s_BackEndMaster) {
    // The difference may be negative if oldPlayTime lies ahead of nowtime; the 100-second minimum
    // in CalcHouchiGold then drops it.
    if (const auto away = header_rules::StartUpHouchiTime(true, BackendMaster::s_BackEndMaster->userData.nowtime,
                                                          SaveData::Instance().oldPlayTime))
      CalcHouchiGold(*away);
  }
}

void Header::Update() {
  // A missing button counts as not shown, so the clock keeps running.
  const bool shown = dougaButton && dougaButton->ActiveSelf();
  // The next pick is drawn only on expiry, so the generator advances once per offer.
  const auto tick = header_rules::DougaTimerStep(dougaTimer, static_cast<float>(GetEngine().DeltaTime()), shown, 0.0f);
  dougaTimer = tick.dougaTimer;
  if (!tick.offerDue) return;
  // The clock restarts before readiness is checked. If no video is ready at expiry, this offer is
  // skipped and a full new wait begins.
  dougaTimer = NextDougaTimer();
  if (DougaKakunin()) {
    PlayLongSE(6);
    Show(dougaButton, true);
  }
}

void Header::OnDestroy() {
  // Only the registered header clears the pointer. A duplicate destroyed in Awake must not
  // unregister the live one.
  if (s_header == this) s_header = nullptr;
}

float Header::NextDougaTimer() {
  // Uniform in [400, 1000], both ends included.
  const double u = static_cast<double>(GetEngine().NextRandom()) / 4294967295.0;
  // The draw is scaled onto the 600-second span: u = 0.5 gives 400 + 300 = 700 seconds.
  return header_rules::kDougaOfferMin +
         static_cast<float>(u * static_cast<double>(header_rules::kDougaOfferMax - header_rules::kDougaOfferMin));
}

void Header::SetGold() {
  if (!goldText) return;
  std::array<char, DamageCalcMaster::kTaniMaxLength> buffer;
  // The returned length bounds the view, so the unused rest of the stack buffer is never read as
  // text.
  goldText->SetText(std::string_view(buffer.data(), DamageCalcMaster::CalcTaniTo(SaveData::Instance().goldSet, buffer.data())));
}

void Header::SetEnemyHpBar(float f, std::string_view t) {
  SetBarScale(enemyHpBar, f);
  if (!enemyHpText) return;
  // Value texts come from CalcTani and stay short; anything longer is shown without the suffix
  // rather than cut mid-character.
  std::array<char, 96> buffer;
  // With the three-character suffix, value texts of up to 93 characters fit. The test must come
  // before EnemyHpTextTo, which copies without checking the buffer's size.
  if (t.size() + header_rules::kHpSuffix.size() > buffer.size()) {
    enemyHpText->SetText(t);
    return;
  }
  enemyHpText->SetText(std::string_view(buffer.data(), header_rules::EnemyHpTextTo(t, buffer.data())));
}

void Header::SetStage(std::string_view s, std::string_view enemyName) {
  if (enemyNameText) enemyNameText->SetText(enemyName);
  if (stageText) stageText->SetText(s);
}

void Header::SetMapNameText(const std::string& s) {
  // Language numbers 2 and 3 switch to the default font; other languages leave mapNameFont as it
  // is.
  if (header_rules::MapNameUsesDefaultFont(CommonCanvas::LOCALIZE_NUMBER)) mapNameFont = defaultFont;
  if (mapNameText) mapNameText->SetText(s);
}

void Header::SetTimeBar(float f, float t) {
  SetBarScale(timeBar, f);
  if (!timeText) return;
  std::array<char, header_rules::kTimeTextMaxLength> buffer;
  timeText->SetText(std::string_view(buffer.data(), header_rules::TimeTextTo(t, buffer.data())));
}

void Header::CalcHouchiGold(std::int64_t houchiTime) {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  // The offer is a multiple of the hero's gold step, so without the characters there is nothing to
  // compute it from.
  if (!canvas || !canvas->characters) return;
  const auto offer = header_rules::CalcHouchiGold(houchiTime, canvas->characters->heroGoldSet);
  if (!offer) return;  // an earlier unclaimed offer stays
  houchiGoldSet = *offer;
  Show(goldGetButton, true);
}

void Header::PressHouchiGoldButton() {
  PlayLongSE(0);
  Show(goldGetButton, false);
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && canvas->mainPanel && goldGetButton) {
    // The battle's floating texts are placed from the panel's centre.
    const RectF r = ComputeUiFrame(*goldGetButton).Rect();
    const RectF p = ComputeUiFrame(canvas->mainPanel->Object()).Rect();
    // Centre minus centre, per axis: a button centred at x = 650 over a panel centred at x = 540
    // gives an offset of 110.
    const Vec2 at{r.x + r.w / 2 - (p.x + p.w / 2), r.y + r.h / 2 - (p.y + p.h / 2)};
    canvas->mainPanel->ShowGoldText(at, "+" + DamageCalcMaster::CalcTani(houchiGoldSet));
  }
  // The floating text and this notice read houchiGoldSet, so both must come before the payout
  // below resets it to zero.
  Notice::Show(GetEngine(), "idleGold", DamageCalcMaster::CalcTani(houchiGoldSet));
  SaveData& record = SaveData::Instance();
  // Returns the new total and clears the offer through the reference, so the same gold is not
  // added twice.
  record.goldSet = header_rules::PressHouchiGoldButton(record.goldSet, houchiGoldSet);
  SaveData::Save();
  // Redraws the label from the record, which by now holds the new total.
  SetGold();
}

// Without an installed video service the answer is false, the same as for a video that is not
// loaded.
bool Header::DougaKakunin() const {
  RewardedVideoAds* ads = GetEngine().Service<RewardedVideoAds>();
  return ads && ads->IsReady(header_rules::kRewardedVideoPlacement);
}

void Header::PressDougaButton() {
  Engine& engine = GetEngine();
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && engine.HasTemplate("Effect/DougaPanelPrefab")) {
    // The panel hides the button and offers the video.
    if (GameObject* made = canvas->AddEffect(DougaPanel::kTemplate))
      if (auto* panel = made->GetComponent<DougaPanel>()) panel->Init();
    return;
  }
  // No video panel in this build: take the offer straight away.
  Show(dougaButton, false);
  // Taps and music go off before the video starts. HandleShowResult turns them back on, so each
  // way out of this branch has to lead there.
  MainPanel::isTapEnable = false;
  if (SoundManager::HasInstance()) SoundManager::Instance().StopBGM();
  // With no video ready, a Failed result is delivered by hand: it pays nothing but still restores
  // taps and music.
  if (DougaKakunin())
    ShowRewardedAd();
  else
    HandleShowResult(header_rules::ShowResult::Failed);
}

void Header::ShowRewardedAd() {
  RewardedVideoAds* ads = GetEngine().Service<RewardedVideoAds>();
  // Returning here delivers no result. A caller that has already switched taps off must check
  // readiness first, as PressDougaButton does.
  if (!ads || !ads->IsReady(header_rules::kRewardedVideoPlacement)) return;
  // The video can close after this header is gone. The callback compares the captured pointer with
  // s_header before using it, and OnDestroy has cleared s_header by then.
  ads->Show(header_rules::kRewardedVideoPlacement, [this](header_rules::ShowResult r) {
    if (s_header == this) HandleShowResult(r);
  });
}

void Header::HandleShowResult(header_rules::ShowResult result) {
  // Only Finished yields a positive amount, so other results skip both the save and the footer
  // refresh.
  if (const int crystals = header_rules::DougaRewardCrystal(result); crystals > 0) {
    SaveData::Instance().crystal += crystals;
    SaveData::Save();
    if (CommonCanvas::s_CommonCanvas && CommonCanvas::s_CommonCanvas->footerPanel)
      CommonCanvas::s_CommonCanvas->footerPanel->Koushin();
  }
  // Other leaves orientation, taps and music as they are.
  if (!header_rules::DougaRestores(result)) return;
  GetEngine().GetBackend().services().setOrientationLocked(true);
  MainPanel::isTapEnable = true;
  if (SoundManager::HasInstance()) {
    // PlayBGM never restarts the current tune, so a stopped one is cleared first.
    SoundManager& sound = SoundManager::Instance();
    // Read before StopBGM, so the tune to resume is known whatever that call resets.
    const int tune = sound.nowBGMNumber;
    if (sound.BGMsource && !sound.BGMsource->isPlaying()) sound.StopBGM();
    sound.PlayBGM(tune);
  }
}

void Header::PressTaisenButton() {
  if (CommonCanvas::s_CommonCanvas && CommonCanvas::s_CommonCanvas->dialogPanel)
    CommonCanvas::s_CommonCanvas->dialogPanel->OpenTaisenKakuninPanel();
}

// Changes the ranking button as well as versus. SetTaisenScene and SetNormalScene touch only the
// versus button.
void Header::SetTaisenEnabled(bool enabled) {
  Show(rankingButton, enabled);
  if (taisenButton) taisenButton->SetPressable(enabled);
}

void Header::PressTaisenLock() {
  SoundManager::Instance().PlaySE(2);
  std::string_view name;  // the map whose arrival unlocks versus
  if (const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas) {
    const auto maps = canvas->enemyMasterTable.All();
    const int open = TaisenOpenMap(GetEngine());
    // An index outside the map table leaves the name empty, and the notice is shown all the same.
    if (open >= 0 && static_cast<std::size_t>(open) < maps.size())
      name = maps[static_cast<std::size_t>(open)].NameList_Map[CommonCanvas::Language()];
  }
  Notice::Show(GetEngine(), "taisenLocked", name);
}

void Header::PressRankingButton() {
  if (CommonCanvas::s_CommonCanvas && CommonCanvas::s_CommonCanvas->dialogPanel)
    CommonCanvas::s_CommonCanvas->dialogPanel->OpenRankingPanel();
}

void Header::SetTaisenScene() {
  if (taisenButton) taisenButton->SetPressable(false);
}

void Header::SetNormalScene() {
  if (taisenButton) taisenButton->SetPressable(true);
}

void Header::PressBossLoseButton() {
  if (CommonCanvas::s_CommonCanvas && CommonCanvas::s_CommonCanvas->mainPanel)
    CommonCanvas::s_CommonCanvas->mainPanel->BossLose();
}

void Header::PressBossBattleButton() {
  if (CommonCanvas::s_CommonCanvas && CommonCanvas::s_CommonCanvas->mainPanel)
    CommonCanvas::s_CommonCanvas->mainPanel->PressBossBattleButton();
}

Header& BuildHeader(Engine& engine, GameObject& parent) {
  // The layout is loaded under the same parent that receives the Header component. Widgets are
  // looked up by their path in it, so renaming a layout node means changing the string here too.
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Shell/Header", &parent);
  Header& header = parent.AddComponent<Header>();
  header.goldText = &ui.Get<UiText>("GoldText");
  header.mapNameText = &ui.Get<UiText>("MapNameText");
  header.stageText = &ui.Get<UiText>("StageText");
  header.enemyNameText = &ui.Get<UiText>("EnemyNameText");
  header.enemyHpText = &ui.Get<UiText>("HpFrame/EnemyHpText");
  header.timeText = &ui.Get<UiText>("TimeBG/TimeText");
  header.enemyHpBar = &ui.Object("HpFrame/EnemyHpBar");
  header.timeBar = &ui.Object("TimeBG/TimeBar");
  header.timeBG = &ui.Object("TimeBG");
  header.goldGetButton = &ui.Object("GoldGetButton");
  header.dougaButton = &ui.Object("DougaButton");
  header.rankingButton = &ui.Object("RankingButton");
  header.bossLoseButton = &ui.Object("BossLoseButton");
  header.bossBattleButton = &ui.Object("BossBattleButton");
  header.taisenButton = &ui.Button("TaisenButton", [&header] { header.PressTaisenButton(); });
  // The versus button has a second handler for blocked clicks, which leads to the notice naming
  // the map that unlocks it.
  header.taisenButton->onBlockedClick = [&header] { header.PressTaisenLock(); };
  // These buttons are fetched twice: above as objects to show and hide, here to attach the press
  // handler.
  ui.Button("RankingButton", [&header] { header.PressRankingButton(); });
  ui.Button("GoldGetButton", [&header] { header.PressHouchiGoldButton(); });
  ui.Button("DougaButton", [&header] { header.PressDougaButton(); });
  ui.Button("BossLoseButton", [&header] { header.PressBossLoseButton(); });
  ui.Button("BossBattleButton", [&header] { header.PressBossBattleButton(); });

  SoubiStok& stok = ui.Object("SoubiStok").AddComponent<SoubiStok>();
  stok.stokAmountText = &ui.Get<UiText>("SoubiStok/StokAmountText");
  stok.button = &ui.Button("SoubiStok", [&stok] { stok.PressGetButton(); });
  // Set here so that Header::Start can call Init on the stock, whose text and button are already
  // filled in.
  header.soubiStok = &stok;

  AddLocalizeTexts(ui);
  return header;
}

}  // namespace orv
