#include <cstring>

#include "dlist/display_list.h"
#include "tests/core/core_fixture.h"

class PluginInterfaceTest : public CoreTest {};

TEST_F(PluginInterfaceTest, GetDllInfoFillsOnlyItsFieldsOverARecordOfFF) {
  uint8_t record[112];
  std::memset(record, 0xFF, sizeof record);
  GetDllInfo(reinterpret_cast<PLUGIN_INFO*>(record));
  EXPECT_EQ(record[0], 0x03);
  EXPECT_EQ(record[1], 0x01);
  EXPECT_EQ(record[2], 0x02);
  EXPECT_EQ(record[3], 0x00);
  EXPECT_EQ(std::memcmp(record + 4, "Vexto's OpenGL v0.01a", 22), 0);
  for (int i = 0x1A; i < 0x68; ++i) EXPECT_EQ(record[i], 0xFF) << "byte " << i;
  const uint8_t booleans[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record + 0x68, booleans, 8), 0);
}
