// Which road a file takes and what is refused, written once for every system
// over the primitives of os/replacefile_system.h.
#include "publish/replacefile.h"

#include <functional>

namespace cr {

FileReplacement::~FileReplacement() { Abandon(); }

ReplaceOutcome FileReplacement::Fail(Failure error) {
  error_ = error;
  Abandon();
  return ReplaceOutcome::Failed;
}

ReplaceOutcome FileReplacement::Open(const std::string& path, ReplacePurpose purpose, const CodePage& page,
                                     const FileIdentity* expected) {
  Abandon();
  purpose_ = purpose;
  path_ = path;
  page_ = page;
  error_ = Failure();
  notes_.clear();
  const bool settings = purpose == ReplacePurpose::Settings;
  // A settings file that was there when read must still be there: one that
  // has gone meanwhile was the operator's doing.
  const bool create = !settings || expected == nullptr || !expected->exists;

  // The system decides whether the file may be written, here and nowhere else.
  if (const SystemError error = system_.OpenTarget(path, create, !settings, target_, created_)) {
    if (settings && !create) {
      if (IsDenial(error)) return ReplaceOutcome::WriteProtected;
      if (expected != nullptr && expected->exists && !IdentityOf(path).exists) return ReplaceOutcome::Changed;
    }
    return Fail(error);
  }
  if (const SystemError error = system_.Describe(target_, facts_)) return Fail(error);
  if (!facts_.regular) {
    // A FIFO, a terminal, /dev/null: there is nothing to replace.
    if (settings) return Fail(Refusal(Cause::NotRegular, "Describe"));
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
    // Runs take turns: the file is checked and written back in this run's
    // turn, and read in a shared one. Where there are no turns (a file
    // system without locks, a folder where no turn file can be made), it is
    // written with the checks below alone.
    if (IsBusy(TakeTurn())) {
      Abandon();
      return ReplaceOutcome::Locked;
    }
    // What the lock's holder did meanwhile counts.
    if (const SystemError error = system_.Describe(target_, facts_)) return Fail(error);
    const bool as_read = created_ || (expected != nullptr && facts_.identity == *expected);
    if (!as_read) {
      Abandon();
      return ReplaceOutcome::Changed;
    }
  }

  // Leftovers of killed runs go whichever road this run takes: it is the
  // next run in the folder that cleans up after a killed one.
  Sweep();
  // Every name of a hard-linked file must keep showing the same contents.
  if (facts_.links > 1) return StageInPlace(true);
  // Where no new file can be made beside the old one, the old one is
  // written in place, staged elsewhere.
  if (!FindLocation() || MakeFresh(place_, false)) return StageInPlace(false);
  // What can't be carried over to a new file makes the old one be written in
  // place instead.
  if (system_.CarryOver(target_, facts_, fresh_.file)) {
    system_.Discard(&place_, fresh_);
    return StageInPlace(true);
  }
  way_ = ReplaceWay::Replace;
  return ReplaceOutcome::Done;
}

ReplaceOutcome FileReplacement::StageInPlace(bool beside) {
  // The new contents are staged whole before the old file changes: so a
  // failed run leaves the old file as it was, and the room the copy needs is
  // known, and reserved, before its first byte is written.
  // In the file's folder where it can be, else wherever the system keeps
  // temporary files.
  if (!beside || !FindLocation() || MakeFresh(place_, false)) {
    sysfile::Location temp;
    SystemError error = system_.TempLocation(temp);
    if (!error) error = MakeFresh(temp, true);
    system_.CloseLocation(temp);
    if (error) return Fail(error);
  }
  way_ = ReplaceWay::InPlace;
  return ReplaceOutcome::Done;
}

namespace {

// Calls `make` with new names for files of `place`, of at most `name_max`
// bytes, until one is not taken; its last error.
SystemError WithNewName(const sysfile::Location& place, std::size_t name_max,
                        const std::function<SystemError(const std::string&)>& make) {
  SystemError error;
  for (int attempt = 0; attempt < 16; ++attempt) {
    error = make(sysfile::NewFileName(place.name, name_max));
    if (!IsTaken(error)) break;
  }
  return error;
}

}  // namespace

SystemError FileReplacement::MakeFresh(const sysfile::Location& place, bool temporary) {
  system_.Discard(placed_ ? &place_ : nullptr, fresh_);
  // A new file beside the old one gets a name sooner or later, and in an
  // append-only folder a name once made could never be removed again.
  if (!temporary && system_.IsAppendOnly(place)) return Refusal(Cause::AppendOnly, "IsAppendOnly");
  // An unnamed file first: nothing is left of it when the run dies before it
  // is linked in, whole.
  const SystemError unnamed = system_.CreateUnnamed(place, !temporary, fresh_);
  if (!IsUnsupported(unnamed)) return unnamed;
  const SystemError error = WithNewName(
      place, system_.NameMax(place), [&](const std::string& name) { return system_.CreateNamed(place, name, fresh_); });
  // Staging in the system's temporary folder needs no name.
  if (!error && temporary) system_.DropName(place, fresh_);
  return error;
}

bool FileReplacement::FindLocation() {
  if (placed_) return true;
  // The name must hold the very file opened; anything else (a name that
  // moved on, a file opened by some other way) is not replaced by name.
  FileIdentity held;
  placed_ = !system_.FindLocation(target_, path_, page_, place_) && !system_.HeldIdentity(target_, held) &&
            SameFile(system_.IdentityAt(place_, place_.name), held);
  if (!placed_) system_.CloseLocation(place_);
  return placed_;
}

void FileReplacement::Sweep() {
  if (!FindLocation()) return;
  // In a turn, so that an old file out of its place for the moment of
  // another run's exchange is never taken for a leftover. A turn held by
  // another means a run is at that moment: the next run sweeps.
  const bool in_turn = turn_ != kNoFile;
  if (!in_turn && IsBusy(system_.TakeTurn(place_, facts_.owner, true, !system_.IsAppendOnly(place_), false, turn_))) {
    return;
  }
  std::vector<std::string> left_alone;
  system_.SweepLeftovers(place_, facts_, left_alone);
  if (!in_turn) system_.EndTurn(place_, turn_, true);
  // Names planted by the thousand in a shared folder must not flood the log:
  // a few show what is there, a count says the rest.
  for (std::size_t i = 0; i < left_alone.size() && i < kNamedLeftAlone; ++i) {
    notes_.push_back(left_alone[i] + " is named like a leftover of a killed run but is not one; left alone");
  }
  if (left_alone.size() > kNamedLeftAlone) {
    const std::size_t more = left_alone.size() - kNamedLeftAlone;
    std::string folder = place_.folder_path;
    if (folder.empty()) folder = ".";
    if (folder.size() > 1) folder.pop_back();  // its separator
    notes_.push_back(folder + ": " + std::to_string(more) +
                     (more == 1 ? " more file named like a leftover of a killed run but not one"
                                : " more files named like leftovers of killed runs but not ones") +
                     "; left alone, not shown");
  }
}

bool FileReplacement::Write(const char* data, std::size_t size) {
  const NativeFile file = way_ == ReplaceWay::Straight ? target_ : fresh_.file;
  const SystemError error =
      way_ == ReplaceWay::None ? Refusal(Cause::NotOpen, "Write") : system_.Write(file, data, size);
  if (error) {
    error_ = error;
    return false;
  }
  written_ += size;
  // Each stretch is written out to disk as soon as it is complete, so that
  // the disk works while the page is still being made and the final flush
  // has only the last stretch left to wait for. At 1 MiB a station's page of
  // a few MiB is mostly on its way before the end (bench/README.md, "Writing
  // out in stretches").
  constexpr std::uint64_t kStretch = 1u << 20;
  if (way_ != ReplaceWay::Straight && written_ - started_ >= kStretch) {
    system_.StartWriteOut(file, started_, written_ - started_);
    started_ = written_;
  }
  // A long file is also flushed in stretches, by a thread of its own, while
  // the rest is made: a disk that keeps what it is sent in a cache of its own
  // (as does the host of a virtual one) writes that cache out only when
  // flushed, and a single flush at the end would wait for all of it (a large
  // share of a long page's time; bench/README.md). Below a few tens of MiB a
  // flush is mostly its fixed cost, and the one at the end is enough. (Only the new file of a
  // replacement: a file staged for a copy in place never needs to be on disk.)
  constexpr std::uint64_t kFlushFrom = 32u << 20, kFlushStretch = 16u << 20;
  if (system_.FlushesBesideWrites() && way_ == ReplaceWay::Replace && written_ >= kFlushFrom &&
      written_ - flushed_ >= kFlushStretch) {
    if (!flushing_) {
      const sysfile::Primitives& system = system_;
      flushing_ = std::make_unique<BackgroundJob>([&system, file] { return system.Sync(file); });
    }
    flushing_->Ask();
    flushed_ = written_;
  }
  return true;
}

SystemError FileReplacement::StopFlushing() {
  const SystemError error = flushing_ ? flushing_->Finish() : SystemError();
  flushing_.reset();
  flushed_ = 0;
  return error;
}

ReplaceOutcome FileReplacement::Commit() {
  if (way_ == ReplaceWay::Replace) {
    // The last flush runs beside a stretch's flush still under way; an error
    // either met counts (the system reports an error to one flush only).
    if (const SystemError error = system_.Sync(fresh_.file)) {
      StopFlushing();
      return Fail(error);
    }
  }
  if (const SystemError error = StopFlushing()) return Fail(error);
  if (way_ == ReplaceWay::Replace || way_ == ReplaceWay::InPlace) {
    // Runs that put a page in place at once take turns (the settings file's
    // turn is held since Open), from the check that the name still holds the
    // old page to its removal: so the one run that replaces a page is the
    // one that finds it still there, no run ever swaps another's page back
    // out, no run's leftover sweep takes an old page for a leftover while it
    // is out of its place, and copies in place never interleave. Only what
    // an account that may write the page can open decides the turn: a
    // reader's lock of the page itself counts for nothing. Where there are
    // no turns, the checks of identity alone.
    if (purpose_ == ReplacePurpose::Page && IsBusy(TakeTurn())) {
      Abandon();
      return ReplaceOutcome::Locked;
    }
    if (Unsettled()) {
      Abandon();
      return ReplaceOutcome::Unsettled;
    }
  }
  switch (way_) {
    case ReplaceWay::None: return Fail(Refusal(Cause::NotOpen, "Commit"));
    case ReplaceWay::Straight: {
      // close() may report a deferred write error (NFS, a quota); it counts.
      if (const SystemError error = system_.Sync(target_)) return Fail(error);
      Abandon();
      return ReplaceOutcome::Done;
    }
    case ReplaceWay::Replace: {
      bool refused = false;
      const ReplaceOutcome published = Publish(refused);
      if (published != ReplaceOutcome::Done) return published;
      if (!refused) {
        created_ = false;
        Abandon();
        return ReplaceOutcome::Done;
      }
      break;  // copied in place below
    }
    case ReplaceWay::InPlace: break;
  }
  // The settings file only ever gains keys: a shorter one would have lost
  // the operator's bytes.
  if (purpose_ == ReplacePurpose::Settings && written_ < facts_.identity.size)
    return Fail(Refusal(Cause::WouldShrink, "Commit"));
  // Written in place, a file can't change in one step: the copy is a single
  // write where memory allows, and a full disk is found before any old byte
  // changes, by the reservation or, where the file system has none, by
  // writing what lies past the old end first.
  const SystemError room = system_.Reserve(target_, written_);
  if (room && !IsUnsupported(room)) return Fail(room);
  if (const SystemError error = system_.CopyOver(fresh_.file, target_, written_, true, IsUnsupported(room))) {
    return Fail(error);
  }
  if (const SystemError error = system_.Sync(target_)) return Fail(error);
  created_ = false;
  Abandon();
  return ReplaceOutcome::Done;
}

ReplaceOutcome FileReplacement::Publish(bool& refused) {
  refused = false;
  if (const SystemError error = system_.GiveOldMode(fresh_.file, facts_)) return Fail(error);
  if (fresh_.name.empty()) {
    const SystemError error = WithNewName(
        place_, system_.NameMax(place_), [&](const std::string& name) { return system_.LinkIn(place_, name, fresh_); });
    if (error) return Fail(error);
  }
  // From here on the new file outlives the run: it is whole.
  if (const SystemError error = system_.MakeLasting(fresh_)) return Fail(error);
  const auto changed = [this] {
    Abandon();
    return ReplaceOutcome::Changed;
  };
  // What comes out must be the file opened (and, for the settings file, as
  // it was read): an operator's save made meanwhile is put back. Like is
  // compared with like: the open file now with the open file then, each read
  // as Describe reads it, and names with the open file, each read as
  // IdentityAt reads them (a system or a test's clock may tell one call's
  // times apart from another's).
  const bool exact = purpose_ == ReplacePurpose::Settings;
  sysfile::FileStatus now;
  FileIdentity held;
  if (const SystemError error = system_.Describe(target_, now)) return Fail(error);
  if (const SystemError error = system_.HeldIdentity(target_, held)) return Fail(error);
  if (exact && (now.identity.size != facts_.identity.size || now.identity.modified != facts_.identity.modified)) {
    return changed();
  }
  const auto is_old = [&](const FileIdentity& at) { return exact ? at == held : SameFile(at, held); };
  // Another run that replaced the page first has put its own there: it
  // stays. (Runs take turns here by the old file's lock, so none can come
  // between this check and the exchange.)
  if (!is_old(system_.IdentityAt(place_, place_.name))) return changed();
  const SystemError exchange = system_.Exchange(place_, fresh_.name);
  if (!exchange) {
    if (!is_old(system_.IdentityAt(place_, fresh_.name))) {
      if (const SystemError error = system_.Exchange(place_, fresh_.name)) return Fail(error);
      return changed();
    }
    system_.Unlink(place_, fresh_.name, target_);  // the old file, out of its place
  } else if (!IsUnsupported(exchange)) {
    if (!system_.Refuses(exchange)) return Fail(exchange);
    refused = true;
    return ReplaceOutcome::Done;
  } else {
    // No exchange here: the check above and the rename are two steps, with
    // an operator's save made between them lost.
    const bool reopen = !system_.RenamesOpenFiles();
    if (reopen) {
      system_.Close(fresh_.file);
      system_.Close(target_);
    }
    if (const SystemError error = system_.Rename(place_, fresh_.name)) {
      if (!system_.Refuses(error)) return Fail(error);
      refused = true;
      if (!reopen) return ReplaceOutcome::Done;
      // Both files again, to copy the new over the old, which must still be
      // the file opened at first.
      bool created = false;
      const SystemError target = system_.OpenTarget(path_, false, false, target_, created);
      const SystemError staged = system_.Reopen(place_, fresh_);
      if (target || staged) return Fail(target ? target : staged);
      FileIdentity again;
      if (system_.HeldIdentity(target_, again) || !SameFile(again, facts_.identity)) return changed();
      return ReplaceOutcome::Done;
    }
  }
  fresh_.name.clear();
  system_.SyncFolder(place_);
  return ReplaceOutcome::Done;
}

SystemError FileReplacement::TakeTurn() {
  if (turn_ != kNoFile) return SystemError();
  if (!FindLocation()) return SystemError();
  // A turn file made in an append-only folder could never be removed again:
  // one is used there only where it is already.
  const SystemError error = system_.TakeTurn(place_, facts_.owner, true, !system_.IsAppendOnly(place_), true, turn_);
  // The old file's own lock as well, without waiting and whoever else holds
  // it: what marks it a live run's while it is out of its place, for the
  // sweeps of runs that have no turns here.
  if (!IsBusy(error)) system_.TryLock(target_, true);
  return IsBusy(error) ? error : SystemError();
}

bool FileReplacement::Unsettled() const {
  // An operator's save that empties the file first and writes it after (a
  // shell's `>`, some editors over a share) may be under way: what it still
  // writes would go to the old file once this one took its place. The file
  // system's own clock, read from the new file just written, tells how long
  // ago the file changed, whatever the clock of the machine or of the run.
  if (purpose_ != ReplacePurpose::Settings || created_ || facts_.identity.size != 0) return false;
  return ChangedMomentsAgo(facts_.identity.modified);
}

bool FileReplacement::ChangedMomentsAgo(std::int64_t modified) const {
  constexpr std::int64_t kSettleSeconds = 10;
  if (fresh_.file == kNoFile) return false;
  const FileIdentity now = IdentityOf(fresh_.file);
  const std::int64_t since = now.modified - modified;
  return now.exists && since < kSettleSeconds * sysfile::kModifiedPerSecond &&
         since > -kSettleSeconds * sysfile::kModifiedPerSecond;
}

void FileReplacement::Abandon() {
  StopFlushing();  // before the file it flushes is closed
  if (fresh_.file != kNoFile || !fresh_.name.empty()) system_.Discard(placed_ ? &place_ : nullptr, fresh_);
  // An empty file this run created for a page it never made goes again; one
  // that is no longer empty is someone else's by now.
  if (created_ && target_ != kNoFile && IdentityOf(target_).size == 0) {
    sysfile::Location place;
    if (placed_ || !system_.FindLocation(target_, path_, page_, place)) {
      const sysfile::Location& at = placed_ ? place_ : place;
      system_.Unlink(at, at.name, target_);
    }
    system_.CloseLocation(place);
  }
  created_ = false;
  system_.EndTurn(place_, turn_, true);
  system_.Close(target_);
  system_.CloseLocation(place_);
  placed_ = false;
  facts_ = sysfile::FileStatus();
  written_ = started_ = 0;
  way_ = ReplaceWay::None;
}

}  // namespace cr
