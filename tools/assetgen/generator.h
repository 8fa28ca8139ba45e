// Writes every generated resource under one folder, and the contact sheets.
#pragma once

#include <string>

namespace orv::assetgen {

struct Options {
  std::string outDir;        // the generated-asset root
  std::string sourceAssets;  // where the shipped tables are read from
  std::string contactDir;    // contact sheet pages; empty for none
  int threads = 0;           // 0: one per hardware thread
};

// Returns the number of files written; throws std::runtime_error on an I/O failure.
int Generate(const Options& o);

}  // namespace orv::assetgen
