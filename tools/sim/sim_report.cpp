/*
 * Turns the runs' event logs into a CSV of every event and a set of balance figures, each averaged
 * over the runs and printed as a table row with its accepted range. The figures are measured by
 * looking up the first matching event in a run, so they rely on events being stored in time order.
 * A run that lacks a needed event yields no value instead of a zero.
 */
#include "tools/sim/sim_report.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace orv::sim {
namespace {

// Quotes a field only when it holds a comma, quote or newline, and doubles inner quotes: a "b", c
// becomes "a ""b"", c".
std::string Csv(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Num(double v, int digits = 3) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// The first event of `kind` on `map` (any map when negative) after `tensei` reincarnations (0: the
// first run), or null; FirstAt gives its minute.
const SimEvent* FirstEvent(const RunResult& r, const std::string& kind, int map, int tensei) {
  // The reincarnation count must match exactly, so later runs don't leak into first-run figures.
  // The pointer refers into r.events and lasts only as long as that vector is unchanged.
  for (const SimEvent& e : r.events)
    if (e.kind == kind && e.reincarnations == tensei && (map < 0 || e.map == map)) return &e;
  return nullptr;
}

std::optional<double> FirstAt(const RunResult& r, const std::string& kind, int map, int tensei) {
  const SimEvent* e = FirstEvent(r, kind, map, tensei);
  return e ? std::optional<double>(e->minute) : std::nullopt;
}

}  // namespace

std::string EventsCsv(const std::vector<RunResult>& runs) {
  std::ostringstream out;
  // The column order here must match the order of the fields streamed below.
  out << "run,minute,event,map,stage,reincarnations,gold_log10,tap_dps_log10,ally_dps_log10,tap_share,map_tap_share,"
         "hero_level,allies,detail\n";
  for (const RunResult& r : runs)
    for (const SimEvent& e : r.events)
      out << e.run << ',' << Num(e.minute) << ',' << e.kind << ',' << e.map << ',' << e.stage << ','
          << e.reincarnations << ',' << Num(e.goldLog10) << ',' << Num(e.tapDpsLog10) << ','
          << Num(e.allyDpsLog10) << ',' << Num(e.tapShare) << ',' << Num(e.mapTapShare) << ',' << e.heroLevel << ',' << e.allies << ','
          << Csv(e.detail) << '\n';
  return out.str();
}

std::vector<Figure> BalanceFigures(const std::vector<RunResult>& runs) {
  std::vector<Figure> figures;
  // The mean covers only the runs that gave a value, while runs counts them all: values 10 and 12
  // from three runs give measured 11 and 2/3 reached.
  auto add = [&](std::string name, std::string target, double low, double high, auto measure) {
    Figure f{std::move(name), std::move(target), low, high};
    double sum = 0;
    for (const RunResult& r : runs) {
      ++f.runs;
      if (std::optional<double> v = measure(r)) {
        ++f.reached;
        sum += *v;
      }
    }
    if (f.reached) f.measured = sum / f.reached;
    figures.push_back(std::move(f));
  };
  // Clear time of map m: from entering it (or the start, for map 0) to its "CLEAR!".
  const double kClear[4][2] = {{9, 11}, {15, 18}, {9, 12}, {25, 37}};
  for (int m = 0; m < 4; ++m) {
    // The accepted range is wider than the target by a quarter at each end: 9-11 accepts 6.75 to
    // 13.75. The fixed bounds further down follow the same rule.
    const double lo = kClear[m][0], hi = kClear[m][1];
    add("map " + std::to_string(m) + " clear (min)", Num(lo, 0) + "-" + Num(hi, 0), lo * 0.75, hi * 1.25,
        [m](const RunResult& r) -> std::optional<double> {
          const std::optional<double> clear = FirstAt(r, "map_clear", m, 0);
          if (!clear) return std::nullopt;
          const std::optional<double> enter = m == 0 ? std::optional<double>(0) : FirstAt(r, "map_enter", m, 0);
          if (!enter) return std::nullopt;
          return *clear - *enter;
        });
  }
  // A reincarnation event is matched by the count after it, hence 1 for the first and 2 for the
  // second.
  add("first reincarnation (min)", "60-90", 45, 112.5,
      [](const RunResult& r) { return FirstAt(r, "reincarnation", -1, 1); });
  add("tap share of map 3's damage (%)", "50-80", 37.5, 100,
      [](const RunResult& r) -> std::optional<double> {
        if (const SimEvent* e = FirstEvent(r, "map_clear", 3, 0)) return e->mapTapShare * 100;
        return std::nullopt;
      });
  // Compares the time between the two reincarnations with the time to the first: minutes 80 and
  // 120 give 40 / 80 = 0.5. A first time of zero is rejected before the division.
  add("second run / first run to the gate", "~0.5", 0.375, 0.625,
      [](const RunResult& r) -> std::optional<double> {
        const std::optional<double> first = FirstAt(r, "reincarnation", -1, 1);
        const std::optional<double> second = FirstAt(r, "reincarnation", -1, 2);
        if (!first || !second || *first <= 0) return std::nullopt;
        return (*second - *first) / *first;
      });
  return figures;
}

std::string FiguresTable(const std::vector<Figure>& figures) {
  std::ostringstream out;
  out << "| figure | target | accepted | measured | runs reaching it | met |\n|---|---|---|---|---|---|\n";
  for (const Figure& f : figures)
    out << "| " << f.name << " | " << f.target << " | " << Num(f.low, 1) << "-" << Num(f.high, 1) << " | "
        << (f.reached ? Num(f.measured, 1) : std::string("-")) << " | " << f.reached << "/" << f.runs << " | "
        << (f.Met() ? "yes" : "no") << " |\n";
  return out.str();
}

}  // namespace orv::sim
