// The scores: the title tune (a gentle 4/4 tune in C major, 16 bars)
// and the game tune (a bouncy G major, 32 bars), each a melody, a chord
// chart from which the bass, arpeggios, stabs and pads are laid out, and
// for the game tune a light drum part. Both end on a chord that leads back
// to their first bar, and are rendered as seamless loops. Also the five
// effects: cursor blip, confirm chime, erase sparkle, spout bloop and the
// game-over fall.
#include <cmath>
#include <sstream>

#include "tools/assets/synth.h"

namespace {

// One chord of a chart: `name` is the token before any '/', and `start` and `length` count
// sixteenths from the start of the tune.
struct ChordSpan {
  std::string name;
  double start, length;  // sixteenths
};

// Reads a chord chart. "|" tokens are skipped, so they only group bars for the reader. A bare name
// lasts 16 sixteenths, one 4/4 bar, and "F/8" lasts 8. Spans follow each other with no gaps. For
// example, "C Em F/8 G/8 C" gives C at 0, Em at 16, F at 32, G at 40 and C at 48.
std::vector<ChordSpan> Chart(const std::string& text) {
  std::vector<ChordSpan> out;
  std::istringstream in(text);
  std::string token;
  double at = 0;
  while (in >> token) {
    if (token == "|") continue;
    size_t slash = token.find('/');
    // The number after the slash is the length; without a slash the chord fills a whole bar.
    double length = slash == std::string::npos ? 16 : std::atof(token.c_str() + slash + 1);
    out.push_back({token.substr(0, slash), at, length});
    at += length;
  }
  return out;
}

// Takes the first tone ChordTones gives at octave 2 and raises it by twelve, an octave, if it is
// below 40. Bass roots therefore never fall under 40.
int BassRoot(const std::string& chord) {
  int r = ChordTones(chord, 2)[0];
  return r < 40 ? r + 12 : r;
}

// Averages each interleaved left/right pair into one sample, so the input must hold two channels;
// the effects below pass Track output through it before writing.
Audio Mono(const Audio& stereo) {
  Audio out;
  out.channels = 1;
  out.samples.resize(stereo.samples.size() / 2);
  for (size_t i = 0; i < out.samples.size(); i++)
    out.samples[i] = 0.5f * (stereo.samples[2 * i] + stereo.samples[2 * i + 1]);
  return out;
}

// ---- Title --------------------------------------------------------------------

const char* TitleMelody =
    "E5/4 G5/4 C6/6 B5/2 | A5/8 E5/8 | F5/4 A5/4 C6/4 A5/4 | G5/12 r/4 |"
    "E5/4 G5/4 C6/6 D6/2 | B5/8 G5/8 | A5/4 F5/4 G5/4 B5/4 | C6/12 r/4 |"
    "A5/4 C6/4 F6/6 E6/2 | D6/8 B5/8 | G5/4 B5/4 E6/6 D6/2 | C6/8 A5/8 |"
    "F5/4 A5/4 D6/4 C6/4 | B5/4 G5/4 D5/4 G5/4 | A5/6 G5/2 F5/4 E5/4 | G5/8 F5/4 D5/4";

// Every chord here is a full bar except F/8 G/8, which share one. The four groups are four bars
// each, so the chart covers the 16 bars the title Track is built for.
const char* TitleChords = "C Am F G | C Em F/8 G/8 C | F G Em Am | Dm G F G7";

// ---- Game -----------------------------------------------------------------------

const char* GameA =
    "D5/2 G5/2 B5/4 A5/2 G5/2 D5/4 | E5/2 G5/2 B5/4 A5/4 G5/4 | E5/2 G5/2 C6/4 B5/2 A5/2 G5/4 |"
    "F#5/4 A5/4 D5/8 | D5/2 G5/2 B5/4 A5/2 G5/2 B5/4 | D6/4 B5/4 G5/4 E5/4 |";
// First ending of the A section, two bars; GameA itself is six bars, so A plus an ending makes
// eight.
const char* GameAEnd1 = "C5/4 E5/4 D5/4 F#5/4 | G5/12 r/4";
const char* GameAEnd2 = "A5/4 C6/4 B5/2 A5/2 F#5/4 | G5/8 D5/4 G5/4";
const char* GameB =
    "E5/6 G5/2 C6/4 E6/4 | D6/6 C6/2 B5/4 A5/4 | B5/6 A5/2 F#5/4 D5/4 | E5/8 G5/4 B5/4 |"
    "C6/4 B5/4 A5/4 G5/4 | F#5/4 G5/4 A5/4 D6/4 | C6/6 B5/2 A5/4 E5/4 | F#5/4 A5/4 C6/4 A5/4";
// Eight bars: six full chords, Am/8 D/8 sharing one bar, then G. The trailing space keeps tokens
// apart when the charts are concatenated into A A B A, which gives 32 bars.
const char* GameChordsA = "G Em C D G Em Am/8 D/8 G ";
const char* GameChordsB = "C D Bm Em C D Am D7 ";

}  // namespace

// Built at 92 beats a minute for 16 bars of sixteenths. Lead and bell both play the melody, and
// the chord chart drives the pluck arpeggio, the bass and the pads.
Audio MakeTitleMusic() {
  Track t(92, 16 * 16, true);
  t.Voice(InstrumentLead, TitleMelody, 0, 0.34f, -0.1f, 0.35f, -12);
  t.Voice(InstrumentBell, TitleMelody, 0, 0.07f, 0.3f, 0.5f, 0);
  // Indexes into the four arpeggio tones, one entry for each eighth note of a chord.
  const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
  for (const ChordSpan& c : Chart(TitleChords)) {
    std::vector<int> tones = ChordTones(c.name, 4);
    // Seventh chords such as G7 are cut back to three tones. Adding the root an octave up gives
    // the four entries that `pattern` indexes, up to index 3.
    if (tones.size() > 3) tones.resize(3);
    tones.push_back(tones[0] + 12);
    // One pluck every two sixteenths, alternating between 0.35 and -0.35 in the sixth argument. A
    // full bar gets 8 plucks; an F/8 span gets 4, using pattern entries 0 to 3.
    for (int i = 0; i < static_cast<int>(c.length / 2); i++)
      t.Note(InstrumentPluck, c.start + i * 2, 3, tones[pattern[i % 8]], 0.2f, 0.35f * (i % 2 ? 1 : -1),
             0.4f);
    int root = BassRoot(c.name);
    t.Note(InstrumentBass, c.start, 7.5, root, 0.42f, 0, 0.05f);
    // Only full-bar chords get a second bass note at the half bar. It is the fifth above unless
    // that passes 52, in which case it drops a fourth: a root of 48 gives 55, which is above 52,
    // so 43 is used.
    if (c.length >= 16)
      t.Note(InstrumentBass, c.start + 8, 7.5, root + 7 > 52 ? root - 5 : root + 7, 0.36f, 0, 0.05f);
    // Three pad notes hold the whole span, with the sixth argument set to -1, 0 and 1 for the
    // three tones.
    for (int k = 0; k < 3; k++) t.Note(InstrumentPad, c.start, c.length, tones[k], 0.05f, k - 1.0f, 0.6f);
  }
  Audio a = t.Finish(0.32f);
  Normalise(a, 0.85f);
  return a;
}

Audio MakeGameMusic() {
  Track t(128, 32 * 16, true);
  // First ending, second ending, the eight-bar B section, then A with the second ending: 32 bars.
  // The bell below starts at sixteenth 256, bar 16, where B begins.
  std::string melody =
      std::string(GameA) + GameAEnd1 + " | " + GameA + GameAEnd2 + " | " + GameB + " | " + GameA + GameAEnd2;
  t.Voice(InstrumentLead, melody, 0, 0.3f, 0.1f, 0.3f, 0);
  // The bell doubles the melody an octave up in the middle section.
  t.Voice(InstrumentBell, GameB, 16 * 16, 0.07f, -0.3f, 0.4f, 12);
  std::string chords = std::string(GameChordsA) + GameChordsA + GameChordsB + GameChordsA;
  // Offsets above the root for each eighth note: root, octave and fifth. Even eighths are played a
  // little louder (0.38 against 0.3).
  const int bassPattern[8] = {0, 0, 12, 0, 7, 0, 12, 7};
  for (const ChordSpan& c : Chart(chords)) {
    std::vector<int> tones = ChordTones(c.name, 4);
    int root = BassRoot(c.name);
    for (int i = 0; i < static_cast<int>(c.length / 2); i++)
      t.Note(InstrumentBass, c.start + i * 2, 1.6, root + bassPattern[i % 8], i % 2 ? 0.3f : 0.38f, 0, 0.02f);
    // A chord stab on the off-beat of every beat (sixteenth 2 of each beat). Here all tones
    // ChordTones returns are played, including the seventh of D7.
    for (int beat = 0; beat < static_cast<int>(c.length / 4); beat++)
      for (size_t k = 0; k < tones.size(); k++)
        t.Note(InstrumentPiano, c.start + beat * 4 + 2, 1.5, tones[k], 0.09f, 0.25f, 0.35f);
    for (int k = 0; k < 3; k++)
      t.Note(InstrumentPad, c.start, c.length, tones[k] + 12, 0.025f, 0.8f * (k - 1), 0.6f);
  }
  // Kicks fall on beats 1 and 3, plus sixteenth 10 in odd bars, and snares on beats 2 and 4. Bars
  // 7, 15, 23 and 31 add two snares at the end, leading into each eight-bar section. Hats play
  // every eighth note, louder on the off-beats.
  for (int bar = 0; bar < 32; bar++) {
    double b = bar * 16.0;
    bool fill = bar % 8 == 7;
    t.Note(InstrumentKick, b, 1, 0, 0.55f, 0, 0, 1);
    t.Note(InstrumentKick, b + 8, 1, 0, 0.5f, 0, 0, 1);
    if (bar % 2 == 1) t.Note(InstrumentKick, b + 10, 1, 0, 0.35f, 0, 0, 1);
    t.Note(InstrumentSnare, b + 4, 1, 0, 0.28f, 0.05f, 0.3f, 1);
    t.Note(InstrumentSnare, b + 12, 1, 0, 0.28f, 0.05f, 0.3f, 1);
    if (fill) {
      t.Note(InstrumentSnare, b + 14, 1, 0, 0.18f, 0.05f, 0.3f, 1);
      t.Note(InstrumentSnare, b + 15, 1, 0, 0.22f, 0.05f, 0.3f, 1);
    }
    for (int s = 0; s < 16; s += 2)
      t.Note(InstrumentHat, b + s, 0.5, 0, s % 4 ? 0.22f : 0.12f, -0.3f, 0.1f, 1);
  }
  Audio a = t.Finish(0.28f);
  Normalise(a, 0.85f);
  return a;
}

// ---- Effects: at 150 beats a minute a sixteenth lasts 0.1 s ----------------------

Audio MakeSelect1() {
  // Two sixteenths make 0.2 s. E6 is followed by A6 0.04 s later, and a pluck doubles the A6.
  Track t(150, 2, false);
  t.Note(InstrumentSquare, 0, 0.35, NoteNumber("E6"), 0.3f, 0, 0);
  t.Note(InstrumentSquare, 0.4, 0.5, NoteNumber("A6"), 0.3f, 0, 0);
  t.Note(InstrumentPluck, 0.4, 0.8, NoteNumber("A6"), 0.3f, 0, 0);
  Audio a = Mono(t.Finish(0));
  Normalise(a, 0.7f);
  return a;
}

Audio MakeSelect2() {
  // C6 E6 G6 C7 rise 0.055 s apart, with bells ringing for 0.2 s over plucks an octave lower,
  // inside 0.9 s.
  Track t(150, 9, false);
  const char* notes[4] = {"C6", "E6", "G6", "C7"};
  for (int i = 0; i < 4; i++) {
    t.Note(InstrumentBell, i * 0.55, 2.0, NoteNumber(notes[i]), 0.5f, 0, 0.5f);
    t.Note(InstrumentPluck, i * 0.55, 1.0, NoteNumber(notes[i]) - 12, 0.4f, 0, 0.3f);
  }
  Audio a = Mono(t.Finish(0.25f));
  Normalise(a, 0.75f);
  return a;
}

Audio MakeGet() {
  // Five rising notes 0.035 s apart, each doubled an octave up by a quieter bell, over a short
  // square C5 at the start.
  Track t(150, 7, false);
  const char* notes[5] = {"G5", "C6", "E6", "G6", "C7"};
  for (int i = 0; i < 5; i++) {
    t.Note(InstrumentPluck, i * 0.35, 1.2, NoteNumber(notes[i]), 0.45f, 0, 0.4f);
    t.Note(InstrumentBell, i * 0.35, 1.0, NoteNumber(notes[i]) + 12, 0.18f, 0, 0.4f);
  }
  t.Note(InstrumentSquare, 0, 0.5, NoteNumber("C5"), 0.15f, 0, 0);
  Audio a = Mono(t.Finish(0.25f));
  Normalise(a, 0.75f);
  return a;
}

Audio MakeGameOver() {
  // Four falling semitones 0.35 s apart, each doubled an octave lower. The fourth is held for 1.2
  // s and starts at 10.5 sixteenths, together with the A minor pad and the A2 bass.
  Track t(150, 30, false);
  const char* fall[4] = {"G4", "F#4", "F4", "E4"};
  for (int i = 0; i < 4; i++) {
    double len = i < 3 ? 3.2 : 12;
    t.Note(InstrumentLead, i * 3.5, len, NoteNumber(fall[i]), 0.5f, 0, 0.4f);
    t.Note(InstrumentLead, i * 3.5, len, NoteNumber(fall[i]) - 12, 0.25f, 0, 0.4f);
  }
  for (int n : ChordTones("Am", 3)) t.Note(InstrumentPad, 10.5, 14, n, 0.12f, 0, 0.6f);
  t.Note(InstrumentBass, 10.5, 14, NoteNumber("A2"), 0.4f, 0, 0.2f);
  Audio a = Mono(t.Finish(0.3f));
  Normalise(a, 0.75f);
  return a;
}

// 44100 * 55 / 100 = 24255 frames, 0.55 s.
Audio MakeSpout() {
  // A rising bloop: a sine sweeping up under a soft whoosh, then two
  // bubbles.
  const int frames = SampleRate * 55 / 100;
  Audio a;
  a.channels = 1;
  a.samples.assign(frames, 0);
  double phase = 0;
  // The seed is fixed, so the noise, and the file, are the same on every run.
  uint32_t noise = 0x2468aceu;
  float low = 0, prev = 0;
  for (int n = 0; n < frames; n++) {
    double t = static_cast<double>(n) / SampleRate;
    // The pitch starts at 90 Hz and rises 1.92 octaves over 0.32 s (6 * 0.32), then holds at about
    // 341 Hz.
    double f = 90 * std::pow(2.0, std::min(t, 0.32) * 6.0);
    // Phase is kept in cycles and summed one frame at a time, so the sweep has no jumps when the
    // frequency changes.
    phase += f / SampleRate;
    // A 10 ms linear attack, then decay by e^(-7t); at 0.55 s the envelope is down to about 0.02.
    double env = std::min(1.0, t / 0.01) * std::exp(-t * 7);
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    // The top 24 bits divided by 2^23 give 0..2, shifted to -1..1.
    float white = (noise >> 8) / 8388608.0f - 1.0f;
    // A one-pole low-pass whose coefficient rises from 0.02 to 0.27 over the first 0.3 s, so the
    // whoosh grows brighter.
    low += (white - low) * static_cast<float>(0.02 + 0.25 * std::min(1.0, t / 0.3));
    // Subtracting 0.7 of the previous low-pass output removes the low end, which leaves a band of
    // noise.
    float band = low - prev * 0.7f;
    prev = low;
    // A half sine over 0.4 s shapes the whoosh. It reaches zero exactly when the next line stops
    // adding it, so the cut makes no click.
    double whoosh = band * std::sin(3.14159265 * std::min(1.0, t / 0.4)) * 0.5;
    double s = std::sin(6.283185307 * phase) * env * 0.8 + (t < 0.4 ? whoosh : 0);
    a.samples[n] = static_cast<float>(s);
  }
  // Two bubbles near the end.
  const double at[2] = {0.22, 0.32}, fr[2] = {880, 1320};
  for (int b = 0; b < 2; b++) {
    double ph = 0;
    // The bubbles start at 0.22 s and 0.32 s, at 880 Hz and 1320 Hz. Each lasts at most 1/8 s and
    // glides up to 1.25 times its pitch, with a 3 ms attack and e^(-40t) decay.
    int start = static_cast<int>(at[b] * SampleRate);
    for (int n = 0; start + n < frames && n < SampleRate / 8; n++) {
      double t = static_cast<double>(n) / SampleRate;
      ph += fr[b] * (1 + 2.0 * t) / SampleRate;
      a.samples[start + n] += static_cast<float>(std::sin(6.283185307 * ph) * std::min(1.0, t / 0.003) *
                                                 std::exp(-t * 40) * 0.35);
    }
  }
  // Fade the last 20 ms to silence.
  int fade = SampleRate / 50;
  // 882 frames are faded; the last frame is multiplied by 0, and the gain rises linearly going
  // back from it.
  for (int n = 0; n < fade; n++) a.samples[frames - 1 - n] *= static_cast<float>(n) / fade;
  Normalise(a, 0.75f);
  return a;
}
