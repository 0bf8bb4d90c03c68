// The end of a download: install the package into the chosen version and say how it went.
#include <windows.h>

#include "base/handles.h"
#include "install/install_messages.h"
#include "install/install_package.h"
#include "install/install_page_view.h"
#include "install/package_download.h"
#include "ui/app_data.h"
#include "ui/message_box.h"

void OnDownloadComplete(void* file, const char*, size_t) {
  base::UniqueFile(static_cast<HANDLE>(file)).reset();
  OnInstallPage([] { SetInstallStatus(L"开始安装。。。"); });

  std::wstring entry;
  OnInstallPage([&] { entry = SelectedInstallEntry(); });
  const std::string package = TempPackagePath();
  const InstallOutcome outcome = InstallPackage(entry, package);
  if (outcome.result == InstallResult::kInstalled) {
    DeleteFileA(package.c_str());
    OnInstallPage([] { ui::ShowMessage(InstallPageWindow(), L"安装成功！"); });
  } else {
    const std::wstring text = InstallFailureText(outcome, LastResponseHeaders());
    OnInstallPage([&] { ui::ShowMessage(InstallPageWindow(), text, MB_OK, L"安装失败！"); });
  }

  EndPackageDownload();
  OnInstallPage([] {
    ShowInstallProgress(false);
    SetInstallStatus(L"");
  });
}
