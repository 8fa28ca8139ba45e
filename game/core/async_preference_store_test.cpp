/*
 * Tests the store's hand-over between the game thread and its writer thread by controlling when
 * the wrapped store's flush may finish. Closing the gate and waiting until the writer has entered
 * it fixes a text in the being-written stage, so the tests can place newer texts behind it without
 * sleeping. The last test runs over real files instead and reads them back through a new store.
 */
#include "game/core/async_preference_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "game/core/log.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// A memory store whose flushes can be held at a gate and made to fail, recording what each flush
// made permanent under "k".
class GatedStore : public MemoryPreferenceStore {
 public:
  bool Flush() override {
    std::unique_lock lock(m_);
    // Counted before the gate, so a test can tell that the writer has arrived while it is still
    // held. The wait below releases the mutex, which lets Open and the other controls run
    // meanwhile.
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    // The failure applies to one flush and returns before the base flush, so nothing becomes
    // permanent and flushedK gets no entry.
    if (failNext_) {
      failNext_ = false;
      return false;
    }
    const bool ok = MemoryPreferenceStore::Flush();
    flushedK.push_back(Flushed("k").value_or("<none>"));
    return ok;
  }
  void Close() { std::lock_guard lock(m_); open_ = false; }
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    changed_.notify_all();
  }
  // The count runs over the store's whole life, so n is the total number of flushes entered, not
  // the number still to come.
  void WaitUntilEntered(int n) {
    std::unique_lock lock(m_);
    changed_.wait(lock, [&] { return entered_ >= n; });
  }
  void FailNext() { std::lock_guard lock(m_); failNext_ = true; }
  std::vector<std::string> flushedK;  // read once the writer is idle

 private:
  std::mutex m_;
  std::condition_variable changed_;
  bool open_ = true, failNext_ = false;
  int entered_ = 0;
};

TEST(AsyncPreferenceStore, TheNewestTextWinsGetSeesItAtOnceAndClosingWaitsForTheWriter) {
  // Declared outside the block so that it outlives the async store, whose destructor still writes
  // to it.
  GatedStore inner;
  {
    AsyncPreferenceStore store(inner);
    inner.Close();
    store.Set("k", "1");
    ASSERT_TRUE(store.Flush());
    inner.WaitUntilEntered(1);  // the writer holds "1" at the gate
    // With the writer held, both texts go through the same handed-over place, and "3" replaces "2"
    // there.
    for (const char* text : {"2", "3"}) {
      store.Set("k", text);
      ASSERT_TRUE(store.Flush());
    }
    store.Set("k", "4");  // not flushed: never written
    EXPECT_THAT(store.Get("k"), Optional(std::string("4")));
    store.Delete("other");
    EXPECT_EQ(store.Get("other"), std::nullopt);
    // Replaces "4" among the changes not yet handed over. No Flush follows, so the final "3" on
    // record comes from the earlier hand-over.
    store.Set("k", "3");
    // Must come before the block ends: the destructor joins the writer, which would otherwise wait
    // at the gate for ever.
    inner.Open();
  }
  EXPECT_THAT(inner.flushedK, ElementsAre("1", "3")) << "2 was replaced before the writer got to it";
  EXPECT_THAT(inner.Flushed("k"), Optional(std::string("3")));
}

// The auto save asks whether the record changed before saving it: the answer is the newest text,
// wherever it is on its way to the file.
TEST(AsyncPreferenceStore, HoldsAnswersForTheNewestTextAtEveryStage) {
  GatedStore inner;
  inner.Set("k", "stored");
  // Calls the base version directly, so this text skips the gate and doesn't appear in flushedK.
  inner.MemoryPreferenceStore::Flush();
  AsyncPreferenceStore store(inner);
  EXPECT_TRUE(store.Holds("k", "stored"));
  inner.Close();
  store.Set("k", "being written");
  ASSERT_TRUE(store.Flush());
  // Without this wait "handed over" could replace the first text before the writer took it, and
  // the stages would not be distinct.
  inner.WaitUntilEntered(1);
  EXPECT_TRUE(store.Holds("k", "being written"));
  EXPECT_FALSE(store.Holds("k", "stored"));
  store.Set("k", "handed over");
  ASSERT_TRUE(store.Flush());
  EXPECT_TRUE(store.Holds("k", "handed over"));
  store.Set("k", "set");
  EXPECT_TRUE(store.Holds("k", "set"));
  EXPECT_FALSE(store.Holds("k", "handed over"));
  store.Delete("k");
  // A deletion leaves an empty text in its change, but a deleted key doesn't count as holding an
  // empty text.
  EXPECT_FALSE(store.Holds("k", ""));
  EXPECT_FALSE(store.Holds("k", "set"));
  store.Set("k", "last");
  ASSERT_TRUE(store.Flush());
  inner.Open();
  store.Drain();
  EXPECT_TRUE(store.Holds("k", "last"));
  EXPECT_THAT(inner.flushedK, ElementsAre("being written", "last"));
}

TEST(AsyncPreferenceStore, AFailedWriteIsReportedByTheNextFlushAndWrittenAgain) {
  GatedStore inner;
  AsyncPreferenceStore store(inner);
  inner.FailNext();
  store.Set("k", "kept");
  ASSERT_TRUE(store.Flush());
  // The failure is known once the writer is done; by then the text is back among the pending
  // changes.
  store.Drain();
  EXPECT_EQ(inner.Flushed("k"), std::nullopt);
  // This call both reports the failure and hands "kept" over again, and it clears the flag, so the
  // last Flush below returns true.
  EXPECT_FALSE(store.Flush()) << "the failure of the last background write";
  store.Drain();
  EXPECT_THAT(inner.Flushed("k"), Optional(std::string("kept")));
  EXPECT_TRUE(store.Flush());
}

TEST(AsyncPreferenceStore, OverTheFileStoreTheNextRunReadsWhatWasFlushedWithItsBackup) {
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / "asyncstore-XXXXXX").string();
  // Fills in the X's within the string itself, so the path is taken from it afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  {
    FilePreferenceStore file(folder);
    AsyncPreferenceStore store(file);
    store.Set("k", "one");
    ASSERT_TRUE(store.Flush());
    store.Drain();  // else "two" may replace "one" before it is written, leaving no backup
    store.Set("k", "two");
    ASSERT_TRUE(store.Flush());
    // GetBackup drains first, so "two" is already written when "three" is handed over and becomes
    // the next backup.
    EXPECT_THAT(store.GetBackup("k"), Optional(std::string("one")));
    store.Set("k", "three");
    ASSERT_TRUE(store.Flush());
  }
  // Opened after the block has closed the async store, whose destructor waits until "three" is
  // written.
  FilePreferenceStore next(folder);
  EXPECT_THAT(next.Get("k"), Optional(std::string("three")));
  EXPECT_THAT(next.GetBackup("k"), Optional(std::string("two")));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orv
