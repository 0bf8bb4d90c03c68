// Where handles lead, against real files, folders and Unix links in the test's own prefix.
#include "base/reached_path.h"

#include <gtest/gtest.h>

#include "base/handles.h"
#include "base/own_item.h"
#include "base/text.h"
#include "discovery/discovery_fixture.h"
#include "support/unix_link.h"

namespace {

base::UniqueFile OpenForLook(const std::wstring& path) {
  return base::UniqueFile(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A Plugins folder with a file and a folder of its own, and beside it an outside folder that links
// in the Plugins folder lead to.
class ReachedPathTest : public testing::Test {
 protected:
  void SetUp() override {
    vqtest::MakeFile(temp_ / L"Plugins\\own.rb");
    vqtest::MakeFile(temp_ / L"Plugins\\sub\\deep.rb");
    vqtest::MakeFile(temp_ / L"Plugins2\\beside.rb");
    vqtest::MakeFile(temp_ / L"outside\\own.rb");
    vqtest::MakeFile(temp_ / L"outside\\deep.rb");
    ASSERT_TRUE(vqtest::MakeUnixLink(temp_ / L"Plugins\\filelink.rb", temp_ / L"outside\\own.rb"));
    ASSERT_TRUE(vqtest::MakeUnixLink(temp_ / L"Plugins\\folderlink", temp_ / L"outside"));
    // The user's own arrangement: a Plugins folder that is itself a link to the real one.
    ASSERT_TRUE(vqtest::MakeUnixLink(temp_ / L"SharedPlugins", temp_ / L"Plugins"));
  }
  vqtest::TempFolder temp_;
};

TEST_F(ReachedPathTest, AFolderResolvesToWhereItLeads) {
  std::optional<base::ResolvedFolder> plugins = base::ResolvedFolder::Resolve(temp_ / L"Plugins\\");
  ASSERT_TRUE(plugins);
  EXPECT_EQ(plugins->Path(), temp_ / L"Plugins");
  EXPECT_EQ(CompareStringOrdinal(plugins->Reached().c_str(), -1, (temp_ / L"Plugins").c_str(), -1, TRUE), CSTR_EQUAL)
      << std::string(plugins->Reached().begin(), plugins->Reached().end());

  std::optional<base::ResolvedFolder> shared = base::ResolvedFolder::Resolve(temp_ / L"SharedPlugins");
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->Reached(), plugins->Reached());

  EXPECT_FALSE(base::ResolvedFolder::Resolve(temp_ / L"Plugins\\own.rb")) << "a file is no folder";
  EXPECT_FALSE(base::ResolvedFolder::Resolve(temp_ / L"missing"));
}

struct OwnPathCase {
  const wchar_t* folder;  // resolved, below the test folder
  const wchar_t* opened;  // below the test folder
  const wchar_t* named;   // the path it is checked against, below the test folder
  bool own;
  bool inside;
};

TEST_F(ReachedPathTest, AHandleReachesItsOwnPathOnlyWithoutALinkOnTheWay) {
  const OwnPathCase cases[] = {
      {L"Plugins", L"Plugins\\own.rb", L"Plugins\\own.rb", true, true},
      {L"Plugins", L"Plugins\\sub\\deep.rb", L"Plugins\\SUB\\Deep.RB", true, true},  // case does not count
      {L"Plugins", L"Plugins\\sub", L"Plugins\\sub", true, true},
      {L"Plugins", L"Plugins\\filelink.rb", L"Plugins\\filelink.rb", false, false},
      {L"Plugins", L"Plugins\\folderlink", L"Plugins\\folderlink", false, false},
      {L"Plugins", L"Plugins\\folderlink\\deep.rb", L"Plugins\\folderlink\\deep.rb", false, false},
      // Opened as one name, asked about as another.
      {L"Plugins", L"Plugins\\own.rb", L"Plugins\\sub\\deep.rb", false, true},
      // Not under the folder at all, also where the names share a beginning.
      {L"Plugins", L"Plugins2\\beside.rb", L"Plugins2\\beside.rb", false, false},
      {L"Plugins", L"Plugins", L"Plugins", false, true},
      // A link at or above the resolved folder is the user's: what lies below it is its own.
      {L"SharedPlugins", L"SharedPlugins\\sub\\deep.rb", L"SharedPlugins\\sub\\deep.rb", true, true},
      {L"SharedPlugins", L"SharedPlugins\\filelink.rb", L"SharedPlugins\\filelink.rb", false, false},
      // Resolved through the link, asked about by the real path: not the path the caller named.
      {L"SharedPlugins", L"Plugins\\own.rb", L"Plugins\\own.rb", false, true},
  };
  for (const OwnPathCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.opened, c.opened + wcslen(c.opened)) << " as "
                                    << std::string(c.named, c.named + wcslen(c.named)));
    std::optional<base::ResolvedFolder> folder = base::ResolvedFolder::Resolve(temp_ / c.folder);
    ASSERT_TRUE(folder);
    base::UniqueFile handle = OpenForLook(temp_ / c.opened);
    ASSERT_TRUE(handle);
    EXPECT_EQ(folder->ReachesOwnPath(handle.get(), temp_ / c.named), c.own);
    EXPECT_EQ(folder->ReachesInside(handle.get()), c.inside);
  }
}

TEST_F(ReachedPathTest, ASwapAfterTheResolvingIsSeenThroughEveryLaterHandle) {
  std::optional<base::ResolvedFolder> plugins = base::ResolvedFolder::Resolve(temp_ / L"Plugins");
  ASSERT_TRUE(plugins);
  ASSERT_TRUE(vqtest::SwapFolderForLink(temp_ / L"Plugins\\sub", temp_ / L"moved", temp_ / L"outside"));
  base::UniqueFile handle = OpenForLook(temp_ / L"Plugins\\sub\\deep.rb");
  ASSERT_TRUE(handle);
  EXPECT_FALSE(plugins->ReachesOwnPath(handle.get(), temp_ / L"Plugins\\sub\\deep.rb"));
  EXPECT_FALSE(plugins->ReachesInside(handle.get()));
}

// Windows opens a link itself when asked to (FILE_FLAG_OPEN_REPARSE_POINT): the handle reaches the
// link's own path, and only its attributes tell what it is. Wine follows the link whatever is
// asked, so the seam gives those attributes to a handle of a plain item at the link's place.
std::wstring g_linkPath;

std::optional<DWORD> AsWindowsShowsTheLink(HANDLE handle) {
  const std::wstring reached = base::ReachedPath(handle);
  if (CompareStringOrdinal(reached.c_str(), -1, g_linkPath.c_str(), -1, TRUE) != CSTR_EQUAL) return std::nullopt;
  return FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE;
}

class ShownAsALink {
 public:
  explicit ShownAsALink(const std::wstring& path) {
    g_linkPath = path;
    base::handleAttributesSeam = AsWindowsShowsTheLink;
  }
  ~ShownAsALink() {
    base::handleAttributesSeam = nullptr;
    g_linkPath.clear();
  }
};

TEST_F(ReachedPathTest, AHandleThatIsALinkItselfIsNeverItsOwnPath) {
  struct Case {
    const wchar_t* name;
    base::CheckedOpen (*open)(const base::ResolvedFolder&, const std::string&);
  } cases[] = {
      {L"Plugins\\own.rb", [](const base::ResolvedFolder& root, const std::string& path) {
         return base::OpenOwnToMove(root, path);
       }},
      {L"Plugins\\sub", base::HoldOwnFolder},
  };
  std::optional<base::ResolvedFolder> plugins = base::ResolvedFolder::Resolve(temp_ / L"Plugins");
  ASSERT_TRUE(plugins);
  for (const Case& c : cases) {
    const std::wstring path = temp_ / c.name;
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    const std::string ansi = *base::ToAnsi(path);
    base::UniqueFile handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    ASSERT_TRUE(handle);
    ASSERT_TRUE(plugins->ReachesOwnPath(handle.get(), path)) << "a plain item is its own";
    ASSERT_TRUE(c.open(*plugins, ansi));

    const ShownAsALink link(base::ReachedPath(handle.get()));
    EXPECT_TRUE(base::IsReparsePointHandle(handle.get()));
    EXPECT_FALSE(plugins->ReachesOwnPath(handle.get(), path)) << "a link opened itself was taken as its own item";
    EXPECT_TRUE(plugins->ReachesInside(handle.get()));
    const base::CheckedOpen opened = c.open(*plugins, ansi);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.elsewhere);
    EXPECT_EQ(opened.error, base::kLeadsElsewhere);
  }
}

}  // namespace
