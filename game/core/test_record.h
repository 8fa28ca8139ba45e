#pragma once
// For tests: a record past its first start, with every element entry made as the first-run
// set-up makes them.
#include "game/core/save_data.h"

namespace orv {

inline void FillElementRecords(SaveData& r) {
  r.firstGameSceneBoolInt = 1;
  for (auto& e : r.friendDataList) e.emplace();
  for (auto& e : r.skillDataList) e.emplace();
  for (auto& e : r.soubiDataList) e.emplace();
  for (auto& e : r.hihouDataList) e.emplace();
  for (auto& e : r.bossKakeraList) e.emplace();
  for (auto& e : r.areaBossKakeraList) e.emplace();
}

}  // namespace orv
