// The high-score table and save.dat, with real files in a temporary working
// folder: creation, loading, each refusal, a score entering at each place,
// the other modes' bytes unchanged, a failed write that keeps the old file,
// and the places a save.dat may be in (behind links, in folders that take no
// new file, under a bind mount, beside what a killed write left).
#include "game/scores.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "game/resolve.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/folder_names.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The file's layout written out independently of the game's code.
std::string Little(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; i++) out += char(value >> (8 * i) & 0xFF);
  return out;
}

std::string FileOf(const ScoreTableRecord& table, uint16_t version = 0x0111) {
  std::string out = "SAVEZBG0" + Little(version, 2);
  for (int n = 0; n < 30; n++) out += Little(uint64_t(table.scores[n / 3][n % 3]), 8);
  for (int n = 0; n < 30; n++) {
    const ScoreTime& t = table.times[n / 3][n % 3];
    for (int32_t f : {t.year, t.month, t.day, t.hour, t.minute, t.second}) out += Little(uint32_t(f), 4);
  }
  return out;
}

// A table whose every value is distinct: scores fall from place 0 to 9.
ScoreTableRecord SampleTable() {
  ScoreTableRecord table{};
  for (int p = 0; p < 10; p++) {
    for (int m = 0; m < 3; m++) {
      table.scores[p][m] = int64_t(1000 * (m + 1) - 100 * p) + (int64_t(m) << 40);
      table.times[p][m] = ScoreTime{2000 + p, m + 1, p + 1, m, p, m + p};
    }
  }
  return table;
}

std::string ReadFile(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return "<none>";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) out.append(buffer, n);
  fclose(file);
  return out;
}

bool SameTable(const ScoreTableRecord& a, const ScoreTableRecord& b) {
  return FileOf(a) == FileOf(b);
}

const uid_t Nobody = 65534;

// In a death test's child: from here on the process runs as the unprivileged
// user nobody, owning nothing it did not own before.
void DropToNobody() {
  if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) exit(92);
}

// In a death test's child: from here on the process is an ordinary player
// who owns the working folder and what it holds, so permission bits hold it
// back even when the suite runs as root.
void BecomePlayer() {
  if (geteuid() != 0) return;
  if (chown(".", Nobody, Nobody) != 0) exit(90);
  for (const std::string& name : FolderNames(".")) {
    if (lchown(name.c_str(), Nobody, Nobody) != 0) exit(91);
  }
  DropToNobody();
}

// The inode and mode of a path (not followed when it is a link).
struct stat StatOf(const char* path, bool follow = true) {
  struct stat info {};
  if ((follow ? stat(path, &info) : lstat(path, &info)) != 0) info.st_ino = 0;
  return info;
}

// In a death test's child: from here on no file grows beyond the given size.
// A write past it fails when the limit's signal is ignored, as on a full
// disk, or else kills the process there (leaving no core file behind).
void LimitFileSize(rlim_t bytes, bool ignoreSignal) {
  if (ignoreSignal) signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = 0;
  setrlimit(RLIMIT_CORE, &limit);
  limit.rlim_cur = limit.rlim_max = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

// In a child: from here on the process sees the mounts in a namespace of its
// own, private, so that what it mounts goes with it.
bool PrivateMounts() {
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Whether this process may bind-mount a file over another (it may be
// refused mounts altogether, as in an unprivileged container).
bool MayBindMount() {
  pid_t child = fork();
  if (child == 0) {
    _exit(PrivateMounts() && mount("/dev/null", "/dev/null", nullptr, MS_BIND, nullptr) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Run inside SysEnd while the library is started (the file layer's end
// hook), so a death test's output shows that its report ended the library.
void NoteLibraryEnd() {
  fputs("[library ended]", stderr);
}

const char ReadRefusedMagic[] =
    "セーブデータの読み込みに失敗しました。\nエラー コード0\n\\[library ended\\]$";
const char ReadRefusedVersion[] =
    "セーブデータの読み込みに失敗しました。\nエラー コード1\n\\[library ended\\]$";
const char WriteFailed[] = "セーブデータの書き込みに失敗しました。\nエラー コード0\n\\[library ended\\]$";

class ScoresTest : public GameTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(EnterTempFolder(&folder_, "scores"), 0);
    GameTest::SetUp();
    SysSetFileLayer(nullptr, NoteLibraryEnd);
    ASSERT_EQ(SysStart(), 0);
  }
  void TearDown() override {
    FakeReset();
    SysSetFileLayer(nullptr, nullptr);
  }
  TempFolder folder_;  // worked in, and removed after each case
};

TEST_F(ScoresTest, AMissingFileIsCreatedWithAnEmptyTable) {
  LoadOrCreateSave();
  std::string file = ReadFile("save.dat");
  ASSERT_EQ(file.size(), 970u);
  EXPECT_EQ(file, "SAVEZBG0\x11\x01" + std::string(960, '\0'));
  EXPECT_EQ(FolderNames("."), std::vector<std::string>{"save.dat"}) << "no temporary file is left";
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(StatOf("save.dat").st_mode & 0777, 0666 & ~mask);
}

TEST_F(ScoresTest, AcceptedFilesLoadAsStoredAndAreNotRewritten) {
  const ScoreTableRecord sample = SampleTable();
  ScoreTableRecord partial{};
  partial.scores[0][0] = sample.scores[0][0];
  partial.scores[0][1] = int64_t(sample.scores[0][1] & 0xFFFF);  // the file ends inside this score
  struct Case {
    const char* what;
    std::string file;
    ScoreTableRecord expected;
  } cases[] = {
      {"version 0x0111", FileOf(sample), sample},
      {"version 0x0100", FileOf(sample, 0x0100), sample},
      {"bytes after the table are ignored", FileOf(sample) + "trailing", sample},
      {"an empty file", "", ScoreTableRecord{}},
      {"a file that ends inside the table", FileOf(sample).substr(0, 10 + 8 + 2), partial},
  };
  for (const Case& c : cases) {
    WriteFile("save.dat", c.file);
    ScoreTable = {};
    LoadOrCreateSave();
    EXPECT_TRUE(SameTable(ScoreTable, c.expected)) << c.what;
    EXPECT_EQ(ReadFile("save.dat"), c.file) << c.what;
  }
}

TEST_F(ScoresTest, RefusedFilesEndTheProgramWithTheirReport) {
  std::string good = FileOf(SampleTable());
  struct Case {
    const char* what;
    std::string file;
    const char* report;
  } cases[] = {
      {"another magic", "SAVEZBG1" + good.substr(8), ReadRefusedMagic},
      {"another magic, before the version is looked at", "XAVEZBG0" + Little(0x0200, 2), ReadRefusedMagic},
      {"version 0x00FF", "SAVEZBG0" + Little(0x00FF, 2) + good.substr(10), ReadRefusedVersion},
      {"version 0x0112", "SAVEZBG0" + Little(0x0112, 2) + good.substr(10), ReadRefusedVersion},
  };
  for (const Case& c : cases) {
    WriteFile("save.dat", c.file);
    EXPECT_EXIT({ LoadOrCreateSave(); }, ::testing::ExitedWithCode(255), c.report) << c.what;
    EXPECT_EQ(ReadFile("save.dat"), c.file) << c.what;
  }
}

// A folder, FIFO or device named save.dat is no save file: the read report,
// at once (a read that waited for a writer would hang the loading screen),
// and the thing itself is left as it was.
TEST_F(ScoresTest, ASaveThatIsNoRegularFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    void (*make)();
    mode_t type;
  } cases[] = {
      {"a folder", [] { ASSERT_EQ(mkdir("save.dat", 0755), 0); }, S_IFDIR},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("save.dat", 0644), 0); }, S_IFIFO},
      {"a read-only FIFO", [] { ASSERT_EQ(mkfifo("save.dat", 0444), 0); }, S_IFIFO},
      {"a link to a device", [] { ASSERT_EQ(symlink("/dev/zero", "save.dat"), 0); }, S_IFCHR},
      {"a link to a FIFO",
       [] {
         ASSERT_EQ(mkfifo("pipe", 0644), 0);
         ASSERT_EQ(symlink("pipe", "save.dat"), 0);
       },
       S_IFIFO},
  };
  for (const Case& c : cases) {
    c.make();
    EXPECT_EXIT(
        {
          alarm(10);  // a wait is a failure, not a hang
          LoadOrCreateSave();
        },
        ::testing::ExitedWithCode(255), ReadRefusedMagic)
        << c.what;
    EXPECT_EQ(StatOf("save.dat").st_mode & S_IFMT, c.type) << c.what;
    ASSERT_EQ(system("rm -rf save.dat pipe"), 0);
  }
}

// A save.dat that exists but may not be written is never replaced.
TEST_F(ScoresTest, AReadOnlySaveEndsInTheWriteReport) {
  const std::string before = FileOf(SampleTable());
  WriteFile("save.dat", before);
  ASSERT_EQ(chmod("save.dat", 0444), 0);
  EXPECT_EXIT(
      {
        BecomePlayer();
        LoadOrCreateSave();
      },
      ::testing::ExitedWithCode(255), WriteFailed);
  EXPECT_EQ(ReadFile("save.dat"), before);
}

TEST_F(ScoresTest, AScoreEntersAtItsPlaceAndOnlyItsModeChanges) {
  const ScoreTableRecord sample = SampleTable();
  const int m = Normal;
  // Normal's column holds 2000, 1900, ..., 1100 (plus 1 << 40).
  const int64_t high = int64_t(1) << 40;
  struct Case {
    int64_t score;
    int place;  // -1: not recorded
  } cases[] = {
      {high + 2001, 0}, {high + 2000, 1},  {high + 1999, 1}, {high + 1550, 5}, {high + 1500, 6},
      {high + 1101, 9}, {high + 1100, -1}, {high + 5, -1},   {0, -1},
  };
  for (const Case& c : cases) {
    ScoreTable = sample;
    const std::string before = FileOf(sample);
    WriteFile("save.dat", before);
    struct stat old;
    ASSERT_EQ(stat("save.dat", &old), 0);
    CurrentGameMode = m;
    Score = c.score;
    LocalDateTime t0, t1;
    TimeLocalDate(&t0);
    RecordScore();
    TimeLocalDate(&t1);
    ScoreTableRecord expected = sample;
    if (c.place >= 0) {
      for (int q = 9; q > c.place; q--) {
        expected.scores[q][m] = sample.scores[q - 1][m];
        expected.times[q][m] = sample.times[q - 1][m];
      }
      expected.scores[c.place][m] = c.score;
      const ScoreTime& got = ScoreTable.times[c.place][m];
      bool matches = false;
      for (const LocalDateTime& t : {t0, t1}) {
        matches |= got.year == t.year && got.month == t.month && got.day == t.day && got.hour == t.hour &&
                   got.minute == t.minute && got.second == t.second;
      }
      EXPECT_TRUE(matches) << "the score's time is the local time of recording";
      expected.times[c.place][m] = got;
    }
    EXPECT_TRUE(SameTable(ScoreTable, expected)) << "score " << c.score;
    std::string after = ReadFile("save.dat");
    EXPECT_EQ(after, c.place >= 0 ? FileOf(expected) : before) << "score " << c.score;
    if (c.place < 0) {
      struct stat now;
      ASSERT_EQ(stat("save.dat", &now), 0);
      EXPECT_EQ(now.st_ino, old.st_ino) << "a score that enters nowhere leaves the file untouched";
    }
    // The bytes of the other two modes stay as they were.
    for (int n = 0; n < 30; n++) {
      if (n % 3 == m) continue;
      EXPECT_EQ(after.substr(10 + 8 * n, 8), before.substr(10 + 8 * n, 8));
      EXPECT_EQ(after.substr(250 + 24 * n, 24), before.substr(250 + 24 * n, 24));
    }
  }
}

TEST_F(ScoresTest, AnEmptyFileStaysEmptyUntilTheFirstRecordedScore) {
  WriteFile("save.dat", "");
  LoadOrCreateSave();
  EXPECT_EQ(ReadFile("save.dat"), "");
  Score = 0;
  RecordScore();
  EXPECT_EQ(ReadFile("save.dat"), "");
  Score = 42;
  CurrentGameMode = Hard;
  RecordScore();
  EXPECT_EQ(ReadFile("save.dat").size(), 970u);
  EXPECT_EQ(ScoreTable.scores[0][Hard], 42);
}

TEST_F(ScoresTest, AWriteThatFailsHalfWayKeepsTheOldFileWhole) {
  const std::string before = FileOf(SampleTable());
  WriteFile("save.dat", before);
  ScoreTable = SampleTable();
  Score = int64_t(1) << 50;
  // A file-size limit makes the write fail part-way, as a full disk would
  // (root is not held back by a read-only folder).
  EXPECT_EXIT(
      {
        LimitFileSize(500, true);
        RecordScore();
      },
      ::testing::ExitedWithCode(255), WriteFailed);
  EXPECT_EQ(ReadFile("save.dat"), before);
  EXPECT_EQ(FolderNames("."), std::vector<std::string>{"save.dat"}) << "the temporary file is removed";
}

// Written anew beside the old file under a name of its own (files of other
// names beside it are no obstacle and are left alone), with the old file's
// mode; a save.dat that is a link is written where the link leads and stays
// a link.
TEST_F(ScoresTest, TheWriteKeepsTheFilesModeAndItsLinks) {
  const std::string before = FileOf(SampleTable());
  ASSERT_EQ(mkdir("keep", 0755), 0);
  struct Case {
    const char* what;
    const char* link;    // what save.dat links to; null: save.dat is the file
    const char* target;  // the file written
    mode_t mode;
  } cases[] = {
      {"a plain file of mode 0640", nullptr, "save.dat", 0640},
      {"a plain file of mode 0604", nullptr, "save.dat", 0604},
      {"a link into another folder", "keep/real.dat", "keep/real.dat", 0644},
      {"a link to a link", "chain", "keep/real.dat", 0600},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(system("rm -rf save.dat chain keep/*"), 0);
    WriteFile(c.target, before);
    ASSERT_EQ(chmod(c.target, c.mode), 0);
    if (c.link) {
      ASSERT_EQ(symlink(c.link, "save.dat"), 0);
      ASSERT_EQ(symlink("keep/real.dat", "chain"), 0);
    }
    WriteFile("save.dat.tmp", "stale");
    WriteFile((std::string(c.target) + ".tmp-AAAAAAAA").c_str(), "stale");
    ino_t old = StatOf(c.target).st_ino;
    ScoreTable = SampleTable();
    Score = int64_t(1) << 50;
    LoadOrCreateSave();
    RecordScore();
    EXPECT_EQ(ReadFile(c.target), FileOf(ScoreTable)) << c.what;
    EXPECT_NE(StatOf(c.target).st_ino, old) << c.what << ": replaced whole, not written over";
    EXPECT_EQ(StatOf(c.target).st_mode & 07777, c.mode) << c.what;
    EXPECT_EQ(S_ISLNK(StatOf("save.dat", false).st_mode), c.link != nullptr) << c.what;
    // Files of other names are not touched.
    EXPECT_EQ(ReadFile("save.dat.tmp"), "stale") << c.what;
    EXPECT_EQ(ReadFile((std::string(c.target) + ".tmp-AAAAAAAA").c_str()), "stale") << c.what;
    ASSERT_EQ(system("rm -f save.dat.tmp keep/*.tmp-AAAAAAAA save.dat.tmp-AAAAAAAA"), 0);
    std::vector<std::string> expected = {"keep", "save.dat"};
    if (c.link) expected = {"real.dat"};
    EXPECT_EQ(FolderNames(c.link ? "keep" : "."), expected) << c.what << ": no temporary file is left";
  }
  // A link that leads nowhere yet: the file is made where it leads.
  ASSERT_EQ(system("rm -rf save.dat chain keep/*"), 0);
  ASSERT_EQ(symlink("keep/new.dat", "save.dat"), 0);
  ScoreTable = {};
  LoadOrCreateSave();
  EXPECT_EQ(ReadFile("keep/new.dat"), FileOf(ScoreTableRecord{}));
  EXPECT_TRUE(S_ISLNK(StatOf("save.dat", false).st_mode));
}

// A folder that takes no new file (a shared installation) but holds a
// save.dat the player may write: the score is kept, written over save.dat
// in place. Only when save.dat may not be written either, or is not there,
// comes the write report.
TEST_F(ScoresTest, AFolderThatTakesNoNewFileHasSaveDatRewrittenInPlace) {
  const std::string before = FileOf(SampleTable());
  WriteFile("save.dat", before + "trailing bytes");
  ino_t old = StatOf("save.dat").st_ino;
  ScoreTable = SampleTable();
  Score = int64_t(1) << 50;
  ASSERT_EQ(chmod(".", 0555), 0);
  EXPECT_EXIT(
      {
        BecomePlayer();
        LoadOrCreateSave();
        RecordScore();
        exit(ScoreTable.scores[0][Easy] == Score ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ScoreTableRecord expected = SampleTable();
  for (int q = 9; q > 0; q--) expected.scores[q][Easy] = expected.scores[q - 1][Easy];
  for (int q = 9; q > 0; q--) expected.times[q][Easy] = expected.times[q - 1][Easy];
  expected.scores[0][Easy] = Score;
  std::string after = ReadFile("save.dat");
  ASSERT_EQ(after.size(), 970u) << "all of it, and nothing of the old file beyond it";
  expected.times[0][Easy] = ScoreTime{};
  std::string expectedFile = FileOf(expected);
  EXPECT_EQ(after.substr(0, 250), expectedFile.substr(0, 250));
  EXPECT_EQ(after.substr(250 + 24), expectedFile.substr(250 + 24)) << "every place but the new one's time";
  EXPECT_EQ(StatOf("save.dat").st_ino, old);
  EXPECT_EQ(FolderNames("."), std::vector<std::string>{"save.dat"});

  // Neither way open: the report, and the file as it was.
  ASSERT_EQ(chmod(".", 0755), 0);
  WriteFile("save.dat", before);
  ASSERT_EQ(chmod("save.dat", 0444), 0);
  ASSERT_EQ(chmod(".", 0555), 0);
  ScoreTable = SampleTable();
  EXPECT_EXIT(
      {
        BecomePlayer();
        RecordScore();
      },
      ::testing::ExitedWithCode(255), WriteFailed);
  EXPECT_EQ(ReadFile("save.dat"), before);

  // No save.dat to write over: it cannot be created.
  ASSERT_EQ(chmod(".", 0755), 0);
  ASSERT_EQ(unlink("save.dat"), 0);
  ASSERT_EQ(chmod(".", 0555), 0);
  EXPECT_EXIT(
      {
        BecomePlayer();
        LoadOrCreateSave();
      },
      ::testing::ExitedWithCode(255), WriteFailed);
  EXPECT_EQ(FolderNames("."), std::vector<std::string>{});
}

// A shared folder that anyone may add to but where only a file's owner may
// replace it (mode 1777, as /tmp), holding another user's save.dat that the
// player may write: the new file cannot be renamed over it, so the score is
// written over save.dat in place, which stays its owner's, and the temporary
// file goes.
TEST_F(ScoresTest, AStickyFolderWithAnotherUsersSaveDatHasItRewrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give save.dat another owner than the player";
  WriteFile("save.dat", FileOf(SampleTable()));
  ASSERT_EQ(chmod("save.dat", 0666), 0);
  ASSERT_EQ(chmod(".", 01777), 0);
  ino_t old = StatOf("save.dat").st_ino;
  ScoreTable = SampleTable();
  Score = int64_t(1) << 50;
  EXPECT_EXIT(
      {
        DropToNobody();
        LoadOrCreateSave();
        RecordScore();
        exit(ScoreTable.scores[0][Easy] == Score ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::string after = ReadFile("save.dat");
  ASSERT_EQ(after.size(), 970u);
  EXPECT_EQ(after.substr(10 + 8 * Easy, 8), Little(uint64_t(Score), 8)) << "the score is kept";
  struct stat info = StatOf("save.dat");
  EXPECT_EQ(info.st_ino, old) << "written in place";
  EXPECT_EQ(info.st_uid, 0u) << "save.dat stays its owner's";
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(FolderNames("."), std::vector<std::string>{"save.dat"}) << "the temporary file is removed";
}

// The same sticky folder, its save.dat another user's at 0666: while the
// player plays, a stranger puts a link to the player's own file in its
// place. The game's write does not follow a stranger's link there: the
// write report, and the player's file as it was, byte for byte, with
// nothing written anywhere. The player's own link there is still followed.
TEST_F(ScoresTest, AStrangersLinkInAStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give save.dat and the link other owners";
  const uid_t Stranger = 4203;
  ASSERT_EQ(mkdir("home", 0755), 0);
  ASSERT_EQ(chown("home", Nobody, Nobody), 0);
  const std::string notes = "the player's notes\n\x01\xff";
  WriteFile("home/notes.txt", notes);
  ASSERT_EQ(chown("home/notes.txt", Nobody, Nobody), 0);
  WriteFile("save.dat", FileOf(SampleTable()));
  ASSERT_EQ(chmod("save.dat", 0666), 0);
  ASSERT_EQ(chmod(".", 01777), 0);
  ScoreTable = {};
  LoadOrCreateSave();
  ASSERT_TRUE(SameTable(ScoreTable, SampleTable()));
  Score = int64_t(1) << 50;
  ASSERT_EQ(unlink("save.dat"), 0);
  ASSERT_EQ(symlink("home/notes.txt", "save.dat"), 0);
  ASSERT_EQ(lchown("save.dat", Stranger, Stranger), 0);
  EXPECT_EXIT(
      {
        DropToNobody();
        RecordScore();
      },
      ::testing::ExitedWithCode(255), WriteFailed);
  EXPECT_EQ(ReadFile("home/notes.txt"), notes);
  EXPECT_EQ(FolderNames("home"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(FolderNames("."), (std::vector<std::string>{"home", "save.dat"}));

  // The player's own link.
  ASSERT_EQ(unlink("save.dat"), 0);
  WriteFile("home/real.dat", FileOf(SampleTable()));
  ASSERT_EQ(chown("home/real.dat", Nobody, Nobody), 0);
  ASSERT_EQ(symlink("home/real.dat", "save.dat"), 0);
  ASSERT_EQ(lchown("save.dat", Nobody, Nobody), 0);
  EXPECT_EXIT(
      {
        DropToNobody();
        RecordScore();
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile("home/real.dat").substr(10 + 8 * Easy, 8), Little(uint64_t(Score), 8));
  EXPECT_TRUE(S_ISLNK(StatOf("save.dat", false).st_mode));
  EXPECT_EQ(ReadFile("home/notes.txt"), notes);
}

// save.dat linking to a file whose name takes all or nearly all of the 255
// bytes a name may have: the new file's temporary name is short, whatever
// the target's.
TEST_F(ScoresTest, ALinkToAFileOfALongNameIsWritten) {
  ASSERT_EQ(mkdir("keep", 0755), 0);
  for (size_t length : {249, 255}) {
    const std::string name(length, 'n'), target = "keep/" + name;
    ASSERT_EQ(system("rm -rf save.dat keep/*"), 0);
    WriteFile(target.c_str(), FileOf(SampleTable()));
    ASSERT_EQ(symlink(target.c_str(), "save.dat"), 0);
    ScoreTable = SampleTable();
    Score = int64_t(1) << 50;
    EXPECT_EXIT(
        {
          LoadOrCreateSave();
          RecordScore();
          exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << length;
    EXPECT_EQ(ReadFile(target.c_str()).substr(10 + 8 * Easy, 8), Little(uint64_t(Score), 8)) << length;
    EXPECT_TRUE(S_ISLNK(StatOf("save.dat", false).st_mode)) << length;
    EXPECT_EQ(FolderNames("keep"), std::vector<std::string>{name}) << length;
  }
}

// save.dat bind-mounted from a file elsewhere (the way a container or a
// sandbox maps one file in): nothing can be renamed over a mount point, so
// the score is written in place, into the mounted file, and the temporary
// file goes.
TEST_F(ScoresTest, ABindMountedSaveDatIsRewrittenInPlace) {
  if (!MayBindMount())
    GTEST_SKIP() << "this process may not mount (no privilege, or mounts are refused here)";
  ASSERT_EQ(mkdir("outside", 0755), 0);
  WriteFile("outside/save.dat", FileOf(SampleTable()));
  WriteFile("save.dat", "covered by the mount");
  ScoreTable = {};
  Score = int64_t(1) << 50;
  EXPECT_EXIT(
      {
        if (!PrivateMounts() || mount("outside/save.dat", "save.dat", nullptr, MS_BIND, nullptr) != 0)
          exit(3);
        LoadOrCreateSave();
        RecordScore();
        exit(ScoreTable.scores[1][Easy] == SampleTable().scores[0][Easy] ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::string after = ReadFile("outside/save.dat");
  ASSERT_EQ(after.size(), 970u);
  EXPECT_EQ(after.substr(10 + 8 * Easy, 8), Little(uint64_t(Score), 8)) << "the score is kept";
  EXPECT_EQ(ReadFile("save.dat"), "covered by the mount");
  EXPECT_EQ(FolderNames("."), (std::vector<std::string>{"outside", "save.dat"}))
      << "the temporary file is removed";
}

// A write killed part-way (here by the file-size limit's signal; a kill or a
// power cut ends one the same way) leaves its temporary file behind. The
// next write removes it, and keeps the score.
TEST_F(ScoresTest, WhatAKilledWriteLeftGoesAtTheNextWrite) {
  WriteFile("save.dat", FileOf(SampleTable()));
  ScoreTable = SampleTable();
  Score = int64_t(1) << 50;
  EXPECT_EXIT(
      {
        LimitFileSize(500, false);
        RecordScore();
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  ASSERT_EQ(FolderNames(".").size(), 2u) << "the killed write's file is there";
  RecordScore();
  EXPECT_EQ(ReadFile("save.dat"), FileOf(ScoreTable));
  EXPECT_EQ(FolderNames("."), std::vector<std::string>{"save.dat"});
}

// An in-place write that fails part-way (a file-size limit makes it, as a
// full disk would) has already changed save.dat, which holds the start of
// the new table and the rest of the old one: the write report says that the
// score was not kept.
TEST_F(ScoresTest, AnInPlaceWriteThatFailsHalfWayEndsInTheWriteReport) {
  const std::string before = FileOf(SampleTable());
  WriteFile("save.dat", before);
  ScoreTable = SampleTable();
  Score = int64_t(1) << 50;
  ASSERT_EQ(chmod(".", 0555), 0);
  EXPECT_EXIT(
      {
        BecomePlayer();
        LimitFileSize(500, true);
        RecordScore();
      },
      ::testing::ExitedWithCode(255), WriteFailed);
  std::string after = ReadFile("save.dat");
  ASSERT_EQ(after.size(), 970u);
  EXPECT_EQ(after.substr(10 + 8 * Easy, 8), Little(uint64_t(Score), 8)) << "the new table's start";
  EXPECT_EQ(after.substr(500), before.substr(500)) << "the old table's rest";
}

}  // namespace
