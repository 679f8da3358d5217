// Zumbelo's game library: the one interface through which the game and the
// archive reader reach the machine.
//
// Two implementations stand behind it. The real one (platform/sdl) draws with
// SDL2's renderer, plays sound with SDL2_mixer and renders text with SDL2_ttf;
// the recording fake (platform/fake) records every draw call, plays scripted
// keyboard frames and keeps a virtual clock, so the game can be tested frame
// by frame without a display. Both share the machine-independent core
// (platform/core): memory, text conversion, locks, the random generator, the
// handle table, PNG decoding, background loading, the file reader with its
// file-access table, and the one module that opens, creates and replaces
// files on disk.
//
// Conventions: free functions, integer results, nothing throws. Handles are
// 32-bit integers; -1 means failure, except that FileOpen answers 0 for a
// failed open. Text is UTF-16 (char16_t) unless an operation takes an
// encoding.
#pragma once

#include <pthread.h>
#include <stdint.h>

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

// A block of size bytes, not cleared, or null when memory is short. A request
// of 0 bytes still answers a valid, freeable block.
void* MemAlloc(uint64_t size);
// Releases a block from MemAlloc; null is ignored.
void MemFree(void* block);
void MemCopy(void* dst, const void* src, uint64_t size);
// Overlap-safe copy.
void MemMove(void* dst, const void* src, uint64_t size);
void MemFill(void* dst, int value, uint64_t size);

// ---------------------------------------------------------------------------
// Text encodings and strings
// ---------------------------------------------------------------------------

// A text encoding, named by number.
enum : uint32_t {
  EncodingCp932 = 932,
  EncodingCp936 = 936,
  EncodingCp949 = 949,
  EncodingCp950 = 950,
  EncodingCp1252 = 1252,
  EncodingUtf16Le = 1200,
  EncodingUtf16Be = 1201,
  EncodingIso8859_15 = 32764,
  RawBytesEncoding = 32765,  // every byte unchanged
  EncodingUtf32Le = 32766,
  EncodingUtf32Be = 32767,
  EncodingUtf8 = 65001,
};
constexpr uint32_t WideEncoding = EncodingUtf16Le;
// The system's narrow code page: 932 here.
uint32_t NarrowEncoding(void);

// Fixes the program's encodings; safe to call more than once. 0.
int CharInitCodes(void);
// Bytes per code unit: 1, 2 or 4.
int CharUnitBytes(uint32_t encoding);
// The value of the character at text and, in *bytes, its size in bytes; 0 (and
// *bytes 0) at the terminator. For double-byte code pages a two-byte
// character's value is lead * 256 + trail. UTF-16 surrogate pairs decode to
// their code point (4 bytes).
uint32_t CharRead(const void* text, uint32_t encoding, int* bytes);
// Encodes one character into buffer; answers the bytes written, or 0 when it
// does not fit into room bytes (nothing written).
int CharWrite(uint32_t value, uint32_t encoding, void* buffer, int64_t room);

// Byte length of a terminated string, terminator not counted.
int64_t StrLength(uint32_t encoding, const void* text);
// Copies up to and including the terminator; answers the bytes copied without
// the terminator.
int64_t StrCopy(uint32_t encoding, void* dst, const void* src);
// Copies whole code units as far as they fit into dstBytes with the
// terminator; always terminates (when dstBytes holds at least one unit).
int64_t StrCopyBounded(uint32_t encoding, void* dst, int64_t dstBytes, const void* src);
// Copies at most count code units of src, then a terminator, within dstBytes.
int64_t StrCopyCount(uint32_t encoding, void* dst, int64_t dstBytes, const void* src, int64_t count);
// Appends src to dst within a byte bound: appends only while dst is shorter
// than bound minus one code unit, copies whole code units as far as they fit,
// always terminates. Answers the code units appended.
int64_t StrAppend(uint32_t encoding, void* dst, int64_t bound, const void* src);
// First position of a character (decoded characters, not bytes), or null.
const void* StrFindChar(uint32_t encoding, const void* text, uint32_t character);
// 0 when text equals a one-byte-per-character ASCII literal, else non-zero.
int StrCompareAscii(uint32_t encoding, const void* text, const char* literal);
// Exact code-unit comparison; 0 when equal.
int StrCompare(uint32_t encoding, const void* a, const void* b);
// Equality with 'a'..'z' folded to upper case; 0 when equal.
int StrCompareNoCase(uint32_t encoding, const void* a, const void* b);
// Upper-cases 'a'..'z' in place; every other character is left unchanged
// (trail bytes of double-byte characters included).
void StrUpperAscii(uint32_t encoding, void* text);
// Converts a string between encodings. srcBytes -1 means up to the
// terminator. Characters the target cannot represent are dropped. The result
// is always terminated within dstBytes (when dstBytes holds one unit);
// answers the bytes written without the terminator, or -1 for an unknown
// encoding. One conversion state per thread.
int64_t StrConvert(const void* src, int64_t srcBytes, uint32_t from, void* dst, int64_t dstBytes,
                   uint32_t to);
// The same, but only whole: -1, with an empty result, when any character has
// no form in the target, the result does not fit dstBytes, or the source
// holds a sequence its encoding cannot decode (also where both encodings
// are one, which otherwise copies the bytes as they are).
int64_t StrConvertWhole(const void* src, int64_t srcBytes, uint32_t from, void* dst, int64_t dstBytes,
                        uint32_t to);

// ---------------------------------------------------------------------------
// Locks: recursive; a static Lock initialised with LOCK_STATIC_INIT needs no
// LockInit, so first use from two threads at once is safe.
// ---------------------------------------------------------------------------

struct Lock {
  pthread_mutex_t mutex;
};
#define LOCK_STATIC_INIT \
  { PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP }
int LockInit(Lock* lock);
void LockEnter(Lock* lock);
void LockLeave(Lock* lock);
void LockDelete(Lock* lock);

// ---------------------------------------------------------------------------
// Random numbers: MT19937 with the seeding of its 1998 reference
// implementation. One generator for the whole program.
// ---------------------------------------------------------------------------

void RandSeed(uint32_t seed);
uint32_t RandNext32(void);
// 0..n inclusive: (RandNext32() * (n + 1)) >> 32, in 64 bits.
int32_t RandUpTo(int32_t n);

// ---------------------------------------------------------------------------
// Clocks and dates
// ---------------------------------------------------------------------------

struct LocalDateTime {
  int32_t year, month, day, hour, minute, second;
};

// Milliseconds with the top bit cleared (31 bits); wraps.
int32_t TimeNowMs(void);
// High-resolution count.
uint64_t TimeNowTicks(void);
uint64_t TimeMsToTicks(int64_t ms);
void TimeLocalDate(LocalDateTime* out);
// A file time stamp (100-nanosecond ticks since 1601-01-01 UTC) as local time.
void TimeFileStampToLocal(uint64_t stamp, LocalDateTime* out);

// ---------------------------------------------------------------------------
// Window, start and end
// ---------------------------------------------------------------------------

void SysSetScreenMode(int width, int height, int colourBits, int refreshRate);
void SysSetWindowIcon(int resourceId);
// Registers a resource of the program (PNG bytes, copied) under a number;
// SysSetWindowIcon takes the icon from it, or draws a built-in one when none
// is registered. 0, or -1 when memory is short.
int SysSetResource(int resourceId, const uint8_t* data, int64_t size);
void SysSetWindowed(int on);
// Caption of the window; also the name by which a second copy is refused.
void SysSetWindowCaption(const char16_t* caption);
void SysApiLock(void);
void SysApiUnlock(void);
// 0, or -1 when the library cannot start (no usable display, another copy).
int SysStart(void);
// Stops background loading (workers joined), restores the current
// directory, ends the file layer and closes the window. Safe to call twice.
void SysEnd(void);
// 0 go on; non-zero once the window was closed or a quit was asked, and from
// then on.
int SysPumpMessages(void);
void SysSleep(int ms);
// The main window as an opaque pointer, null while none exists.
void* SysMainWindow(void);
// Client area scaled; the back buffer stays at its size. A y scale of -1.0
// means the same as x.
void SysSetWindowScale(float xScale, float yScale);
// A modal error box with caption and text; the same text goes to standard
// error. No box is shown when there is no display.
void SysErrorBox(const char16_t* caption, const char16_t* text);
// Ends the process with the status.
[[noreturn]] void SysExit(int status);

// The archive-aware file layer plugs in here: start runs inside SysStart
// (after CharInitCodes, before the current directory is saved), end inside
// SysEnd (after the background loaders are joined and the directory
// restored). The platform knows nothing else of the archive layer.
void SysSetFileLayer(int (*start)(void), void (*end)(void));

// ---------------------------------------------------------------------------
// Drawing to the 1280 x 720 back buffer
// ---------------------------------------------------------------------------

enum { BlendNone = 0, BlendAlpha = 1, BlendAdd = 2 };
constexpr int BackBuffer = -2;

uint32_t GfxColor(int red, int green, int blue);
void GfxSetDrawTarget(int target);
// Drawing area (x2, y2 exclusive), clamped to the screen.
void GfxSetClipRect(int x1, int y1, int x2, int y2);
void GfxClear(void);
// Filled rectangle from (x1, y1) to (x2, y2), exclusive.
void GfxFillRect(int x1, int y1, int x2, int y2, uint32_t colour);
// The blend used by the following draws: BlendAlpha with opacity 0..255,
// BlendAdd with strength 0..255, BlendNone (parameter ignored).
void GfxSetBlend(int mode, int parameter);
void GfxPresent(void);

// An image handle, or -1. While background loading is on, the handle is
// answered at once and the load completes later (AsyncHandleState).
int GfxLoadImage(const char16_t* path, int flags);
// A new image handle for a rectangle of image, sharing its pixels; -1.
int GfxDeriveImage(int x, int y, int width, int height, int image);
// 0 and the size in pixels, or -1.
int GfxImageSize(int image, int* width, int* height);
// The whole image at (x, y); transparent 1 honours its alpha, 0 is opaque.
void GfxDrawImage(int x, int y, int image, int transparent);
// A rectangle of the image at (x, y), honouring transparency.
void GfxDrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image);
// The image centred on (cx, cy), scaled, turned by angle (radians),
// honouring transparency.
void GfxDrawImageScaled(int cx, int cy, float scale, float angle, int image);
void GfxDeleteAllImages(void);

// Releases any handle: image, sound, font or open file.
int DeleteHandle(int handle);

// ---------------------------------------------------------------------------
// Fonts and text; the edge (outline) is drawn in black
// ---------------------------------------------------------------------------

// A font of the face (resolved to an installed Japanese face), pixel size and
// edge width, anti-aliased; a handle or -1.
int FontCreate(const char16_t* face, int size, int edgeWidth);
// Text with its top-left corner at (x, y). Each text is rendered once in a
// font, at its first drawing unless it was warmed, and then kept.
void FontDrawText(int x, int y, const char16_t* text, uint32_t colour, int font);
// printf-style format (UTF-16) into a buffer of 2048 characters, then drawn.
void FontDrawFormat(int x, int y, uint32_t colour, int font, const char16_t* format, ...);
// Width in pixels of the first length units (-1 = the whole text).
int FontTextWidth(const char16_t* text, int length, int font);
int FontFormatWidth(int font, const char16_t* format, ...);
// Warms the text cache with texts about to be shown: each text of the list
// (count entries; null and empty ones are passed over) is rendered in the
// font ahead, on a worker of the text layer's own, and kept, so that its
// first drawing in any colour costs no more than any other. The warming is
// no background load: AsyncPendingCount never counts it, and nothing waits
// for it; a text drawn before it is ready is rendered then. A text kept or
// warmed already is not rendered again. 0, or -1 for a font that is not
// there or a negative count.
int FontWarmTexts(int font, const char16_t* const* texts, int count);
void FontDeleteAll(void);

// The printf formatting both backends share: a UTF-16 format and the usual
// conversions (d, i, u, x, X, f, lld, s of UTF-16 text, c, %%), into dst of
// dstUnits code units, always terminated. Answers the units written.
#include <stdarg.h>
int FormatText(char16_t* dst, int dstUnits, const char16_t* format, va_list args);
// The same with the arguments given directly.
int FormatTextInto(char16_t* dst, int dstUnits, const char16_t* format, ...);

// ---------------------------------------------------------------------------
// Sound
// ---------------------------------------------------------------------------

enum { PlayNormal = 0, PlayNoWait = 1, PlayRepeat = 3 };

// A sound handle (WAV or MP3 data) or -1; background loading as for images.
int SndLoad(const char16_t* path);
// Plays once (PlayNoWait) or looped (PlayRepeat); fromStart 1 restarts a
// sound that is playing. 0 or -1.
int SndPlay(int sound, int playType, int fromStart);
int SndStop(int sound);
// 1 playing, 0 stopped, -1 bad handle.
int SndIsPlaying(int sound);
// Volume 0..255 (0 silent).
int SndSetVolume(int volume, int sound);
void SndDeleteAll(void);

// ---------------------------------------------------------------------------
// Background loading
// ---------------------------------------------------------------------------

void AsyncSetEnabled(int on);
int AsyncIsEnabled(void);
int AsyncPendingCount(void);
// 1 loading, 0 ready, -1 failed or not a valid handle.
int AsyncHandleState(int handle);

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

// Scan codes of the keyboard state (the game's key codes).
enum {
  ScanEscape = 0x01,
  Scan1 = 0x02,
  Scan2 = 0x03,
  Scan3 = 0x04,
  Scan4 = 0x05,
  Scan5 = 0x06,
  Scan6 = 0x07,
  Scan7 = 0x08,
  Scan8 = 0x09,
  Scan9 = 0x0A,
  Scan0 = 0x0B,
  ScanMinus = 0x0C,
  ScanEquals = 0x0D,
  ScanBack = 0x0E,
  ScanTab = 0x0F,
  ScanQ = 0x10,
  ScanW = 0x11,
  ScanE = 0x12,
  ScanR = 0x13,
  ScanT = 0x14,
  ScanY = 0x15,
  ScanU = 0x16,
  ScanI = 0x17,
  ScanO = 0x18,
  ScanP = 0x19,
  ScanLBracket = 0x1A,
  ScanRBracket = 0x1B,
  ScanReturn = 0x1C,
  ScanLControl = 0x1D,
  ScanA = 0x1E,
  ScanS = 0x1F,
  ScanD = 0x20,
  ScanF = 0x21,
  ScanG = 0x22,
  ScanH = 0x23,
  ScanJ = 0x24,
  ScanK = 0x25,
  ScanL = 0x26,
  ScanSemicolon = 0x27,
  ScanApostrophe = 0x28,
  ScanGrave = 0x29,
  ScanLShift = 0x2A,
  ScanBackslash = 0x2B,
  ScanZ = 0x2C,
  ScanX = 0x2D,
  ScanC = 0x2E,
  ScanV = 0x2F,
  ScanB = 0x30,
  ScanN = 0x31,
  ScanM = 0x32,
  ScanComma = 0x33,
  ScanPeriod = 0x34,
  ScanSlash = 0x35,
  ScanRShift = 0x36,
  ScanMultiply = 0x37,
  ScanLAlt = 0x38,
  ScanSpace = 0x39,
  ScanCapital = 0x3A,
  ScanF1 = 0x3B,
  ScanF2 = 0x3C,
  ScanF3 = 0x3D,
  ScanF4 = 0x3E,
  ScanF5 = 0x3F,
  ScanF6 = 0x40,
  ScanF7 = 0x41,
  ScanF8 = 0x42,
  ScanF9 = 0x43,
  ScanF10 = 0x44,
  ScanF11 = 0x57,
  ScanF12 = 0x58,
  ScanNumpadEnter = 0x9C,
  ScanRControl = 0x9D,
  ScanRAlt = 0xB8,
  ScanHome = 0xC7,
  ScanUp = 0xC8,
  ScanPrior = 0xC9,
  ScanLeft = 0xCB,
  ScanRight = 0xCD,
  ScanEnd = 0xCF,
  ScanDown = 0xD0,
  ScanNext = 0xD1,
  ScanInsert = 0xD2,
  ScanDelete = 0xD3,
};

// Fills 256 bytes: 1 where the key is held (or went down since the last
// read), else 0. Waits first while the window is not active. 0.
int InputReadKeyboard(uint8_t keys[256]);

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// The result of a find.
struct FindInfo {
  char16_t name[260];
  int32_t isDirectory;
  int64_t size;
  LocalDateTime created;
  LocalDateTime written;
};

// An open plain file. The archive layer allocates one, clears it, opens it
// with FilePlainOpen and frees it with FilePlainClose.
struct PlainFile {
  int32_t atEnd;
  int64_t position;
  int64_t size;
  int32_t background;  // read-ahead requested; never served here
  int32_t fd;
};

// Opens an existing regular file for reading into a cleared PlainFile; 0 or
// -1. Folders, FIFOs and devices are refused.
int FilePlainOpen(PlainFile* file, const char16_t* path, int cache);
// Reads count items of itemSize bytes at the position; whole items only.
// When fewer than one item is left nothing is read and the end flag is set.
// Answers the items read.
uint64_t FilePlainRead(void* dst, uint64_t itemSize, uint64_t count, PlainFile* file);
// Origin 0 start, 1 current, 2 end; clamped to 0..size; clears the end flag.
// 0, or -1 for any other origin.
int FilePlainSeek(PlainFile* file, int64_t offset, int origin);
int64_t FilePlainTell(PlainFile* file);
// Closes the file and frees the object (MemFree).
int FilePlainClose(PlainFile* file);
// 1 when no other user can have written the open file nor the name it was
// opened by: the file is a regular file owned by the running user or by
// root, not writable by others, and writable by its group only when that is
// the owner's private group (named as the owner, the owner's primary group,
// no other member); and path names that very file, or is a symbolic link
// that the running user or root made (a stranger's link in a shared folder
// chooses what it points at, even when that is the user's own file). Else 0.
int FilePlainTrusted(const PlainFile* file, const char16_t* path);
// 1 when the open file, named by path, really lies in folder or below it:
// path with every link on it resolved names that very file, and the folder
// it then lies in is folder or one inside it. folder is an absolute path in
// its resolved form (no link, "." or ".." on it), compared as given: any
// other holds nothing. Else 0, also when path no longer names the open file.
int FilePlainWithin(const PlainFile* file, const char16_t* path, const char16_t* folder);
// Opens to, a cleared PlainFile, on the very file that from holds open,
// whatever its path names now: the same size, its own position at 0, the
// end flag clear. 0, or -1 (to then holds no descriptor).
int FilePlainDuplicate(const PlainFile* from, PlainFile* to);
// Disk finds; a find handle or -1.
intptr_t FilePlainFindFirst(const char16_t* pattern, FindInfo* info);
int FilePlainFindNext(intptr_t find, FindInfo* info);
int FilePlainFindClose(intptr_t find);

// The fourteen operations through which every file is opened, read and
// searched. The platform's own set serves plain files; the archive layer
// installs its archive-aware set.
struct FileAccessTable {
  uint64_t (*open)(const char16_t* path, int32_t cache, int32_t unused, int32_t background);
  int (*close)(uint32_t handle);
  int64_t (*tell)(uint32_t handle);
  int (*seek)(uint32_t handle, int64_t offset, int32_t origin);
  uint64_t (*read)(void* dst, uint64_t itemSize, uint64_t count, uint32_t handle);
  int (*eof)(uint32_t handle);
  int (*idleCheck)(uint32_t handle);
  int (*isInArchive)(uint32_t handle);
  int (*setCurrentDir)(const char16_t* path);
  int (*getCurrentDir)(char16_t* dst);
  int (*getCurrentDirSized)(char16_t* dst, int64_t bytes);
  intptr_t (*findFirst)(const char16_t* pattern, FindInfo* info);
  int (*findNext)(intptr_t find, FindInfo* info);
  int (*findClose)(intptr_t find);
};
// Installs a table (copied); null reinstalls the plain set.
void FileSetAccessTable(const FileAccessTable* table);
const FileAccessTable* FileGetAccessTable(void);
// The platform's plain set.
extern const FileAccessTable FilePlainAccessTable;

// A path between its UTF-16 form and its bytes on disk: valid UTF-8 stands
// for its characters, and each byte that is not part of valid UTF-8 for the
// lone surrogate U+DC80..U+DCFF (0xDC00 plus the byte). Bytes to UTF-16 and
// back are always the same bytes; UTF-16 with no lone surrogate, or any that
// came from bytes, to bytes and back is the same UTF-16. A run of those
// escapes made by hand that spells valid UTF-8 comes back as the characters
// it spells: u"\xDCC3\xDCA9" gives the same bytes as u"é" (the two name one
// file). Every file operation of the library converts paths this way. The
// bytes (units) written without the terminator, or -1 (and an empty result)
// when the result does not fit outBytes with its terminator or, to bytes,
// when the path is empty or holds any other lone surrogate, which names no
// file.
int64_t FilePathToBytes(const char16_t* path, char* out, int64_t outBytes);
int64_t FilePathFromBytes(const char* bytes, char16_t* out, int64_t outBytes);

// Absolute form of path ("." and ".." resolved, '/' separators) relative to
// the current directory, within outBytes; 0, or -1 when it does not fit.
int FileFullPath(const char16_t* path, char16_t* out, int64_t outBytes);
// The current directory within bytes; 0, or -1 when it does not fit.
int FileGetCurrentDir(char16_t* out, int64_t bytes);
int FileSetCurrentDir(const char16_t* path);
// The current directory that SysStart saved (the game's working folder; the
// library's end restores it), as the file-access table reported it, within
// bytes; 0, or -1 when none is saved (the library is not started) or it does
// not fit.
int FileGetStartDir(char16_t* out, int64_t bytes);
// Attributes of a path: -1 when nothing of that name exists, else 0x10 for a
// folder and 0x80 for anything else.
int FileGetAttributes(const char16_t* path);

// The file reader: handles over the installed file-access table.
// A file handle, or 0 when the file cannot be opened.
int FileOpen(const char16_t* path, int background);
// Reads up to size bytes; answers the bytes read.
int64_t FileRead(void* dst, int64_t size, int handle);
// Reads size bytes at the position and advances past the bytes read; at the
// end nothing is read and dst is left unchanged. Answers the bytes read.
int64_t FileReadBytes(void* dst, int64_t size, int handle);
// Sets the read position to a byte offset from the start; 0 or -1.
int FileSeek(int handle, int64_t offset);
int64_t FileTell(int handle);
int64_t FileSize(int handle);
// 1 when the read position equals the size.
int FileAtEnd(int handle);
// Formatted read of UTF-16 text: at position 0 a leading 0xFEFF is skipped;
// "%s" skips CR, LF and space, then stores units up to the next CR, LF or
// space (left unread) or the end, and terminates (each %s takes a char16_t*
// destination of 256 units, stored text cut to 255); a high surrogate takes
// the following unit with it; when the end comes while skipping, the scan
// stops and leaves this and later destinations untouched; a literal reads
// one unit and drops it whether or not it matches. Answers the destinations
// stored.
int FileScan(int handle, const char16_t* pattern, ...);
// Reads a whole file through the table into a MemAlloc'd block (*data, to be
// MemFree'd); 0 or -1.
int FileLoadWhole(const char16_t* path, uint8_t** data, int64_t* size);

// ---------------------------------------------------------------------------
// Files on disk: opening an existing file, replacing one whole or piece by
// piece. One module owns these (platform/core/file_access.cpp, which opens
// with the rules it keeps); on every failure errno holds the system's
// reason.
// ---------------------------------------------------------------------------

// A regular file held open by the module: its own record, filled by
// FileOpenRegular and emptied by FileCloseRegular; size is the file's size
// at the open.
struct DiskFile {
  int32_t descriptor;
  int64_t size;
};
// How a file is opened: for reading, for writing or both; with
// FileNotThroughLinks a link of the name is refused, not followed.
enum { FileReading = 1, FileWriting = 2, FileNotThroughLinks = 4 };
// The outcomes of an open.
enum { FileOpened = 0, FileOpenFailed = -1, FileNotThere = -2, FileNotRegular = -3 };
// Opens the regular file at path, never blocking: FileOpened; FileNotThere
// when nothing of that name exists; FileNotRegular for a folder, FIFO,
// device or socket, refused without being opened (and for a link under
// FileNotThroughLinks, errno ELOOP); FileOpenFailed when it cannot be
// opened as asked (errno EACCES for a file that may not be written, say).
int FileOpenRegular(DiskFile* file, const char16_t* path, int how);
// Reads up to size bytes at offset, going on after short reads and
// interrupts until size or the end; the bytes read, or -1 when a read fails
// before any byte.
int64_t FileReadAt(DiskFile* file, void* dst, uint64_t size, int64_t offset);
// Closes the file (a closed one is passed over); 0, or -1 when the close
// reports a failure.
int FileCloseRegular(DiskFile* file);

enum { FileReplaced = 0, FileReplaceFailed = -1, FileReplaceRefused = -2, FileReplaceNotRegular = -3 };
// How a file is replaced: with the old file's mode (else a new file's);
// the file target's links lead to (else target itself, a link included),
// where a link in a folder that others can write is followed only when it
// is the running user's or the folder owner's (else FileReplaceFailed,
// EACCES); rewritten in place when its folder takes no new file (else
// refused); with the old file's owner and group, a target that a new file
// cannot carry them for counting as one its folder lets none replace (else
// the writer's own).
enum { FileKeepMode = 1, FileFollowLinks = 2, FileInPlaceWhenRefused = 4, FileKeepOwner = 8 };
// Replaces target with size bytes of data, for the files a program keeps (a
// save file, an archive it packs): through a temporary file beside it,
// flushed and renamed over it, after the temporary files of killed writes in
// that folder are cleared. FileReplaceRefused when the folder takes no new
// file (no permission, a read-only file system) or lets none replace target
// (a sticky folder where target is another user's, a target that is a mount
// point), FileReplaceNotRegular when target names a folder, FIFO, device or
// socket, or a link to one (errno EISDIR for a folder, else EINVAL), which
// is never replaced, and FileReplaceFailed when another step fails: in each
// case the temporary file is removed and target is as it was. Only with
// FileInPlaceWhenRefused is a refused target written where it stands, which
// is not atomic: one that fails part-way answers FileReplaceFailed with
// target changed.
int FileReplaceWhole(const char16_t* target, const uint8_t* data, uint64_t size, int how);

// The same replacement written piece by piece, for a writer that cannot
// hold the whole file (an archive written entry by entry, its header last).
// FileReplaceBegin resolves target as FileReplaceWhole does (FileKeepMode
// and FileFollowLinks are taken; FileInPlaceWhenRefused is not, since a
// write in place could be neither atomic nor refused, nor FileKeepOwner,
// which leans on it: EINVAL), clears what
// killed writes left and creates the temporary file beside target. On
// FileReplaced the record holds the file until FileReplaceCommit or
// FileReplaceAbandon; on any other outcome it holds nothing (Abandon is
// still safe) and no file was made. FileReplaceWrite puts size bytes at
// offset of the new file, any order of offsets, a gap reading as zeros;
// FileReplaceFailed when the record holds no file (EBADF), offset is
// negative or offset + size passes the largest offset (EINVAL), or the
// write fails (a full disk, say): then the commit fails too.
// FileReplaceCommit looks at target again, gives the new file the old
// one's mode on request, flushes it, renames it over target and flushes the
// folder: FileReplaced, or a failure as FileReplaceWhole answers it (after
// a failed write, FileReplaceFailed with EIO), the temporary file removed
// and target as it was. Either way the record holds nothing after it.
// FileReplaceAbandon removes the temporary file and leaves target as it
// was.
struct FileReplacement {
  int32_t folder;      // the target's folder, or -1
  int32_t descriptor;  // the new file, or -1
  int32_t how;         // the request it was begun with
  int32_t failed;      // 1 once a write failed
  char name[256];      // target's name in folder
  char temporary[32];  // the new file's name in folder
};
int FileReplaceBegin(FileReplacement* replacement, const char16_t* target, int how);
int FileReplaceWrite(FileReplacement* replacement, const void* data, uint64_t size, int64_t offset);
int FileReplaceCommit(FileReplacement* replacement);
void FileReplaceAbandon(FileReplacement* replacement);
