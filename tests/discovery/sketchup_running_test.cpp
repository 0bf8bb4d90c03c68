// Real processes under the names the check must tell apart: copies of the stand-in SketchUp.exe.
#include "discovery/sketchup_running.h"

#include <tlhelp32.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "discovery/discovery_fixture.h"
#include "base/handles.h"
#include "support/start_process.h"

namespace {

// The copies' folder as Wine's drive Z: shows the Unix path.
std::wstring StandInPath(const std::wstring& name) {
  std::wstring path = L"Z:" + std::wstring(VQ_STANDIN_DIR_W) + L"/" + name;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// Looks the process up in a fresh snapshot and returns its executable name, or empty text when the
// id is not listed.
std::wstring SnapshotName(DWORD id) {
  base::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W process{};
  // Process32FirstW fails unless dwSize already holds the size of the structure.
  process.dwSize = sizeof(process);
  for (BOOL more = Process32FirstW(snapshot.get(), &process); more; more = Process32NextW(snapshot.get(), &process))
    if (process.th32ProcessID == id) return process.szExeFile;
  return {};
}

// A stand-in started under one name with a hidden window, ended when this goes.
class StandIn {
 public:
  // Leaves id() at 0 when the process does not start, which is why the tests assert a non-zero id
  // before relying on it.
  StandIn(const std::wstring& name, const vqtest::TempFolder& temp) {
    const std::wstring ready = temp / (name + L".ready");
    std::wstring command = L"\"" + StandInPath(name) + L"\" --ready \"" + ready + L"\" --window --hidden";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!vqtest::StartProcess(StandInPath(name).c_str(), command.data(), nullptr,
                        &startup, &info))
      return;
    process_.reset(info.hProcess);
    base::UniqueHandle thread(info.hThread);
    id_ = info.dwProcessId;
    // Waits for the ready file for at most 200 x 50 ms, about 10 seconds, and then carries on
    // without reporting a timeout.
    for (int i = 0; i < 200 && !vqtest::ExistsWide(ready); ++i) Sleep(50);
  }
  ~StandIn() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    // TerminateProcess only starts the ending. Without the wait, the next check could still find
    // this process in its snapshot.
    WaitForSingleObject(process_.get(), 5000);
  }
  DWORD id() const { return id_; }

 private:
  base::UniqueHandle process_;
  DWORD id_ = 0;
};

TEST(SketchUpRunningTest, NothingRunsInAFreshPrefix) {
  EXPECT_FALSE(IsSketchUpRunning());
  EXPECT_THAT(SketchUpProcessIds(), testing::IsEmpty());
}

TEST(SketchUpRunningTest, TheWholeNameCountsInAnyCase) {
  struct Case {
    const wchar_t* name;
    bool counts;
  };
  const Case cases[] = {
      {L"SketchUp.exe", true},
      {L"sketchup.EXE", true},
      {L"SketchUpViewer.exe", false},
      {L"SketchUp.exe.bak", false},
  };
  vqtest::TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name);
    StandIn standIn(c.name, temp);
    ASSERT_NE(standIn.id(), 0u);
    ASSERT_EQ(SnapshotName(standIn.id()), c.name);  // the snapshot shows the name as started
    EXPECT_EQ(IsSketchUpRunning(), c.counts);
    if (c.counts)
      EXPECT_THAT(SketchUpProcessIds(), testing::ElementsAre(standIn.id()));
    else
      EXPECT_THAT(SketchUpProcessIds(), testing::IsEmpty());
  }
  EXPECT_FALSE(IsSketchUpRunning());
}

TEST(SketchUpRunningTest, ListsEverySketchUpProcess) {
  vqtest::TempFolder temp;
  StandIn first(L"SketchUp.exe", temp);
  // A decoy whose name merely begins like the real one; it must be absent from both lists below.
  StandIn viewer(L"SketchUpViewer.exe", temp);
  StandIn second(L"sketchup.EXE", temp);
  ASSERT_NE(first.id(), 0u);
  ASSERT_NE(second.id(), 0u);
  EXPECT_TRUE(IsSketchUpRunning());
  // In the order the snapshot has them.
  std::vector<DWORD> expected;
  base::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W process{};
  process.dwSize = sizeof(process);
  for (BOOL more = Process32FirstW(snapshot.get(), &process); more; more = Process32NextW(snapshot.get(), &process))
    if (process.th32ProcessID == first.id() || process.th32ProcessID == second.id())
      expected.push_back(process.th32ProcessID);
  // The first check proves that both ids are there whatever their order; the second compares the
  // order with the snapshot taken above.
  EXPECT_THAT(SketchUpProcessIds(), testing::UnorderedElementsAre(first.id(), second.id()));
  EXPECT_EQ(SketchUpProcessIds(), expected);
}

}  // namespace
