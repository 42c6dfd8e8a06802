// The core linked with the null GL: a test drives the exports as a linked
// host. Nothing is recorded, so lists may run for millions of commands.
#pragma once

#include <gtest/gtest.h>

#include "doubles/linked_host.h"

class NullGLTest : public ::testing::Test, protected LinkedHost {
 protected:
  static inline int checkInterruptsCalls = 0;

  void SetUp() override {
    ReloadPlugin();
    checkInterruptsCalls = 0;
    viWidth = 320;
    InitiateGFX(HostRecord([] { ++checkInterruptsCalls; }));
    RomOpen();
    ViWidthChanged();
  }

  void TearDown() override { RomClosed(); }
};
