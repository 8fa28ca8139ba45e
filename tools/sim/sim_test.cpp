// A few simulated minutes of the bot on the real game: it must move the game forward the way a
// player does (stages, gold, a map boss down). A smoke test of the bot, not of the balance.
#include <gtest/gtest.h>

#include "tools/sim/sim_bot.h"
#include "tools/sim/sim_report.h"

namespace orv::sim {
namespace {

TEST(SimBot, AFewMinutesOfPlayAdvanceTheGame) {
  BotOptions options;
  options.minutes = 4;
  const RunResult run = PlayRun(options, 0);
  ASSERT_FALSE(run.events.empty());
  const SimEvent& first = run.events.front();
  const SimEvent& last = run.events.back();
  EXPECT_EQ(first.kind, "start");
  EXPECT_EQ(last.kind, "end");
  EXPECT_GE(last.minute, 4.0);
  EXPECT_GT(last.stage, 10) << "the bot did not pass the first map boss";
  EXPECT_GE(run.mapBossesBeaten, 1);
  EXPECT_GT(last.heroLevel, first.heroLevel) << "nothing was bought";
  EXPECT_GT(last.allies, 0) << "no ally was hired";
  EXPECT_GT(last.tapDpsLog10, first.tapDpsLog10);
  // The log and the figures read the same events.
  const std::string csv = EventsCsv({run});
  EXPECT_NE(csv.find(",boss_win,"), std::string::npos);
}

}  // namespace
}  // namespace orv::sim
