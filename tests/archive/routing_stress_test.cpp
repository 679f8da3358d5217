// The router and the file table under load: a whole asset list (a dozen
// files of a few hundred KB, coded and stored plain, and plain files beside
// the archive) loaded from many threads at once and through the library's
// own background-loading pool, again and again, every byte compared; and
// the library's end while loads are in flight, which must join the loaders
// before the archives they read are closed. Built to run under
// ThreadSanitizer as well (select with ctest -R RoutingStress).
#include <atomic>
#include <thread>

#include "platform/core/internal.h"
#include "routing_fixture.h"

namespace {

using routing::Bytes;

struct Asset {
  std::u16string path;  // as the game asks for it
  Bytes data;
};

constexpr int TestKind = 9;  // a handle kind of this test's own, without a deleter

// 0 when the file loads whole through the installed table and equals the
// asset.
int LoadAndCompare(const Asset& asset) {
  uint8_t* data = nullptr;
  int64_t size = 0;
  if (FileLoadWhole(asset.path.c_str(), &data, &size) != 0) return -1;
  int same =
      size == int64_t(asset.data.size()) && (size == 0 || memcmp(data, asset.data.data(), size_t(size)) == 0);
  MemFree(data);
  return same ? 0 : -1;
}

class RoutingStress : public routing::GameFolder {
 protected:
  std::vector<Asset> assets;

  void SetUp() override {
    GameFolder::SetUp();
    std::vector<fixture::File> files;
    const char16_t* names[] = {u"texture/titlelogo.png", u"texture/titlebackground.png",
                               u"texture/frame1.png",    u"texture/frame2.png",
                               u"texture/frame3.png",    u"bgm/title.mp3",
                               u"bgm/gamemain.mp3",      u"se/select1.mp3",
                               u"se/select2.mp3",        u"se/get.mp3",
                               u"se/spout.wav",          u"se/gameover.mp3"};
    for (int i = 0; i < 12; i++) {
      size_t size = 100000 + size_t(i) * 25000;
      fixture::File f;
      f.path = names[i];
      // Images and MP3s are compressed already (stored plain, streamed);
      // the WAV and one texture code well (decoded whole at the open).
      if (i == 10 || i == 1) {
        f.data = i == 10 ? fixture::Skewed(size, 100 + i) : fixture::Text(size, 100 + i);
      } else {
        f.data = fixture::Noise(size, 100 + i);
        f.plain = 1;
      }
      files.push_back(f);
      assets.push_back({u"data/" + f.path, f.data});
    }
    routing::WriteArchive("data.bin", files);
    assets.push_back({u"Animal/list.txt", Bytes{'l', 'i', 's', 't'}});
    assets.push_back({u"data/se/extra.txt", Bytes{'e', 'x', 't', 'r', 'a'}});
  }
};

TEST_F(RoutingStress, WholeAssetListFromManyThreadsAtOnceRepeated) {
  constexpr int Threads = 8;
  constexpr int Rounds = 3;
  std::atomic<int> failures{0}, loads{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; t++) {
    threads.emplace_back([&, t] {
      ready++;
      while (ready.load() < Threads) std::this_thread::yield();
      for (int round = 0; round < Rounds; round++) {
        for (size_t i = 0; i < assets.size(); i++) {
          // Each thread walks the list from its own place.
          const Asset& asset = assets[(i + size_t(t) * 3) % assets.size()];
          if (LoadAndCompare(asset) != 0) failures++;
          loads++;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(loads.load(), Threads * Rounds * int(assets.size()));
  EXPECT_EQ(ArchiveManager.handleCount, 0);
  EXPECT_EQ(ArchiveManager.archiveCount, 1) << "data.bin opened once and shared";
  for (int i = 0; i < ArchiveSlotCount; i++) {
    if (ArchiveManager.slots[i]) {
      EXPECT_EQ(ArchiveManager.slots[i]->refCount, 0);
    }
  }
}

struct Job {
  const Asset* asset;
  std::atomic<int>* failures;
  std::atomic<int>* done;
};

int WorkJob(void* ctx) {
  auto* job = static_cast<Job*>(ctx);
  int result = LoadAndCompare(*job->asset);
  if (result != 0) (*job->failures)++;
  (*job->done)++;
  return result;
}

void* FinishJob(void* ctx) {
  delete static_cast<Job*>(ctx);
  static int object;
  return &object;
}

void DiscardJob(void* ctx) {
  delete static_cast<Job*>(ctx);
}

TEST_F(RoutingStress, BackgroundLoadsOnTheLibrarysLoaderPool) {
  AsyncSetEnabled(1);
  std::atomic<int> failures{0}, done{0};
  std::vector<int> handles;
  for (int round = 0; round < 4; round++) {
    for (const Asset& asset : assets) {
      int handle = HandleCreate(TestKind, nullptr, HandleLoading);
      ASSERT_NE(handle, -1);
      handles.push_back(handle);
      AsyncSubmit(handle, AsyncJob{WorkJob, FinishJob, DiscardJob, new Job{&asset, &failures, &done}});
    }
  }
  while (AsyncPendingCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int handle : handles) {
    EXPECT_EQ(AsyncHandleState(handle), 0);
    HandleRelease(handle);
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(done.load(), int(handles.size()));
  EXPECT_EQ(ArchiveManager.handleCount, 0);
}

TEST_F(RoutingStress, TheEndJoinsTheLoadersBeforeTheArchivesClose) {
  for (int attempt = 0; attempt < 3; attempt++) {
    AsyncSetEnabled(1);
    std::atomic<int> failures{0}, done{0};
    std::vector<int> handles;
    for (int round = 0; round < 3; round++) {
      for (const Asset& asset : assets) {
        int handle = HandleCreate(TestKind, nullptr, HandleLoading);
        ASSERT_NE(handle, -1);
        handles.push_back(handle);
        AsyncSubmit(handle, AsyncJob{WorkJob, FinishJob, DiscardJob, new Job{&asset, &failures, &done}});
      }
    }
    // Some loads are inside the archive layer now: the end must let them
    // finish before the archives go away.
    while (done.load() == 0) std::this_thread::yield();
    SysEnd();
    EXPECT_EQ(failures.load(), 0) << "every load that ran read the right bytes";
    EXPECT_EQ(ArchiveManager.archiveCount, 0);
    EXPECT_EQ(ArchiveManager.handleCount, 0) << "no loader was left inside an open";
    AsyncPoll();
    for (int handle : handles) HandleRelease(handle);
    ASSERT_EQ(SysStart(), 0);
  }
}

}  // namespace
