/*
 * Turns the catalogue into a list of independent jobs, each of which draws or synthesises a
 * resource and passes it to one shared writer. A pool of threads, with the caller among them,
 * works through the list. The writer counts files and, if contact pages are wanted, keeps copies
 * of the pictures. Those pages are laid out only after all threads have been joined, since they
 * read the collected pictures without a lock.
 */
#include "tools/assetgen/generator.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tools/assetgen/art.h"
#include "tools/assetgen/audio.h"
#include "tools/assetgen/font.h"

namespace orv::assetgen {

namespace {

// order is the sort key within a page; jobs finish in no fixed order, so it is what keeps the
// pages the same from run to run.
struct ContactEntry {
  int order;
  std::string label;
  Image image;
};

// Shared by all workers. The mutex guards only pages_, and the counter is atomic; files are
// written outside the lock, so each job needs a path of its own. The options are held by reference
// and must outlive the writer.
class Writer {
 public:
  explicit Writer(const Options& o) : o_(o) {}

  // A sheet with frames becomes a PNG and a JSON and counts as two files; one without frames is a
  // PNG alone.
  void Sheet_(int page, int order, const std::string& path, const Sheet& s) {
    WritePng(o_.outDir + "/" + path + ".png", s.image);
    if (!s.frames.empty()) WriteText(o_.outDir + "/" + path + ".json", SheetJson(s));
    files_ += s.frames.empty() ? 1 : 2;
    // Without contact pages no image is copied or kept in memory.
    if (o_.contactDir.empty()) return;
    std::lock_guard<std::mutex> lock(m_);
    pages_[page].push_back({order, path, s.image});
  }
  void Picture(int page, int order, const std::string& path, Image img) {
    Sheet s;
    s.image = std::move(img);
    Sheet_(page, order, path, s);
  }
  void Sound(const std::string& path, const std::vector<int16_t>& pcm) {
    WriteFile(o_.outDir + "/" + path + ".wav", EncodeWav(pcm));
    ++files_;
  }
  int files() const { return files_; }
  // Hands out the map without locking, so call it only once the workers have finished.
  std::map<int, std::vector<ContactEntry>>& pages() { return pages_; }

 private:
  const Options& o_;
  std::mutex m_;
  std::atomic<int> files_{0};
  std::map<int, std::vector<ContactEntry>> pages_;
};

// The values index kPageTitles and number the page files, so the titles must keep the same order.
enum Page { kCharacters, kMonsters, kBosses, kWorld, kItems, kInterface, kPageCount };
const char* kPageTitles[] = {"CHARACTERS: HERO/ NPC/", "MONSTERS: ENEMY/", "BOSSES: BOSS/ AREABOSS/",
                             "WORLD: MAP/ TILE/", "ITEMS: FRIEND SOUBI HIHOU", "INTERFACE: UI/ EFFECT/"};

// Takes the entries by value because it sorts them. Placed keeps pointers into that vector, so it
// must not grow or be reordered after the sort.
Image ContactPage(const std::string& title, std::vector<ContactEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.order < b.order; });
  constexpr int kWidth = 1500, kPad = 12, kLabel = 16;
  // Lay out rows first to know the height.
  struct Placed { int x, y; const ContactEntry* e; Image thumb; };
  std::vector<Placed> placed;
  int x = kPad, y = 40, rowH = 0;
  for (auto& e : entries) {
    // Anything wider than the 1476 usable pixels is halved.
    Image t = e.image.w > kWidth - 2 * kPad ? e.image.Shrunk(2) : e.image;
    // A label can be wider than its picture, so the wider of the two sets the step to the next
    // entry.
    const int w = std::max(t.w, TextWidth(e.label, 2));
    // Starts a new row once the entry would pass x = 1488, moving down by the tallest item of the
    // row just finished.
    if (x + w > kWidth - kPad) x = kPad, y += rowH + kPad, rowH = 0;
    placed.push_back({x, y, &e, std::move(t)});
    x += w + kPad;
    rowH = std::max(rowH, placed.back().thumb.h + kLabel);
  }
  Image page(kWidth, y + rowH + kPad, Hex(0x3a3450));
  DrawText(page, kPad, 12, title, Hex(0xfff4d0), 4);
  for (auto& p : placed) {
    // The checkerboard of 8-pixel squares makes transparent areas visible.
    for (int j = 0; j < p.thumb.h; ++j)
      for (int i = 0; i < p.thumb.w; ++i)
        page.Set(p.x + i, p.y + j, ((i / 8 + j / 8) % 2) ? Hex(0x9aa0b8) : Hex(0xaab0c6));
    page.Blit(p.thumb, p.x, p.y);
    DrawText(page, p.x, p.y + p.thumb.h + 3, p.e->label, Hex(0xffffff), 2);
  }
  return page;
}

}  // namespace

// Jobs run later than the loops that create them, so they capture loop values by copy. The writer
// and the catalogue are captured by reference, which holds because the threads are joined before
// this returns.
int Generate(const Options& o) {
  const Catalogue cat = LoadCatalogue(o.sourceAssets);
  Writer w(o);
  std::vector<std::function<void()>> jobs;
  auto add = [&](std::function<void()> f) { jobs.push_back(std::move(f)); };

  for (int n = 0; n < kHeroCount; ++n) add([&w, n] { w.Sheet_(kCharacters, n, "Hero/" + std::to_string(n), HeroSheet(n)); });
  for (int n = 0; n < kNpcCount; ++n) add([&w, n] { w.Sheet_(kCharacters, 100 + n, "NPC/" + std::to_string(n), NpcSheet(n)); });
  add([&w] { w.Sheet_(kCharacters, 200, "NPC/shop", ShopkeeperSheet()); });

  for (size_t m = 0; m < cat.maps.size(); ++m) {
    const int mi = int(m);
    const Theme th = cat.maps[m].theme;
    add([&w, mi, th] { w.Sheet_(kMonsters, mi, "Enemy/" + std::to_string(mi), EnemySheet(mi, th)); });
    add([&w, mi, th, boss = cat.maps[m].bossName] {
      w.Picture(kBosses, mi, "Boss/" + std::to_string(mi), BossImage(mi, th, boss));
    });
  }
  // Boss pictures also named by the maps' AreaNumber, and backgrounds by MapImageNumber.
  std::map<int, Theme> extraBoss, backgrounds;
  // Numbers below the map count already have a boss picture from the loop above, so with 10 maps
  // only 10 and up are added. emplace keeps the first theme when several maps share a number.
  for (size_t m = 0; m < cat.maps.size(); ++m) {
    if (cat.maps[m].areaNumber >= int(cat.maps.size())) extraBoss.emplace(cat.maps[m].areaNumber, cat.maps[m].theme);
    backgrounds.emplace(cat.maps[m].mapImageNumber, cat.maps[m].theme);
  }
  for (auto [n, th] : extraBoss)
    add([&w, n = n, th = th] { w.Picture(kBosses, n, "Boss/" + std::to_string(n), BossImage(n, th)); });
  for (auto [n, th] : backgrounds)
    add([&w, n = n, th = th] { w.Picture(kWorld, n, "Map/" + std::to_string(n), MapBackground(n, th)); });
  for (int k = 0; k < 3; ++k)
    add([&w, k] { w.Picture(kMonsters, 900 + k, "Enemy/" + std::to_string(kRareEnemyFirst + k), RareEnemyImage(k)); });
  std::map<int, std::pair<int, std::string>> areaBosses;  // by BossNumber: element, English name
  // Names may run out before the numbers do, and the rest get an empty name; elements must be at
  // least as many as the numbers. A repeated number keeps its first entry.
  for (size_t i = 0; i < cat.areaBossNumbers.size(); ++i)
    areaBosses.emplace(cat.areaBossNumbers[i],
                       std::pair{cat.areaBossElements[i], i < cat.areaBossNames.size() ? cat.areaBossNames[i] : ""});
  for (const auto& [n, look] : areaBosses)
    add([&w, n = n, e = look.first, name = look.second] {
      w.Picture(kBosses, 1000 + n, "AreaBoss/" + std::to_string(n), AreaBossImage(n, e, name));
    });
  for (int t = 0; t < kThemeCount; ++t)
    add([&w, t] { w.Sheet_(kWorld, 1000 + t, std::string("Tile/") + ThemeName(Theme(t)), TileSheet(Theme(t))); });

  add([&w, &cat] { w.Sheet_(kItems, 0, "Friend/orvanesd", FriendSheet(cat.allyElements)); });
  add([&w, &cat] { w.Sheet_(kItems, 1, "Soubi", SoubiSheet(cat.soubiRarity, cat.soubiNames)); });
  add([&w, &cat] { w.Sheet_(kItems, 2, "Hihou", HihouSheet(cat.treasureCount, cat.treasureNames)); });
  add([&w] { w.Sheet_(kInterface, 0, "UI/Zokusei", ElementIcons()); });
  add([&w] { w.Picture(kInterface, 60, "UI/ShopSkillReset", ShopIcon(0)); });
  add([&w] { w.Picture(kInterface, 61, "UI/ShopDraw", ShopIcon(1)); });
  add([&w] { w.Sheet_(kInterface, 1, "UI/RareFrame", RareFrames()); });
  // The whole skin is one job because the sheets come from a single call; they take orders from 10
  // upwards, and the effects from 100.
  add([&w] {
    int i = 10;
    for (auto& [path, sheet] : InterfaceSkin()) w.Sheet_(kInterface, i++, path, sheet);
  });
  add([&w] {
    int i = 100;
    for (auto& [path, sheet] : Effects()) w.Sheet_(kInterface, i++, path, sheet);
  });

  for (int size : kIconSizes) {
    add([&w, size] { w.Picture(kInterface, 300 + size, "Icon/" + std::to_string(size), AppIcon(size)); });
  }

  for (int n = 0; n <= 12; ++n) add([&w, n] { w.Sound("Sound/SE/" + std::to_string(n), SoundEffect(n)); });
  for (int n = 0; n <= 6; ++n) add([&w, n] { w.Sound("Sound/LongSE/" + std::to_string(n), LongSoundEffect(n)); });
  add([&w] { w.Sound("Sound/OtherSE/0", AllyHitSound()); });
  for (int n = 0; n <= 19; ++n) add([&w, n] { w.Sound("Sound/BGM/" + std::to_string(n), Music(n)); });

  // Music is the slow part and was added last: hand jobs out from the back.
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  // An explicit count is used as given; otherwise the hardware count is capped at 16.
  const int threads = o.threads > 0 ? o.threads : int(std::min(hw, 16u));
  // fetch_sub returns the value before the subtraction, so each index goes to exactly one worker.
  // Below zero the worker stops, which also covers an empty list.
  std::atomic<int> next{int(jobs.size()) - 1};
  std::mutex errorMutex;
  std::string error;
  auto worker = [&] {
    for (int i; (i = next.fetch_sub(1)) >= 0;) {
      // An exception leaving a thread would end the program. The first message is kept for the
      // caller and the remaining jobs still run.
      try {
        jobs[size_t(i)]();
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (error.empty()) error = e.what();
      }
    }
  };
  std::vector<std::thread> pool;
  // Counts from 1 because the calling thread works too: 4 threads means 3 new ones.
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  // Thrown only after the joins, since destroying a running thread object would terminate the
  // program.
  if (!error.empty()) throw std::runtime_error(error);

  if (!o.contactDir.empty()) {
    for (auto& [page, entries] : w.pages())
      WritePng(o.contactDir + "/page-" + std::to_string(page) + ".png", ContactPage(kPageTitles[page], entries));
  }
  return w.files();
}

}  // namespace orv::assetgen
