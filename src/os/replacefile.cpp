// Which road a file takes and what is refused, written once for every system
// over the primitives of os/replacefile_system.h.
#include "os/replacefile.h"

#include <random>

namespace cr {

namespace sysfile {

namespace {
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 8;

}  // namespace

std::string NewFilePrefix(const std::string& base, std::size_t name_max) {
  const std::size_t room = name_max > kRandomLetters + 2 ? name_max - kRandomLetters - 2 : 0;
  return "." + base.substr(0, room) + ".";
}

std::string NewFileName(const std::string& base, std::size_t name_max) {
  static std::mt19937_64 random{std::random_device{}()};
  std::string name = NewFilePrefix(base, name_max);
  for (std::size_t i = 0; i < kRandomLetters; ++i) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
  return name;
}

bool IsNewFileName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
  return name.find_first_not_of(kLetters, prefix.size()) == std::string_view::npos;
}

}  // namespace sysfile

FileReplacement::~FileReplacement() { Abandon(); }

ReplaceOutcome FileReplacement::Fail() {
  const int code = sysfile::LastError();
  error_ = sysfile::ErrorText(code);
  Abandon();
  sysfile::SetError(code);
  return ReplaceOutcome::Failed;
}

ReplaceOutcome FileReplacement::Fail(sysfile::Why why) {
  sysfile::SetError(why);
  return Fail();
}

ReplaceOutcome FileReplacement::Open(const std::string& path, ReplacePurpose purpose, const CodePage& page,
                                     const FileIdentity* expected) {
  Abandon();
  purpose_ = purpose;
  path_ = path;
  page_ = page;
  error_.clear();
  const bool settings = purpose == ReplacePurpose::Settings;
  // A settings file that was there when read must still be there: one that
  // has gone meanwhile was the operator's doing.
  const bool create = !settings || expected == nullptr || !expected->exists;

  // The system decides whether the file may be written, here and nowhere else.
  switch (sysfile::OpenTarget(path, create, !settings, target_)) {
    case sysfile::Opened::Existing: break;
    case sysfile::Opened::Created: created_ = true; break;
    case sysfile::Opened::Failed:
      if (settings && !create) {
        const int code = sysfile::LastError();
        if (sysfile::IsDenial(code)) return ReplaceOutcome::WriteProtected;
        if (expected != nullptr && expected->exists && !IdentityOf(path).exists) return ReplaceOutcome::Changed;
      }
      return Fail();
  }
  if (!sysfile::Describe(target_, facts_)) return Fail();
  if (!facts_.regular) {
    // A FIFO, a terminal, /dev/null: there is nothing to replace.
    if (settings) return Fail(sysfile::Why::NotRegular);
    way_ = ReplaceWay::Straight;
    return ReplaceOutcome::Done;
  }
  if (settings) {
    // A settings file that no one may write (0444) is the operator's way to
    // freeze it, also for root, whom the system lets write anything.
    if (facts_.frozen && !created_) {
      Abandon();
      return ReplaceOutcome::WriteProtected;
    }
    // Runs take turns: the file is checked and written back under the
    // exclusive lock, and read under the shared one.
    // A file system without locks (some network shares) is written as
    // before, with the checks below alone.
    if (sysfile::Lock(target_, true, sysfile::kLockWaitMs) == sysfile::Locked::Busy) {
      Abandon();
      return ReplaceOutcome::Locked;
    }
    // What the lock's holder did meanwhile counts.
    if (!sysfile::Describe(target_, facts_)) return Fail();
    const bool as_read = created_ || (expected != nullptr && facts_.identity == *expected);
    if (!as_read) {
      Abandon();
      return ReplaceOutcome::Changed;
    }
  }

  // Every name of a hard-linked file must keep showing the same contents.
  if (facts_.links > 1) return StageInPlace();
  placed_ = sysfile::FindPlace(target_, path, page_, place_);
  if (!placed_ || !sysfile::CreateFresh(&place_, fresh_)) return StageInPlace();
  // What can't be carried over to a new file makes the old one be written in
  // place instead.
  if (!sysfile::CarryOver(target_, facts_, fresh_.file)) {
    sysfile::Discard(&place_, fresh_);
    return StageInPlace();
  }
  way_ = ReplaceWay::Replace;
  return ReplaceOutcome::Done;
}

ReplaceOutcome FileReplacement::StageInPlace() {
  // The new contents are staged whole before the old file changes: so a
  // failed run leaves the old file as it was, and the room the copy needs is
  // known, and reserved, before its first byte is written.
  // In the file's folder where it can be, else wherever the system keeps
  // temporary files.
  if (!placed_) placed_ = sysfile::FindPlace(target_, path_, page_, place_);
  if (!(placed_ && sysfile::CreateFresh(&place_, fresh_)) && !sysfile::CreateFresh(nullptr, fresh_)) return Fail();
  way_ = ReplaceWay::InPlace;
  return ReplaceOutcome::Done;
}

bool FileReplacement::Write(const char* data, std::size_t size) {
  const sysfile::Native file = way_ == ReplaceWay::Straight ? target_ : fresh_.file;
  if (way_ == ReplaceWay::None || !sysfile::Write(file, data, size)) {
    if (way_ == ReplaceWay::None) sysfile::SetError(sysfile::Why::NotOpen);
    error_ = sysfile::ErrorText(sysfile::LastError());
    return false;
  }
  written_ += size;
  // Each stretch is written out to disk as soon as it is complete, so that
  // the disk works while the page is still being made and the final flush
  // has only the last stretch left to wait for. At 1 MiB a station's page of
  // a few MiB is mostly on its way before the end; a 190 MB page measured
  // the same as with 8 MiB stretches.
  constexpr std::uint64_t kStretch = 1u << 20;
  if (way_ != ReplaceWay::Straight && written_ - started_ >= kStretch) {
    sysfile::StartWriteOut(file, started_, written_ - started_);
    started_ = written_;
  }
  return true;
}

ReplaceOutcome FileReplacement::Commit() {
  switch (way_) {
    case ReplaceWay::None: return Fail(sysfile::Why::NotOpen);
    case ReplaceWay::Straight: {
      // close() may report a deferred write error (NFS, a quota); it counts.
      if (!sysfile::Sync(target_)) return Fail();
      Abandon();
      return ReplaceOutcome::Done;
    }
    case ReplaceWay::Replace: {
      if (!sysfile::Sync(fresh_.file)) return Fail();
      switch (sysfile::Publish(place_, fresh_, target_, facts_, purpose_ == ReplacePurpose::Settings)) {
        case sysfile::Published::Done:
          created_ = false;
          Abandon();
          return ReplaceOutcome::Done;
        case sysfile::Published::Changed: Abandon(); return ReplaceOutcome::Changed;
        case sysfile::Published::Failed: return Fail();
        case sysfile::Published::Refused: break;  // copied in place below
      }
      break;
    }
    case ReplaceWay::InPlace: break;
  }
  // The settings file only ever gains keys: a shorter one would have lost
  // the operator's bytes.
  if (purpose_ == ReplacePurpose::Settings && written_ < facts_.identity.size) return Fail(sysfile::Why::Shorter);
  if (!sysfile::Reserve(target_, written_) || !sysfile::CopyOver(fresh_.file, target_, written_, true) ||
      !sysfile::Sync(target_)) {
    return Fail();
  }
  created_ = false;
  Abandon();
  return ReplaceOutcome::Done;
}

void FileReplacement::Abandon() {
  if (fresh_.file != sysfile::kNoFile || !fresh_.name.empty()) sysfile::Discard(placed_ ? &place_ : nullptr, fresh_);
  // An empty file this run created for a page it never made goes again.
  if (created_ && target_ != sysfile::kNoFile) {
    sysfile::Place place;
    if (placed_ || sysfile::FindPlace(target_, path_, page_, place)) sysfile::Unlink(placed_ ? place_ : place, target_);
    sysfile::ClosePlace(place);
  }
  created_ = false;
  sysfile::Close(target_);
  sysfile::ClosePlace(place_);
  placed_ = false;
  facts_ = sysfile::Facts();
  written_ = started_ = 0;
  way_ = ReplaceWay::None;
}

}  // namespace cr
