#pragma once
// The game's own saving store for a bench: files in a temporary folder of their own, written by
// the writer thread, removed afterwards.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/core/async_preference_store.h"
#include "game/core/preference_store.h"

namespace orv::bench {

inline std::filesystem::path TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

struct GameStore {
  explicit GameStore(const std::string& prefix) : folder(TempFolder(prefix)) {}
  ~GameStore() {
    store.Drain();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  FilePreferenceStore file{folder};
  AsyncPreferenceStore store{file};
};

}  // namespace orv::bench
