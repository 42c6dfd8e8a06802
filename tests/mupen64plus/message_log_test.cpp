// How messages reach the emulator's log, on a clock of the test's own.
#include "mupen64plus/message_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> Lines;

void Record(int level, const char* text) { Lines.push_back(std::to_string(level) + " " + text); }

class MessageLog : public testing::Test {
 protected:
  void SetUp() override {
    FlushMessageCounts(Record, 0);
    Lines.clear();
  }
};

// Every frame for three minutes: the first, then a count once a minute, then
// the rest of the count at the end of the game.
TEST_F(MessageLog, ARepeatedTextIsCountedAtMostOnceAMinute) {
  for (int64_t second = 0; second < 150; ++second) {
    for (int frame = 0; frame < 2; ++frame) LogMessage(Record, 2, "Triangle limit hit!", 1000 + second);
  }
  EXPECT_EQ(Lines, (std::vector<std::string>{"2 Triangle limit hit!", "2 Triangle limit hit! (121 times)",
                                             "2 Triangle limit hit! (241 times)"}));
  FlushMessageCounts(Record, 1150);
  EXPECT_EQ(Lines.back(), "2 Triangle limit hit! (300 times)");
  FlushMessageCounts(Record, 1151);
  EXPECT_EQ(Lines.size(), 4u);
}

// Texts and levels are told apart; a text that came once has no count; after
// a flush a text is new again.
TEST_F(MessageLog, EachTextAndLevelIsLoggedTheFirstTimeItComes) {
  LogMessage(Record, 1, "Error while setting pixel format!", 5);
  LogMessage(Record, 2, "Triangle limit hit!", 5);
  LogMessage(Record, 1, "Triangle limit hit!", 5);
  LogMessage(Record, 2, "Triangle limit hit!", 6);
  FlushMessageCounts(Record, 7);
  LogMessage(Record, 1, "Error while setting pixel format!", 8);
  EXPECT_EQ(Lines, (std::vector<std::string>{"1 Error while setting pixel format!", "2 Triangle limit hit!",
                                             "1 Triangle limit hit!", "2 Triangle limit hit! (2 times)",
                                             "1 Error while setting pixel format!"}));
}

// More texts than it remembers, or a text too long to keep, are still logged
// every time rather than lost.
TEST_F(MessageLog, TextsItCannotKeepAreLoggedEveryTime) {
  const std::string longText(400, 'x');
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 10; ++i) LogMessage(Record, 2, ("message " + std::to_string(i)).c_str(), 0);
    LogMessage(Record, 2, longText.c_str(), 0);
  }
  EXPECT_EQ(Lines.size(), 8u + 2 * 3);
  EXPECT_EQ(Lines.back(), "2 " + longText);
}
}  // namespace
