// orvane-sim: plays the real game with a bot and reports the balance figures.
//   orvane-sim --minutes 120 --runs 4 [--taps 4] [--seed 1] [--record FILE] [--out DIR]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sim/sim_bot.h"
#include "tools/sim/sim_plot.h"
#include "tools/sim/sim_report.h"

namespace {

// These defaults are only text: runs and out are set in main(), the others in BotOptions, and a
// change there has to be repeated here.
constexpr const char* kUsage =
    "usage: orvane-sim [options]\n"
    "  --minutes M     simulated play time per run (default 10)\n"
    "  --runs N        runs, seeds S, S+1, ... (default 1)\n"
    "  --taps R        taps per second (default 4)\n"
    "  --seed S        first seed (default 1)\n"
    "  --record FILE   start every run from this stored record (default: a new player)\n"
    "  --out DIR       where events.csv and progress.png go (default: sim-out)\n"
    "  --quiet         no progress bar\n";

// Reads the options from left to right, so a repeated option keeps its last value. Returns false
// after printing a reason, which main() turns into exit code 2; --help and a missing value end the
// program from in here.
bool Parse(int argc, char** argv, orv::sim::BotOptions& o, int& runs, std::string& out, bool& quiet) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the value it returns, so each option may call it just once.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--minutes") {
      o.minutes = std::atof(value());
    } else if (a == "--runs") {
      runs = std::atoi(value());
    } else if (a == "--taps") {
      o.tapsPerSecond = std::atof(value());
    } else if (a == "--seed") {
      o.seed = std::strtoull(value(), nullptr, 10);
    } else if (a == "--record") {
      std::ifstream in(value());
      if (!in) {
        std::cerr << "cannot read the record file\n";
        return false;
      }
      std::stringstream text;
      text << in.rdbuf();
      o.startRecord = text.str();
    } else if (a == "--out") {
      out = value();
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      std::cerr << "unknown option " << a << "\n" << kUsage;
      return false;
    }
  }
  // Text that is no number reads as 0 and is caught here. The negated comparison also rejects NaN,
  // which a plain <= 0 test would let through.
  if (!(o.minutes > 0) || runs < 1 || !(o.tapsPerSecond > 0)) {
    std::cerr << "--minutes, --runs and --taps must be positive\n";
    return false;
  }
  return true;
}

// The precision takes the first filled characters of the hashes and the padding makes up the rest
// with blanks: 0.5 gives 20 of each and 50%. The carriage return redraws the same line.
void Bar(int run, int runs, double fraction) {
  constexpr int width = 40;
  const int filled = static_cast<int>(fraction * width);
  std::fprintf(stderr, "\rrun %d/%d [%.*s%*s] %3d%%", run + 1, runs, filled, "########################################",
               width - filled, "", static_cast<int>(fraction * 100));
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  orv::sim::BotOptions options;
  int runs = 1;
  std::string out = "sim-out";
  bool quiet = false;
  if (!Parse(argc, argv, options, runs, out, quiet)) return 2;
  const bool bar = !quiet && isatty(STDERR_FILENO);

  std::vector<orv::sim::RunResult> results;
  const std::uint64_t firstSeed = options.seed;
  for (int r = 0; r < runs; ++r) {
    // Seeds count up from the first, so run 2 of --seed 5 uses 7 and can be repeated alone with
    // --seed 7.
    options.seed = firstSeed + static_cast<std::uint64_t>(r);
    // An empty function tells the bot to report no progress.
    results.push_back(orv::sim::PlayRun(options, r, bar ? [r, runs](double f) { Bar(r, runs, f); }
                                                        : std::function<void(double)>{}));
    if (bar) std::fprintf(stderr, "\n");
    const auto& res = results.back();
    std::printf("run %d (seed %llu): map %d stage %d, %d map bosses, %d reincarnations, %.1f s wall for %.0f min\n", r,
                static_cast<unsigned long long>(options.seed), res.finalMap, res.finalStage, res.mapBossesBeaten,
                res.reincarnations, res.wallSeconds, options.minutes);
  }

  // The directory has to exist first, since opening a stream does not create it. The temporary
  // stream closes at the end of its statement, so the CSV is complete before the plot is written.
  std::filesystem::create_directories(out);
  std::ofstream(out + "/events.csv") << orv::sim::EventsCsv(results);
  orv::sim::WriteProgressPlot(out + "/progress.png", results);
  const auto figures = orv::sim::BalanceFigures(results);
  std::printf("\n%s\nevents: %s/events.csv, plot: %s/progress.png\n", orv::sim::FiguresTable(figures).c_str(),
              out.c_str(), out.c_str());
  return 0;
}
