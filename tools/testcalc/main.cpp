// orvane-testcalc: the developer growth panel on the command line.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/testcalc/test_calc.h"

namespace {

// The arguments must keep the order of the conversions in the text. The floats reach printf as
// doubles, which %g expects, and %% prints a single percent sign.
void PrintHelp(const orv::TestCalc& d) {
  std::printf(
      "Usage: orvane-testcalc [options]\n"
      "Grows enemy HP and gold over the stages of a map, as the balance panel does, prints the end\n"
      "values and writes HP's exponent after every stage to a file, one line per stage.\n\n"
      "  --max-stage N            stages to run (default %d)\n"
      "  --syoki-rate X           start HP exponent, steps of 1000 (default %g)\n"
      "  --syoki-damage X         start HP mantissa (default %g)\n"
      "  --syoki-gold-rate X      start gold exponent (default %g)\n"
      "  --syoki-gold-amount X    start gold mantissa (default %g)\n"
      "  --up-rate X              HP growth per stage, 0.15 = 15 %% (default %g)\n"
      "  --up-gold-rate X         gold growth per stage (default %g)\n"
      "  --out FILE               the curve file (default %s, relative to the working folder)\n"
      "  --help                   this text\n",
      d.maxStage, d.syokiRate, d.syokiDamage, d.syokiGoldRare, d.syokiGoldAmount, d.upRate, d.upGoldRate,
      d.logPath.string().c_str());
}

// Succeeds only when the number uses up the whole text: "12" passes, while "12x", "+12", " 12" and
// an empty text fail. A failed call may still have changed the value, as "12x" stores 12 in an
// int, so the caller must stop on false.
template <class T>
bool Parse(std::string_view text, T& value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  orv::TestCalc calc;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Checked before a value is looked for, since help takes none.
    if (arg == "--help" || arg == "-h") {
      PrintHelp(calc);
      return 0;
    }
    std::string_view value;
    // Splits at the first equals sign only, so "--out=a=b" gives the path "a=b". The value is cut
    // out before arg is shortened, because both come from the same view.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like, which lets "--up-rate -0.1" pass a
      // negative number. Advancing i keeps the loop from reading it again as an option.
      value = argv[++i];
    } else {
      std::fprintf(stderr, "orvane-testcalc: %s needs a value (see --help)\n", argv[i]);
      return 2;
    }
    bool ok = true;
    // The range test runs only after a successful parse. Zero is allowed: no stage runs, and the
    // start values are printed.
    if (arg == "--max-stage") ok = Parse(value, calc.maxStage) && calc.maxStage >= 0;
    else if (arg == "--syoki-rate") ok = Parse(value, calc.syokiRate);
    else if (arg == "--syoki-damage") ok = Parse(value, calc.syokiDamage);
    else if (arg == "--syoki-gold-rate") ok = Parse(value, calc.syokiGoldRare);
    else if (arg == "--syoki-gold-amount") ok = Parse(value, calc.syokiGoldAmount);
    else if (arg == "--up-rate") ok = Parse(value, calc.upRate);
    else if (arg == "--up-gold-rate") ok = Parse(value, calc.upGoldRate);
    else if (arg == "--out") calc.logPath = std::string(value);
    else {
      // A view cut at the equals sign has no terminator at its end, so its length is passed along,
      // as the int that %.*s requires.
      std::fprintf(stderr, "orvane-testcalc: unknown option %.*s (see --help)\n", static_cast<int>(arg.size()), arg.data());
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "orvane-testcalc: bad value for %.*s: %.*s\n", static_cast<int>(arg.size()), arg.data(),
                   static_cast<int>(value.size()), value.data());
      return 2;
    }
  }

  // The results are printed before the write is checked, so an unwritable file costs only the
  // curve. Exit code 1 means that failure, 2 a bad command line.
  const bool written = calc.PressButton();
  std::printf("rateAmount: %s\nrateAmount2: %s\nhpText: %s\ngoldText: %s\nboss: %s\n", calc.rateAmount.c_str(),
              calc.rateAmount2.c_str(), calc.hpText.c_str(), calc.goldText.c_str(), calc.boss.c_str());
  if (!written) {
    std::fprintf(stderr, "orvane-testcalc: could not write %s\n", calc.logPath.string().c_str());
    return 1;
  }
  return 0;
}
