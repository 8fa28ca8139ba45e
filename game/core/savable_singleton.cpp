/*
 * Hands out one shared in-memory store when none is installed, logging its warning on the first
 * call only.
 */
#include "game/core/savable_singleton.h"

namespace orv::detail {

PreferenceStore& FallbackPreferenceStore() {
  static MemoryPreferenceStore store;
  static bool warned = false;
  if (!warned) {
    warned = true;
    Log::Warning("no preference store installed: the player record lasts for this run only");
  }
  return store;
}

}  // namespace orv::detail
