#pragma once
// What a test program needs before it creates the kit's forms in-process, as the program's start-up
// does: common controls, the application data, the icon group's class and GDI+.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include "ui/app_data.h"
#include "ui/icon_group.h"

namespace vqtest {

class KitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof(icc), 0x7FFF};
    InitCommonControlsEx(&icc);
    ui::InitAppData(L"VorlinQuillo安装器");
    ui::RegisterIconGroupClass(ui::App().instance);
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace vqtest
