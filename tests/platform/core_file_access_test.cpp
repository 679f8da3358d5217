// File access on disk: what an open of each kind of file answers (only a
// regular file opens, and nothing else is waited on); for whole-file
// replacement the folder part of a byte path that it flushes after its
// rename and that a link's relative target is read against (the root's own
// '/' and a name with no folder at all are the edges), and the clearing of
// what killed writes left beside the target, which removes nothing but
// those files; and the replacement written piece by piece, which shows
// nothing before its commit and fails whole when one of its writes failed.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/platform.h"
#include "tests/support/folder_names.h"
#include "tests/support/temp_folder.h"

namespace {

// A byte path in the platform's form.
std::u16string PathOf(const std::string& bytes) {
  std::u16string wide(bytes.size() + 1, u'\0');
  EXPECT_GE(FilePathFromBytes(bytes.c_str(), wide.data(), int64_t(wide.size() * 2)), 0);
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return wide;
}

void Put(const std::string& path, const char* text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
  close(fd);
}

// Each kind of file a name may stand for, opened as asked. A FIFO is
// refused for reading without waiting for a writer, and for writing as
// refused, not as an open that found no reader.
TEST(FileOpenRegular, OpensRegularFilesAloneAndWaitsOnNothing) {
  TempFolder folder;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&folder, "open"), 0);
  const std::string dir = folder.path + "/";
  Put(dir + "ten", "0123456789");
  ASSERT_EQ(mkdir((dir + "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("ten", (dir + "link").c_str()), 0);
  struct Case {
    std::string path;
    int how;
    int result;
    int error;  // errno after a failure, when the case fixes it
  } cases[] = {
      {dir + "ten", FileReading, FileOpened, 0},
      {dir + "ten", FileReading | FileWriting, FileOpened, 0},
      {dir + "missing", FileReading, FileNotThere, ENOENT},
      {dir + "folder", FileReading, FileNotRegular, 0},
      {dir + "fifo", FileReading, FileNotRegular, 0},
      {dir + "fifo", FileWriting, FileNotRegular, 0},
      {"/dev/null", FileReading | FileWriting, FileNotRegular, 0},
      {dir + "link", FileReading, FileOpened, 0},
      {dir + "link", FileReading | FileNotThroughLinks, FileNotRegular, ELOOP},
      {dir + "ten/below", FileReading, FileOpenFailed, ENOTDIR},
  };
  for (const Case& c : cases) {
    DiskFile file;
    errno = 0;
    EXPECT_EQ(FileOpenRegular(&file, PathOf(c.path).c_str(), c.how), c.result) << c.path << " " << c.how;
    if (c.result != FileOpened) {
      EXPECT_EQ(file.descriptor, -1) << c.path;
      if (c.error != 0) {
        EXPECT_EQ(errno, c.error) << c.path;
      }
      continue;
    }
    EXPECT_EQ(file.size, 10) << c.path;
    char buffer[16] = {};
    EXPECT_EQ(FileReadAt(&file, buffer, sizeof(buffer), 4), 6) << "what is there, from the offset";
    EXPECT_EQ(std::string(buffer), "456789");
    EXPECT_EQ(FileCloseRegular(&file), 0);
    EXPECT_EQ(file.descriptor, -1);
  }
}

TEST(FileFolderLength, IsThePathUpToAndWithItsLastSlash) {
  struct Case {
    const char* path;
    int64_t length;
  } cases[] = {
      {"save.dat", 0}, {"", 0},      {"/save.dat", 1},  {"keep/real.dat", 5},  {"/a/b/c.dat", 5},
      {"a//b", 3},     {"keep/", 5}, {"./save.dat", 2}, {"\xff\xfe/x.dat", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(FileFolderLength(c.path), c.length) << c.path;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// What a name in the folder is made as.
enum Kind { File, Theirs, Link, Folder, Fifo };

void Make(const std::string& path, Kind kind, const std::string& elsewhere) {
  switch (kind) {
    case File:
      Put(path, "left");
      break;
    case Theirs:
      Put(path, "theirs");
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      break;
    case Link:
      ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
      break;
    case Folder:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      Put(path + "/inside", "x");
      break;
    case Fifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
  }
}

// A folder holding, beside the target, files that killed writes left and
// things that only look like them: after the next write only the former
// are gone.
TEST(FileReplaceWhole, ClearsWhatKilledWritesLeftAndNothingElse) {
  TempFolder folder;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&folder, "replace"), 0);
  const std::string root = folder.path, dir = root + "/folder/", victim = root + "/victim";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  Put(victim, "victim");
  Put(dir + "data.bin", "old");
  struct Case {
    const char* what;
    const char* name;
    Kind kind;
    bool kept;
  } cases[] = {
      {"an earlier write's file", ".zumbelo-Ab3dE6g8.tmp", File, false},
      {"another earlier write's file", ".zumbelo-00000000.tmp", File, false},
      {"a link of the name to the user's own file", ".zumbelo-LinkLink.tmp", Link, true},
      {"a folder of the name", ".zumbelo-FolderAa.tmp", Folder, true},
      {"a FIFO of the name", ".zumbelo-Fifo0000.tmp", Fifo, true},
      {"another user's file", ".zumbelo-Nobody00.tmp", Theirs, true},
      {"seven random letters", ".zumbelo-Short00.tmp", File, true},
      {"nine random letters", ".zumbelo-Longer000.tmp", File, true},
      {"a dash among them", ".zumbelo-Ab-dE6g8.tmp", File, true},
      {"no leading dot", "zumbelo-Ab3dE6g8.tmp", File, true},
      {"another ending", ".zumbelo-Ab3dE6g8.tmp~", File, true},
      {"a capital letter", ".Zumbelo-Ab3dE6g8.tmp", File, true},
      {"a name after the target", "data.bin.tmp-Ab3dE6g8", File, true},
  };
  const std::vector<std::string> before = FolderNames(dir);
  // A write that another process still runs, held up inside its write
  // (a file-size limit stops it there, and its signal handler waits).
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t writer = fork();
  if (writer == 0) {
    static int told;
    told = ready[1];
    signal(SIGXFSZ, [](int) {
      char byte = 1;
      if (write(told, &byte, 1) == 1) {
        for (;;) pause();
      }
      _exit(1);
    });
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = 1;
    setrlimit(RLIMIT_FSIZE, &limit);
    const uint8_t two[] = {'o', 'k'};
    FileReplaceWhole(PathOf(dir + "other.bin").c_str(), two, sizeof(two), 0);
    _exit(1);
  }
  ASSERT_GT(writer, 0);
  struct Reaped {
    pid_t pid;
    ~Reaped() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaped{writer};
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other write began";
  close(ready[0]);
  std::vector<std::string> during = FolderNames(dir), added;
  std::set_difference(during.begin(), during.end(), before.begin(), before.end(), std::back_inserter(added));
  ASSERT_EQ(added.size(), 1u) << "the other write's file";
  const std::string running = dir + added[0];
  // Only root can give a file to another user.
  auto made = [](const Case& c) { return c.kind != Theirs || geteuid() == 0; };
  for (const Case& c : cases) {
    if (made(c)) Make(dir + c.name, c.kind, victim);
  }

  const uint8_t data[] = {'n', 'e', 'w'};
  ASSERT_EQ(FileReplaceWhole(PathOf(dir + "data.bin").c_str(), data, sizeof(data), 0), FileReplaced);
  for (const Case& c : cases) {
    if (made(c)) {
      EXPECT_EQ(Exists(dir + c.name), c.kept) << c.what;
    }
  }
  EXPECT_TRUE(Exists(running)) << "a write in progress keeps its file";
  EXPECT_TRUE(Exists(victim));
  EXPECT_TRUE(Exists(dir + ".zumbelo-FolderAa.tmp/inside"));
}

// A name held by a folder, FIFO or device, or a link to one, is never
// replaced, whole or piece by piece, nor through its links: refused before
// any file is made, and the node stays what it was. One that another kind
// of file takes while a replacement runs is refused at its commit.
TEST(FileReplaceWhole, ANameThatIsNoRegularFileIsNeverReplaced) {
  TempFolder folder;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&folder, "replace"), 0);
  const std::string dir = folder.path + "/";
  ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir + "folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("fifo", (dir + "to-fifo").c_str()), 0);
  ASSERT_EQ(symlink("folder", (dir + "to-folder").c_str()), 0);
  // A device of the folder's own (the null device's numbers), never one of
  // the machine's: only root may make one, and a container may refuse even
  // root.
  const bool device = mknod((dir + "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (device) {
    ASSERT_EQ(symlink("device", (dir + "to-device").c_str()), 0);
  } else {
    std::cout << "no device node can be made here: the device cases are skipped\n";
  }
  const std::vector<std::string> names = FolderNames(dir);
  struct Case {
    const char* name;
    int how;
    int error;
  } cases[] = {
      {"fifo", 0, EINVAL},      {"folder", FileKeepMode, EISDIR},
      {"to-fifo", 0, EINVAL},   {"to-fifo", FileFollowLinks, EINVAL},
      {"device", 0, EINVAL},    {"to-device", FileFollowLinks | FileKeepMode, EINVAL},
      {"to-folder", 0, EISDIR},
  };
  const uint8_t data[] = {'n', 'e', 'w'};
  for (const Case& c : cases) {
    if (!device && strstr(c.name, "device") != nullptr) continue;
    const std::string path = dir + c.name;
    struct stat before, after;
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    errno = 0;
    EXPECT_EQ(FileReplaceWhole(PathOf(path).c_str(), data, sizeof(data), c.how | FileInPlaceWhenRefused),
              FileReplaceNotRegular)
        << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    FileReplacement replacement;
    EXPECT_EQ(FileReplaceBegin(&replacement, PathOf(path).c_str(), c.how), FileReplaceNotRegular) << c.name;
    FileReplaceAbandon(&replacement);
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mode == before.st_mode) << c.name;
    EXPECT_EQ(FolderNames(dir), names) << c.name << ": no file is made";
  }

  const std::string later = dir + "later";
  FileReplacement replacement;
  ASSERT_EQ(FileReplaceBegin(&replacement, PathOf(later).c_str(), 0), FileReplaced);
  ASSERT_EQ(FileReplaceWrite(&replacement, data, sizeof(data), 0), FileReplaced);
  ASSERT_EQ(mkfifo(later.c_str(), 0644), 0);
  EXPECT_EQ(FileReplaceCommit(&replacement), FileReplaceNotRegular);
  struct stat info;
  ASSERT_EQ(lstat(later.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO that took the name stays";
  EXPECT_EQ(FolderNames(dir).size(), names.size() + 1) << "the new file is removed";
}

std::string Read(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<none>";
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0) out.append(buffer, size_t(n));
  close(fd);
  return out;
}

// A replacement written piece by piece, its start last (as an archive's
// header is): the target stays as it was until the commit, which puts the
// whole new file in its place; an abandoned one leaves the target alone.
// Neither leaves a temporary file.
TEST(FileReplaceStream, WritesAtAnyOffsetAndReplacesOnlyAtTheCommit) {
  TempFolder folder;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&folder, "stream"), 0);
  const std::string dir = folder.path + "/", target = dir + "data.bin";
  Put(target, "old contents");
  for (bool commit : {true, false}) {
    FileReplacement replacement;
    ASSERT_EQ(FileReplaceBegin(&replacement, PathOf(target).c_str(), 0), FileReplaced);
    EXPECT_EQ(FileReplaceWrite(&replacement, "tail", 4, 8), FileReplaced);
    EXPECT_EQ(FileReplaceWrite(&replacement, "head", 4, 0), FileReplaced);
    EXPECT_EQ(Read(target), "old contents") << "nothing shows before the commit";
    EXPECT_EQ(FolderNames(dir).size(), 2u) << "the new file lies beside the target";
    if (commit) {
      EXPECT_EQ(FileReplaceCommit(&replacement), FileReplaced);
      EXPECT_EQ(Read(target), std::string("head\0\0\0\0tail", 12)) << "a gap reads as zeros";
      Put(target, "old contents");
    } else {
      FileReplaceAbandon(&replacement);
      EXPECT_EQ(Read(target), "old contents");
    }
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"data.bin"}) << commit;
    EXPECT_EQ(replacement.descriptor, -1);
    EXPECT_EQ(replacement.folder, -1);
    FileReplaceAbandon(&replacement);  // a finished record is passed over
  }
}

// What the streamed form refuses: a request for a write in place, writes
// out of bounds or into a finished record, and a commit after any write
// that failed (here a file-size limit, as a full disk would). The target is
// as it was and no temporary file stays.
TEST(FileReplaceStream, AFailedWriteFailsTheCommitAndKeepsTheTarget) {
  TempFolder folder;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&folder, "stream"), 0);
  const std::string dir = folder.path + "/", target = dir + "data.bin";
  Put(target, "old");
  const std::u16string path = PathOf(target);
  FileReplacement replacement;
  errno = 0;
  EXPECT_EQ(FileReplaceBegin(&replacement, path.c_str(), FileInPlaceWhenRefused), FileReplaceFailed);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"data.bin"}) << "nothing is made";
  FileReplaceAbandon(&replacement);

  struct Case {
    const char* what;
    int64_t offset;
    uint64_t size;
    int error;
  } cases[] = {
      {"a negative offset", -1, 1, EINVAL},
      {"an end past the largest offset", INT64_MAX, 2, EINVAL},
      {"a write past the file-size limit", 0, 2000, EFBIG},
  };
  for (const Case& c : cases) {
    pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = 1000;
      setrlimit(RLIMIT_FSIZE, &limit);
      static const char zeros[2000] = {};
      if (FileReplaceBegin(&replacement, path.c_str(), FileKeepMode) != FileReplaced) _exit(10);
      if (FileReplaceWrite(&replacement, zeros, 1, 0) != FileReplaced) _exit(11);
      errno = 0;
      if (FileReplaceWrite(&replacement, zeros, c.size, c.offset) != FileReplaceFailed) _exit(12);
      if (errno != c.error) _exit(13);
      if (FileReplaceWrite(&replacement, zeros, 1, 0) != FileReplaced) _exit(14);
      if (FileReplaceCommit(&replacement) != FileReplaceFailed) _exit(15);
      errno = 0;
      if (FileReplaceWrite(&replacement, zeros, 1, 0) != FileReplaceFailed || errno != EBADF) _exit(16);
      _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": step " << WEXITSTATUS(status);
    EXPECT_EQ(Read(target), "old") << c.what;
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"data.bin"}) << c.what;
  }
}

// Runs body in a child process as the user uid of group gid, a member of
// group too when it is not 0: the child's exit status (what body answered),
// or -1 when it could not become that user.
int RunAs(uid_t uid, gid_t gid, gid_t group, const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(group != 0 ? 1 : 0, &group) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 99) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// Users and a group of the tests' own, by number alone.
const uid_t First = 4201, Second = 4202, Stranger = 4203, Player = 65534;
const gid_t Group = 4242;

// A file in a group-shared folder (root's, the group's to write, not
// sticky), replaced by each member of the group: asked to keep its owner
// and group, the file keeps them, through a new file that can carry them
// (its owner's, moved to the group), else rewritten in place where that is
// asked for and the file may be written, else refused. Not asked, the new
// file is its writer's, as before.
TEST(FileReplaceWhole, KeepsTheOwnerAndGroupWhereAsked) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the members of a group";
  TempFolder folder;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&folder, "owner"), 0);
  ASSERT_EQ(chmod(folder.path.c_str(), 0711), 0);
  const std::string shared = folder.path + "/shared", file = shared + "/save.dat";
  ASSERT_EQ(mkdir(shared.c_str(), 0775), 0);
  ASSERT_EQ(chown(shared.c_str(), 0, Group), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
  const int keep = FileKeepMode | FileKeepOwner;
  struct Case {
    const char* what;
    uid_t writer;
    mode_t mode;  // the file's, before
    int how;
    int result;
    bool replaced;  // a new file took the name (else the same file, written or not)
    uid_t uid;
    gid_t gid;
  } cases[] = {
      {"another member", Second, 0664, keep | FileInPlaceWhenRefused, FileReplaced, false, First, Group},
      {"another member, no write in place", Second, 0664, keep, FileReplaceRefused, false, First, Group},
      {"another member, a file it may not write", Second, 0644, keep | FileInPlaceWhenRefused,
       FileReplaceFailed, false, First, Group},
      {"the owner", First, 0664, keep | FileInPlaceWhenRefused, FileReplaced, true, First, Group},
      {"another member, the owner not asked for", Second, 0664, FileKeepMode, FileReplaced, true, Second,
       Second},
  };
  for (const Case& c : cases) {
    Put(file, "old");
    ASSERT_EQ(chown(file.c_str(), First, Group), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    int result = RunAs(c.writer, c.writer, Group, [&] {
      const uint8_t data[] = {'n', 'e', 'w'};
      return FileReplaceWhole(PathOf(file).c_str(), data, sizeof(data), c.how) - FileReplaceNotRegular;
    });
    EXPECT_EQ(result, c.result - FileReplaceNotRegular) << c.what;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(Read(file), c.result == FileReplaced ? "new" : "old") << c.what;
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << c.what;
    EXPECT_EQ(after.st_uid, c.uid) << c.what;
    EXPECT_EQ(after.st_gid, c.gid) << c.what;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.what;
    EXPECT_EQ(FolderNames(shared), std::vector<std::string>{"save.dat"}) << c.what;
  }
}

// A link at the name, in a folder that others can write (sticky or not), is
// followed only when it is the writer's own or the folder owner's, at every
// link of a chain; another is refused before anything is written anywhere,
// whole or piece by piece, with no write in place. A link in a folder that
// only its owner can write is followed, whoever's it is.
TEST(FileReplaceWhole, AStrangersLinkInAFolderOthersCanWriteIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links to other users";
  TempFolder folder;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&folder, "links"), 0);
  ASSERT_EQ(chmod(folder.path.c_str(), 0711), 0);
  const std::string root = folder.path + "/", own = root + "own/", notes = own + "notes.txt";
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(chown(own.c_str(), Player, Player), 0);
  struct Shared {
    const char* name;
    mode_t mode;
  } shared[] = {{"sticky", 01777}, {"group", 0775}, {"closed", 0755}};
  for (const Shared& f : shared) {
    ASSERT_EQ(mkdir((root + f.name).c_str(), 0700), 0);
    ASSERT_EQ(chown((root + f.name).c_str(), 0, Group), 0);
    ASSERT_EQ(chmod((root + f.name).c_str(), f.mode), 0);
  }
  struct Case {
    const char* folder;
    uid_t owner;     // of the link at the name
    uid_t hopOwner;  // of a second link it leads through, or 0 for none
    bool followed;
  } cases[] = {
      {"sticky", Stranger, 0, false},      {"sticky", Player, 0, true},      {"sticky", 0, 0, true},
      {"sticky", Player, Stranger, false}, {"sticky", Player, Player, true}, {"group", Stranger, 0, false},
      {"group", Player, 0, true},          {"closed", Stranger, 0, true},
  };
  for (const Case& c : cases) {
    const std::string dir = root + c.folder + "/", name = dir + "save.dat";
    const std::string what =
        std::string(c.folder) + " " + std::to_string(c.owner) + "/" + std::to_string(c.hopOwner);
    Put(notes, "the player's notes");
    ASSERT_EQ(chown(notes.c_str(), Player, Player), 0);
    if (c.hopOwner != 0) {
      ASSERT_EQ(symlink(notes.c_str(), (dir + "hop").c_str()), 0);
      ASSERT_EQ(lchown((dir + "hop").c_str(), c.hopOwner, c.hopOwner), 0);
    }
    ASSERT_EQ(symlink(c.hopOwner != 0 ? "hop" : notes.c_str(), name.c_str()), 0);
    ASSERT_EQ(lchown(name.c_str(), c.owner, c.owner), 0);
    const std::vector<std::string> names = FolderNames(dir);
    struct stat before, after;
    ASSERT_EQ(stat(notes.c_str(), &before), 0);
    int result = RunAs(Player, Player, 0, [&] {
      const uint8_t data[] = {'n', 'e', 'w'};
      const int how = FileFollowLinks | FileKeepMode | FileKeepOwner | FileInPlaceWhenRefused;
      errno = 0;
      int whole = FileReplaceWhole(PathOf(name).c_str(), data, sizeof(data), how);
      if (whole == FileReplaced) return 0;
      if (whole != FileReplaceFailed || errno != EACCES) return 1;
      FileReplacement replacement;
      errno = 0;
      int begun = FileReplaceBegin(&replacement, PathOf(name).c_str(), FileFollowLinks);
      FileReplaceAbandon(&replacement);
      return begun == FileReplaceFailed && errno == EACCES ? 2 : 3;
    });
    EXPECT_EQ(result, c.followed ? 0 : 2) << what;
    ASSERT_EQ(stat(notes.c_str(), &after), 0);
    EXPECT_EQ(Read(notes), c.followed ? "new" : "the player's notes") << what;
    if (!c.followed) {
      EXPECT_EQ(after.st_ino, before.st_ino) << what;
    }
    EXPECT_EQ(FolderNames(own), std::vector<std::string>{"notes.txt"}) << what;
    EXPECT_EQ(FolderNames(dir), names) << what << ": the links stay links";
    ASSERT_EQ(unlink(name.c_str()), 0);
    if (c.hopOwner != 0) {
      ASSERT_EQ(unlink((dir + "hop").c_str()), 0);
    }
  }
}

}  // namespace
