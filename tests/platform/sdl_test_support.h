// What every test of the real SDL layer shares: UTF-16 paths from narrow
// text, fixture files (PNG pictures, WAV tones), and a lock-file folder of
// the test process's own, so that the single-instance lock of one test
// program never meets another's.
#pragma once

#include <gtest/gtest.h>
#include <math.h>
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

inline std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

struct Rgba {
  uint8_t r, g, b, a;
};

// Writes an RGBA PNG with libpng.
inline void WritePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels.data() + size_t(y) * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(file);
}

inline void Put16(std::string* out, uint32_t v) {
  out->push_back(char(v & 0xFF));
  out->push_back(char(v >> 8 & 0xFF));
}
inline void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A 16-bit mono WAV of a sine tone.
inline std::string MakeWav(int rate, double seconds, double frequency) {
  int samples = int(rate * seconds);
  std::string wav = "RIFF";
  Put32(&wav, uint32_t(36 + samples * 2));
  wav += "WAVEfmt ";
  Put32(&wav, 16);
  Put16(&wav, 1);
  Put16(&wav, 1);
  Put32(&wav, uint32_t(rate));
  Put32(&wav, uint32_t(rate * 2));
  Put16(&wav, 2);
  Put16(&wav, 16);
  wav += "data";
  Put32(&wav, uint32_t(samples * 2));
  for (int i = 0; i < samples; i++)
    Put16(&wav, uint16_t(int16_t(12000 * sin(2 * M_PI * frequency * i / rate))));
  return wav;
}

// The one-copy lock files of this process's starts go to a folder of its
// own (moved there with the program's variable for tests), removed when the
// tests end.
class LockFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    if (MakeTempFolder(&folder, "locks") == 0) setenv("ZUMBELO_LOCK_DIR", folder.path.c_str(), 1);
  }
  void TearDown() override { RemoveTempFolder(&folder); }
  TempFolder folder;
};
inline ::testing::Environment* const lockFolder = ::testing::AddGlobalTestEnvironment(new LockFolder);
