#pragma once
// Pools of short-lived screen objects (tap sparks, floating numbers). A pool hands out a free
// (inactive) object made active, creates one while it holds fewer than maxCount (Prepare makes
// prepareCount of them up front), and once per
// `Interval` seconds destroys free objects down to prepareCount. A pool in steady use (one that has
// handed out a free object again within the last kKeepTrims trims) keeps as many as it held at once
// in that time: a busy pool holds on to its objects instead of destroying them and making them
// again a moment later, and shrinks once it has been quiet for that long. An object returns to
// its pool by deactivating itself.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace orv {

// Item is GameObject or a component type; Derived supplies `Item* CreateItem(GameObject* parent)`.
template <class Derived, class Item>
class ObjectPool : public Component {
 public:
  int maxCount = 100;
  int prepareCount = 0;
  std::vector<Ref<Item>> pooledObjectList;  // oldest first

  Item* GetInstance() { return GetInstance(&Object()); }

  // A free object made active, else a new one under `parent`, else nothing when the pool is full.
  Item* GetInstance(GameObject* parent) {
    std::erase_if(pooledObjectList, [](const Ref<Item>& r) { return !r || ObjectOf(*r).IsDestroying(); });
    Item* reused = nullptr;
    int inUse = 0;
    for (const Ref<Item>& r : pooledObjectList) {
      if (ObjectOf(*r).ActiveSelf()) ++inUse;
      else if (!reused) reused = r.get();
    }
    if (reused) {
      busy_ = std::max(busy_, inUse + 1);
      ObjectOf(*reused).SetActive(true);
      return reused;
    }
    if (static_cast<int>(pooledObjectList.size()) >= maxCount) return nullptr;
    if (busy_ > 0 || Kept() > 0) busy_ = std::max(busy_, inUse + 1);
    Item* item = static_cast<Derived*>(this)->CreateItem(parent);
    if (!item) return nullptr;
    ObjectOf(*item).SetActive(true);
    pooledObjectList.push_back(RefOf(*item));
    return item;
  }

  // Makes free objects until the pool holds prepareCount, with the scene: the first texts of a
  // kind (a first critical hit minutes into play) then reuse one instead of creating it mid-fight.
  void Prepare() {
    const int want = std::min(prepareCount, maxCount);
    while (static_cast<int>(pooledObjectList.size()) < want) {
      Item* item = static_cast<Derived*>(this)->CreateItem(&Object());
      if (!item) return;
      ObjectOf(*item).SetActive(false);
      pooledObjectList.push_back(RefOf(*item));
    }
  }

  // Destroys free objects, oldest first, until at most `max` are held or none is free.
  void RemoveObject(int max) {
    int excess = static_cast<int>(pooledObjectList.size()) - max;
    if (excess <= 0) return;
    snapshot_.assign(pooledObjectList.begin(), pooledObjectList.end());
    for (const Ref<Item>& r : snapshot_) {
      if (excess == 0) break;
      if (!r || ObjectOf(*r).ActiveSelf()) continue;
      GameObject& obj = ObjectOf(*r);
      std::erase(pooledObjectList, r);
      obj.Destroy();
      --excess;
    }
    snapshot_.clear();
  }

  int Interval() const { return interval_; }
  // A new value restarts trimming (and 0 or less stops it); the same value changes nothing.
  void SetInterval(int value) {
    if (value == interval_) return;
    interval_ = value;
    StopSequence(trimming_);
    if (interval_ > 0) trimming_ = StartSequence(Trim());
  }

  void OnEnable() override {
    if (interval_ > 0) trimming_ = StartSequence(Trim());
  }
  // Disabling stops the component's sequences; the handle just goes stale.

 private:
  static GameObject& ObjectOf(GameObject& o) { return o; }
  static GameObject& ObjectOf(Component& c) { return c.Object(); }
  static Ref<GameObject> RefOf(GameObject& o) { return o.SelfRef(); }
  template <class C>
  static Ref<C> RefOf(C& c) { return c.template SelfRefAs<C>(); }

  Sequence Trim() {
    for (;;) {
      peaks_[nextPeak_] = busy_;
      nextPeak_ = (nextPeak_ + 1) % kKeepTrims;
      busy_ = 0;
      RemoveObject(std::max(prepareCount, Kept()));
      co_await WaitSeconds{static_cast<double>(interval_)};
    }
  }

  int interval_ = 1;
  static constexpr int kKeepTrims = 32;  // half a minute at the usual interval
  int Kept() const { return *std::max_element(peaks_.begin(), peaks_.end()); }
  int busy_ = 0;                       // most held at once since the last trim, while in steady use
  std::array<int, kKeepTrims> peaks_{};  // busy_ of the last trims
  int nextPeak_ = 0;
  SequenceHandle trimming_;
  std::vector<Ref<Item>> snapshot_;  // reused by RemoveObject
};

}  // namespace orv
