// The little synthesiser behind the music and the effects: a score is a few
// voices written as text ("E5/4 G5/4 r/2 | ..."), each played by a simple
// instrument (sine, FM and noise voices with envelopes) into a stereo
// buffer. Music is rendered as a loop: whatever rings past the end is folded
// back onto the start and the reverb runs round the loop twice, so the last
// sample flows into the first without a click.
#pragma once

#include <string>
#include <vector>

#include "tools/assets/assets.h"

enum Instrument {
  InstrumentLead,   // soft flute-like melody voice with a late vibrato
  InstrumentBell,   // celesta-like FM bell
  InstrumentPiano,  // electric-piano-like FM voice
  InstrumentBass,   // round bass
  InstrumentPad,    // warm sustained chord voice
  InstrumentPluck,  // short harp-like pluck
  InstrumentKick,
  InstrumentSnare,
  InstrumentHat,
  InstrumentSquare,  // game-like square wave (effects)
};

struct Track {
  int frames = 0;                                // length of the loop (or of the effect)
  bool loop = false;                             // fold tails back onto the start
  double stepFrames = 0;                         // frames per sixteenth note
  std::vector<float> left, right, sendL, sendR;  // dry mix and reverb send

  Track(double bpm, int sixteenths, bool looped);
  // Plays one note: start and length in sixteenths, MIDI note (or pitch in
  // Hz when hz > 0), velocity 0..1, pan -1..1, reverb send 0..1.
  void Note(Instrument instrument, double start, double length, int midi, float velocity, float pan,
            float send, float hz = 0);
  // Plays a voice of the score from sixteenth `start`; answers its length.
  double Voice(Instrument instrument, const std::string& score, double start, float velocity, float pan,
               float send, int transpose = 0);
  // Mixes in the reverb of the send bus and answers the stereo audio.
  Audio Finish(float reverbLevel);
};

// The MIDI number of a note name such as "C4", "F#5" or "Bb3" (C4 = 60).
int NoteNumber(const std::string& name);
// Chord tones (MIDI numbers, root first) of a chord name such as "C", "Am",
// "G7", "Dm7", "Bm", rooted in the given octave.
std::vector<int> ChordTones(const std::string& name, int octave);
