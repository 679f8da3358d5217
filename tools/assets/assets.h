// The generator's pieces: the animal sets (tiles), the screens (loading
// runner and wait picture, title, play frames, icon), the lettering, and the
// sound (synthesiser, scores, MP3 and WAV writers). main.cpp calls them and
// writes their files.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/assets/raster.h"

// ---- Animal sets ----------------------------------------------------------

struct AnimalSetInfo {
  const char* folder;       // folder under Animal/
  const char16_t* display;  // name shown on the animal selection
};
extern const AnimalSetInfo AnimalSets[];
extern const int AnimalSetCount;

// The twelve 64 x 64 tiles of a set, 768 x 64.
Canvas MakeParts(int set);
// One piece of a set drawn in the 64 x 64 design square through the current
// View: kind 1..4 an animal, 10 the bonus animal.
void DrawAnimal(Canvas& canvas, int set, int kind);
// The body colour of a kind of a set (for decorations).
Rgba AnimalColour(int set, int kind);

// ---- Screens ----------------------------------------------------------------

Canvas MakeRunner();           // 240 x 80: six running frames of 40 x 80
Canvas MakeWait();             // 200 x 120
Canvas MakeTitleBackground();  // 1280 x 720
Canvas MakeTitleLogo();        // 1280 x 200, transparent around the lettering
Canvas MakeFrame(int mode);    // 1280 x 720, mode 0 Easy, 1 Normal, 2 Hard
Canvas MakeIcon();             // 256 x 256

// ---- Lettering --------------------------------------------------------------

// Bubbly block letters, one shape per letter: the text (capitals and the lowercase
// letters that the game's words need, '.', '!') with its baseline at
// (x, baseline) in design units, cap height `height`.
std::vector<Shape> Lettering(const char* text, float x, float baseline, float height);
float LetteringWidth(const char* text, float height);
// Draws lettering as candy letters: drop shadow, dark edge, light rim, each
// letter in its own colour from `colours` (cycled), and a gloss.
void DrawCandyText(Canvas& canvas, const char* text, float centreX, float baseline, float height,
                   const std::vector<Rgba>& colours);

// ---- Sound ------------------------------------------------------------------

constexpr int SampleRate = 44100;

struct Audio {
  int channels = 1;
  std::vector<float> samples;  // interleaved, -1..1
  int Frames() const { return static_cast<int>(samples.size()) / channels; }
};

Audio MakeTitleMusic();
Audio MakeGameMusic();
Audio MakeSelect1();
Audio MakeSelect2();
Audio MakeGet();
Audio MakeGameOver();
Audio MakeSpout();

// Scales the sound so that its largest sample is `peak`.
void Normalise(Audio& audio, float peak);
// 16-bit PCM WAV; 0 or -1.
int WriteWav(const std::string& path, const Audio& audio);
// MP3 through libmp3lame with the tag frame written over the first frame;
// 0 or -1.
int WriteMp3(const std::string& path, const Audio& audio, int kbps);
