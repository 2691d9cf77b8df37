// The replacement's Windows roads, taken on Linux: the policy is given a set
// of primitives that behaves as Windows does, over real files, so that what it
// decides for Windows is tested here as well as under Wine.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "os/replacefile_system.h"
#include "publish/replacefile.h"
#include "support.h"

#ifndef _WIN32
#include "folder.h"
#endif

namespace cr {
namespace {

#ifndef _WIN32

namespace fs = std::filesystem;
using sysfile::Location;
using sysfile::NewFile;

// Windows as the policy meets it: no unnamed files, no exchange of names, no
// leftovers to sweep; new files vanish with their last handle until kept;
// ReplaceFileA gives a name to another file only while neither is open, and
// not while a reader holds the old one without sharing its deletion.
class WindowsLike : public sysfile::Primitives {
 public:
  bool reader_without_sharing = false;
  // Runs just before the replacement by name, with the folder's path.
  std::function<void(const std::string&)> before_rename;

  SystemError OpenTarget(const std::string& path, bool create, bool fifo_waits, NativeFile& file,
                         bool& created) const override {
    const SystemError error = Primitives::OpenTarget(path, create, fifo_waits, file, created);
    if (!error) open_.insert(file);
    return error;
  }
  void SweepLeftovers(const Location&, const sysfile::FileStatus&, std::vector<std::string>&) const override {}
  SystemError CreateUnnamed(const Location&, bool, NewFile&) const override { return Unsupported(); }
  SystemError CreateNamed(const Location& place, const std::string& name, NewFile& fresh) const override {
    const SystemError error = Primitives::CreateNamed(place, name, fresh);
    if (!error) Mark(fresh.file, place.folder_path + name);
    return error;
  }
  void DropName(const Location&, NewFile& fresh) const override { fresh.name.clear(); }  // it goes when closed
  bool FlushesBesideWrites() const override { return false; }  // writes wait for a flush on the handle
  SystemError LinkIn(const Location&, const std::string&, NewFile&) const override { return Unsupported(); }
  SystemError MakeLasting(const NewFile& fresh) const override {
    vanishing_.erase(fresh.file);
    return SystemError();
  }
  SystemError Exchange(const Location&, const std::string&) const override { return Unsupported(); }
  bool RenamesOpenFiles() const override { return false; }
  // Any failure of ReplaceFileA leaves both files: each is a refusal.
  bool Refuses(SystemError error) const override { return static_cast<bool>(error); }
  SystemError Rename(const Location& place, const std::string& name) const override {
    if (before_rename) before_rename(place.folder_path);
    if (reader_without_sharing || IsOpen(place.folder_path + place.name) || IsOpen(place.folder_path + name)) {
      return SystemError{EBUSY};
    }
    return Primitives::Rename(place, name);
  }
  SystemError Reopen(const Location& place, NewFile& fresh) const override {
    const SystemError error = Primitives::Reopen(place, fresh);
    if (!error) Mark(fresh.file, place.folder_path + fresh.name);
    return error;
  }
  void Discard(const Location* place, NewFile& fresh) const override {
    // Marked again, an open new file goes with its handle; one closed
    // already, whole, goes by its name.
    if (fresh.file != kNoFile && place != nullptr && !fresh.name.empty()) {
      Mark(fresh.file, place->folder_path + fresh.name);
    } else if (fresh.file == kNoFile && place != nullptr && !fresh.name.empty()) {
      ::unlink((place->folder_path + fresh.name).c_str());
    }
    fresh.name.clear();
    Close(fresh.file);
  }
  void Close(NativeFile& file) const override {
    const auto marked = vanishing_.find(file);
    if (marked != vanishing_.end()) {
      ::unlink(marked->second.c_str());
      vanishing_.erase(marked);
    }
    open_.erase(file);
    Primitives::Close(file);
  }

 private:
  void Mark(NativeFile file, const std::string& path) const {
    vanishing_[file] = path;
    open_.insert(file);
  }
  bool IsOpen(const std::string& path) const {
    const FileIdentity named = IdentityOf(path);
    for (const NativeFile file : open_) {
      if (SameFile(IdentityOf(file), named)) return true;
    }
    return false;
  }

  mutable std::map<NativeFile, std::string> vanishing_;
  mutable std::set<NativeFile> open_;
};

struct Road {
  const char* name;
  bool hard_linked;             // a second name: staged, then copied in place
  bool reader_without_sharing;  // the replacement by name is refused
  std::function<void(const std::string&)> before_rename;
  ReplaceOutcome outcome;
  const char* error;  // ErrorText() when Failed
  bool same_file;     // the old file's inode holds the result
  const char* page;   // the page afterwards
};

TEST(WindowsRoads, ATableOfReplacementsAsWindowsMakesThem) {
  const std::string old_page = "the previous page", new_page = "the new page, longer than the previous one";
  const std::vector<Road> roads = {
      {"replaced_by_name_once_both_files_are_closed", false, false, nullptr, ReplaceOutcome::Done, "", false,
       "the new page, longer than the previous one"},
      {"a_reader_without_sharing_gets_a_copy_in_place", false, true, nullptr, ReplaceOutcome::Done, "", true,
       "the new page, longer than the previous one"},
      {"hard_links_get_a_copy_in_place", true, false, nullptr, ReplaceOutcome::Done, "", true,
       "the new page, longer than the previous one"},
      {"a_page_put_in_place_meanwhile_stays", false, true,
       [](const std::string& folder) {
         crtest::WriteFile(folder + "other.htm", "another run's page");
         fs::rename(folder + "other.htm", folder + "page.htm");
       },
       ReplaceOutcome::Changed, "", false, "another run's page"},
      {"the_new_file_gone_before_the_copy_fails_it", false, true,
       [](const std::string& folder) {
         for (const std::string& name : Entries(folder)) {
           if (name != "page.htm") fs::remove(folder + name);
         }
       },
       ReplaceOutcome::Failed, "No such file or directory", true, "the previous page"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    crtest::TempDir dir;
    const std::string path = dir / "page.htm";
    crtest::WriteFile(path, old_page);
    if (road.hard_linked) fs::create_hard_link(path, dir / "alias.htm");
    const std::set<std::string> before = Entries(dir.path());
    const ino_t inode = InodeOf(path);

    WindowsLike windows;
    windows.reader_without_sharing = road.reader_without_sharing;
    windows.before_rename = road.before_rename;
    FileReplacement page(windows);
    ReplaceOutcome outcome = page.Open(path, ReplacePurpose::Page, CodePage::SingleByte());
    if (outcome == ReplaceOutcome::Done) {
      EXPECT_EQ(page.Way(), road.hard_linked ? ReplaceWay::InPlace : ReplaceWay::Replace);
      outcome = page.Write(new_page.data(), new_page.size()) ? page.Commit() : ReplaceOutcome::Failed;
    }
    const std::string error = page.ErrorText();
    page.Abandon();

    EXPECT_EQ(outcome, road.outcome);
    EXPECT_EQ(error, road.error);
    EXPECT_EQ(crtest::ReadFile(path), road.page);
    if (road.hard_linked) {
      EXPECT_EQ(crtest::ReadFile(dir / "alias.htm"), road.page);
    }
    EXPECT_EQ(InodeOf(path) == inode, road.same_file);
    EXPECT_EQ(Entries(dir.path()), before) << "no new file left behind";
  }
}

// A run that stops before it commits leaves nothing: its new file, never
// kept, vanishes with its handle.
TEST(WindowsRoads, AnAbandonedReplacementLeavesNoNewFile) {
  crtest::TempDir dir;
  const std::string path = dir / "s.ini";
  crtest::WriteFile(path, "[HTML]\n");
  const FileIdentity read = IdentityOf(path);
  WindowsLike windows;
  FileReplacement file(windows);
  ASSERT_EQ(file.Open(path, ReplacePurpose::Settings, CodePage::SingleByte(), &read), ReplaceOutcome::Done);
  ASSERT_TRUE(file.Write("[HTML]\nFooter=\n", 15));
  EXPECT_EQ(Entries(dir.path()).size(), 3u) << "the new file, named, beside the old, and the turn's file";
  file.Abandon();
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"s.ini"});
  EXPECT_EQ(crtest::ReadFile(path), "[HTML]\n");
}

#endif

}  // namespace
}  // namespace cr
