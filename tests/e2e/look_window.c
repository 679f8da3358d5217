/* Takes a picture of a window and answers questions about it, fast enough
 * to watch a falling pair from frame to frame (the image tools take a tenth
 * of a second a call on a busy machine). The picture is written as a binary
 * PPM; an optional reference picture (a PPM of the same size) is what the
 * "differ" question compares with. One line of answer per question:
 *
 *   sum                      a checksum of the picture (hex)
 *   pixel X Y                the colour at (X, Y) as r,g,b
 *   count X Y W H R,G,B D    pixels of the rectangle within D of the colour
 *                            in every channel
 *   differ X Y W H D         pixels of the rectangle that differ from the
 *                            reference by more than D in some channel
 *
 * Rectangles are clipped to the picture. Usage: look_window <window id>
 * <picture.ppm> [<reference.ppm>] <question>...; exit status 1 when the
 * window cannot be read, 2 on a bad question. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  int width, height;
  unsigned char* rgb; /* width * height * 3 bytes */
} Picture;

static int read_failed = 0;
static int OnXError(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  read_failed = 1;
  return 0;
}

static int MaskShift(unsigned long mask) {
  int shift = 0;
  if (!mask) return 0;
  while (!(mask & 1)) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

/* 8-bit channel value of a pixel under a mask. */
static unsigned char Channel(unsigned long pixel, unsigned long mask, int shift) {
  unsigned long top = mask >> shift;
  unsigned long value = (pixel & mask) >> shift;
  if (top == 255) return (unsigned char)value;
  return top ? (unsigned char)(value * 255 / top) : 0;
}

static int Grab(const char* id, Picture* out) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "look_window: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(OnXError);
  Window window = (Window)strtoul(id, NULL, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || read_failed ||
      attributes.map_state != IsViewable) {
    XCloseDisplay(display);
    return 1;
  }
  XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                            AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image || read_failed) {
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    return 1;
  }
  out->width = image->width;
  out->height = image->height;
  out->rgb = malloc((size_t)out->width * (size_t)out->height * 3);
  if (!out->rgb) {
    XDestroyImage(image);
    XCloseDisplay(display);
    return 1;
  }
  int rs = MaskShift(image->red_mask), gs = MaskShift(image->green_mask), bs = MaskShift(image->blue_mask);
  /* 32-bit pixels in this machine's byte order are read straight from the
   * rows; any other layout through XGetPixel. */
  uint32_t probe = 1;
  int native =
      image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == (*(unsigned char*)&probe == 1);
  unsigned char* p = out->rgb;
  for (int y = 0; y < out->height; y++) {
    const char* row = image->data + (size_t)y * (size_t)image->bytes_per_line;
    for (int x = 0; x < out->width; x++) {
      unsigned long pixel;
      if (native) {
        uint32_t word;
        memcpy(&word, row + 4 * (size_t)x, 4);
        pixel = word;
      } else {
        pixel = XGetPixel(image, x, y);
      }
      *p++ = Channel(pixel, image->red_mask, rs);
      *p++ = Channel(pixel, image->green_mask, gs);
      *p++ = Channel(pixel, image->blue_mask, bs);
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}

static int WritePpm(const char* path, const Picture* picture) {
  FILE* file = fopen(path, "wb");
  if (!file) return 1;
  fprintf(file, "P6\n%d %d\n255\n", picture->width, picture->height);
  size_t bytes = (size_t)picture->width * (size_t)picture->height * 3;
  int failed = fwrite(picture->rgb, 1, bytes, file) != bytes;
  if (fclose(file) != 0) failed = 1;
  return failed;
}

/* A binary PPM of 8-bit channels, without comments. */
static int ReadPpm(const char* path, Picture* out) {
  FILE* file = fopen(path, "rb");
  if (!file) return 1;
  int maximum = 0;
  int ok = fscanf(file, "P6 %d %d %d", &out->width, &out->height, &maximum) == 3 && maximum == 255 &&
           out->width > 0 && out->height > 0 && out->width <= 16384 && out->height <= 16384 &&
           fgetc(file) != EOF;
  size_t bytes = ok ? (size_t)out->width * (size_t)out->height * 3 : 0;
  out->rgb = ok ? malloc(bytes) : NULL;
  ok = out->rgb && fread(out->rgb, 1, bytes, file) == bytes;
  fclose(file);
  return ok ? 0 : 1;
}

/* Clips a rectangle to the picture; 0 when nothing is left. */
static int Clip(const Picture* picture, int* x, int* y, int* w, int* h) {
  if (*x < 0) {
    *w += *x;
    *x = 0;
  }
  if (*y < 0) {
    *h += *y;
    *y = 0;
  }
  if (*x + *w > picture->width) *w = picture->width - *x;
  if (*y + *h > picture->height) *h = picture->height - *y;
  return *w > 0 && *h > 0;
}

static int Near(int a, int b, int distance) {
  return abs(a - b) <= distance;
}

static long Count(const Picture* picture, int x, int y, int w, int h, const int colour[3], int distance) {
  long n = 0;
  if (!Clip(picture, &x, &y, &w, &h)) return 0;
  for (int row = y; row < y + h; row++) {
    const unsigned char* p = picture->rgb + ((size_t)row * (size_t)picture->width + (size_t)x) * 3;
    for (int i = 0; i < w; i++, p += 3) {
      if (Near(p[0], colour[0], distance) && Near(p[1], colour[1], distance) &&
          Near(p[2], colour[2], distance))
        n++;
    }
  }
  return n;
}

static long Differ(const Picture* picture, const Picture* reference, int x, int y, int w, int h,
                   int distance) {
  long n = 0;
  if (!Clip(picture, &x, &y, &w, &h)) return 0;
  for (int row = y; row < y + h; row++) {
    size_t at = ((size_t)row * (size_t)picture->width + (size_t)x) * 3;
    const unsigned char* p = picture->rgb + at;
    const unsigned char* q = reference->rgb + at;
    for (int i = 0; i < w; i++, p += 3, q += 3) {
      if (!Near(p[0], q[0], distance) || !Near(p[1], q[1], distance) || !Near(p[2], q[2], distance)) n++;
    }
  }
  return n;
}

static int Ints(char** words, int n, int* values) {
  for (int i = 0; i < n; i++) {
    char* end = NULL;
    values[i] = (int)strtol(words[i], &end, 10);
    if (!end || *end != 0 || end == words[i]) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: look_window <window id> <picture.ppm> [<reference.ppm>] <question>...\n");
    return 2;
  }
  Picture picture = {0, 0, NULL}, reference = {0, 0, NULL};
  if (Grab(argv[1], &picture) != 0) return 1;
  if (WritePpm(argv[2], &picture) != 0) {
    fprintf(stderr, "look_window: cannot write %s\n", argv[2]);
    return 1;
  }
  int i = 3;
  if (i < argc && strstr(argv[i], ".ppm")) {
    if (ReadPpm(argv[i], &reference) != 0 || reference.width != picture.width ||
        reference.height != picture.height) {
      fprintf(stderr, "look_window: %s is no PPM of %dx%d\n", argv[i], picture.width, picture.height);
      return 2;
    }
    i++;
  }
  while (i < argc) {
    const char* question = argv[i++];
    int v[5];
    if (strcmp(question, "sum") == 0) {
      uint64_t hash = 1469598103934665603ULL;
      size_t bytes = (size_t)picture.width * (size_t)picture.height * 3;
      for (size_t k = 0; k < bytes; k++) hash = (hash ^ picture.rgb[k]) * 1099511628211ULL;
      printf("%016llx\n", (unsigned long long)hash);
    } else if (strcmp(question, "pixel") == 0 && i + 2 <= argc && Ints(argv + i, 2, v) == 0) {
      i += 2;
      if (v[0] < 0 || v[1] < 0 || v[0] >= picture.width || v[1] >= picture.height) {
        printf("none\n");
      } else {
        const unsigned char* p = picture.rgb + ((size_t)v[1] * (size_t)picture.width + (size_t)v[0]) * 3;
        printf("%d,%d,%d\n", p[0], p[1], p[2]);
      }
    } else if (strcmp(question, "count") == 0 && i + 6 <= argc && Ints(argv + i, 4, v) == 0) {
      int colour[3];
      if (sscanf(argv[i + 4], "%d,%d,%d", &colour[0], &colour[1], &colour[2]) != 3 ||
          Ints(argv + i + 5, 1, v + 4) != 0) {
        fprintf(stderr, "look_window: bad count question\n");
        return 2;
      }
      i += 6;
      printf("%ld\n", Count(&picture, v[0], v[1], v[2], v[3], colour, v[4]));
    } else if (strcmp(question, "differ") == 0 && reference.rgb && i + 5 <= argc &&
               Ints(argv + i, 5, v) == 0) {
      i += 5;
      printf("%ld\n", Differ(&picture, &reference, v[0], v[1], v[2], v[3], v[4]));
    } else {
      fprintf(stderr, "look_window: bad question %s\n", question);
      return 2;
    }
  }
  free(picture.rgb);
  free(reference.rgb);
  return 0;
}
