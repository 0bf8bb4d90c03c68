// The end of a download: install the package into the chosen version and say how it went.
#include <windows.h>

#include "base/handles.h"
#include "install/install_messages.h"
#include "install/install_package.h"
#include "install/install_page_view.h"
#include "install/package_download.h"
#include "ui/message_box.h"

void OnDownloadComplete(void* file, const char*, size_t) {
  base::UniqueFile(static_cast<HANDLE>(file)).reset();
  const DownloadRecord download = FinishedDownload();
  InstallOutcome outcome{JudgeDownload(download)};
  const bool extract = outcome.result == InstallResult::kInstalled;

  std::wstring entry;
  // The write pass begins on the page's thread, so a close either comes before it (and nothing is
  // written: the page is gone) or waits for its end.
  const bool pageThere = OnInstallPage([&] {
    if (extract) BeginInstallWrite();
    SetInstallStatus(L"开始安装。。。");
    entry = SelectedInstallEntry();
  });
  if (!pageThere) {
    EndPackageDownload();
    return;
  }
  const std::string package = TempPackagePath();
  if (extract) outcome = InstallPackage(entry, package);
  const bool installed = outcome.result == InstallResult::kInstalled;
  if (installed) DeleteFileA(package.c_str());
  const std::wstring text = installed ? std::wstring(L"安装成功！") : InstallFailureText(outcome, download);

  const bool ended = OnInstallPage([&] {
    // A close that waited for the write pass ends the program now: nobody is left to read a box.
    if (!EndInstallWrite()) {
      if (installed)
        ui::ShowMessage(InstallPageWindow(), text);
      else
        ui::ShowMessage(InstallPageWindow(), text, MB_OK, L"安装失败！");
    }
    ShowInstallProgress(false);
    SetInstallStatus(L"");
    EndPackageDownload();
  });
  if (!ended) EndPackageDownload();
}
