#pragma once
// The developer balance panel: grows a stage's HP and gold stage by stage and shows where they end.
#include <filesystem>
#include <string>

namespace orv {

class TestCalc {
 public:
  // Inputs.
  int maxStage = 100;
  float syokiRate = 0;        // start HP exponent
  float syokiDamage = 10;     // start HP mantissa
  float syokiGoldRare = 0;    // start gold exponent
  float syokiGoldAmount = 1;  // start gold mantissa
  float upRate = 0.15f;       // HP growth per stage
  float upGoldRate = 0.12f;   // gold growth per stage
  std::filesystem::path logPath = "../LogHero.txt";

  // Outputs, filled by PressButton.
  std::string txt;  // one line per stage: HP's exponent after it
  std::string rateAmount, rateAmount2, hpText, goldText, boss;

  // Runs the curve and writes `txt` to `logPath`, replacing it. Returns false when the file could
  // not be written (the outputs are filled either way).
  bool PressButton();
};

}  // namespace orv
