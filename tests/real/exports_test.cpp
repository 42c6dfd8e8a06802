#include <gtest/gtest.h>

#include "host/bundled_host.h"

TEST(MesaExports, LoadsAndRunsAnEmptyTask) {
  BundledHost host;
  ASSERT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
  host.StartGame();
  host.SetViWidth(320);
  host.WriteCommands(0x1000, {gbi_setfillcolor(gbi_rgba5551(31, 0, 0, 1)), gbi_fillrect(0, 0, 319, 239), gbi_enddl()});
  host.RunTask(0x1000);
  std::vector<uint8_t> frame = host.ReadFrame();
  EXPECT_EQ(frame[0], 255);
  EXPECT_EQ(frame[1], 0);
  host.Present();
  host.CloseGame();
}
