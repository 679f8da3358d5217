// The synthesiser's voices, the score reader, the looping mix and reverb,
// and the writers: 16-bit PCM WAV, and MP3 through libmp3lame with its tag
// frame (the encoder delay and padding) written over the stream's first
// frame, so that decoders trim exactly what the encoder added and a looped
// track joins without a gap.
#include "tools/assets/synth.h"

#include <lame/lame.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// Renders notes sample by sample into a Track's dry and reverb-send stereo buffers, then mixes and
// stores the result. Voice parses a score into Note calls. Note runs one instrument's Sample over
// the note plus its release and adds it with equal-power panning, wrapping past the end when the
// track loops. Finish adds the reverb and returns interleaved stereo Audio, which Normalise,
// WriteWav and WriteMp3 then scale and write. Sine and exp come from tables built on first use and
// noise from a fixed xorshift, so output repeats exactly run to run.
const double TwoPi = 6.283185307179586;

double Hz(int midi) {
  // MIDI note 69 is 440 Hz and each semitone multiplies by 2^(1/12), so note 60 gives about 261.63
  // Hz.
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Noise from a fixed sequence, the same on every run.
struct Noise {
  uint32_t state = 0x12345678u;
  float Next() {
    // A 32-bit xorshift with shifts 13, 17 and 5. The top 24 bits (0..16777215) divided by 2^23
    // give 0..2, so the result lies in [−1, 1).
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state >> 8) / 8388608.0f - 1.0f;
  }
};

double Attack(double t, double a) {
  // A linear fade-in from 0 at t = 0 to 1 at t = a, held after that.
  return t < a ? t / a : 1.0;
}

// Table sine over one cycle (phase in cycles) and table exp for x <= 0:
// both exact enough for sound and far quicker than the library's.
struct Tables {
  static const int SinSize = 8192;
  static const int ExpSize = 4096;  // over -32..0
  // One extra entry in each table lets the interpolation read index i + 1 at the last step.
  float sine[SinSize + 1];
  float expo[ExpSize + 1];
  Tables() {
    for (int i = 0; i <= SinSize; i++) sine[i] = static_cast<float>(std::sin(TwoPi * i / SinSize));
    // expo[i] = exp(−32 i / 4096), so each entry steps x by 1/128.
    for (int i = 0; i <= ExpSize; i++) expo[i] = static_cast<float>(std::exp(-32.0 * i / ExpSize));
  }
};
const Tables& Table() {
  // Built once, on the first call, and shared by every voice after.
  static const Tables tables;
  return tables;
}

double Sin1(double cycles) {
  // Keeps only the fractional cycle. Truncation leaves negatives in (−1, 0], which are lifted by
  // 1: −0.25 cycles becomes 0.75, index 6144, returning sin(1.5π) = −1. Between entries the value
  // is interpolated linearly.
  double f = cycles - static_cast<double>(static_cast<int64_t>(cycles));
  if (f < 0) f += 1;
  double x = f * Tables::SinSize;
  int i = static_cast<int>(x);
  double k = x - i;
  const float* s = Table().sine;
  return s[i] + (s[i + 1] - s[i]) * k;
}

// sin of an angle in radians.
double SinR(double radians) {
  return Sin1(radians / TwoPi);
}

double Exp(double x) {
  // Positive x is outside the table and goes to std::exp. For negative x, y = −x × 128 indexes the
  // table, so Exp(−1) reads entry 128 exactly. Anything below −32 is taken as 0.
  if (x >= 0) return x == 0 ? 1.0 : std::exp(x);
  double y = -x / 32.0 * Tables::ExpSize;
  if (y >= Tables::ExpSize) return 0.0;
  int i = static_cast<int>(y);
  double k = y - i;
  const float* e = Table().expo;
  return e[i] + (e[i + 1] - e[i]) * k;
}

// One sample of an instrument, t seconds after the note began, for a note
// of `length` seconds; `phase` is the running phase in cycles.
struct VoiceState {
  // Phases are in cycles, advanced by frequency / SampleRate each sample. phase2 is the pad's
  // second, detuned oscillator.
  double phase = 0;
  double phase2 = 0;
  // prev holds the last noise value so the snare and hat can take a first difference, and hp holds
  // the snare's difference.
  float lp = 0, hp = 0, prev = 0;
  // Every VoiceState starts its noise from the same seed.
  Noise noise;
};

// How long an instrument rings after its note ends.
double ReleaseTime(Instrument i) {
  // Note adds this to the note's length to decide how many samples to render, and Sample fades out
  // over it. Values outside the listed instruments get 0.1.
  switch (i) {
    case InstrumentLead:
      return 0.09;
    case InstrumentBell:
      return 1.2;
    case InstrumentPiano:
      return 0.35;
    case InstrumentBass:
      return 0.06;
    case InstrumentPad:
      return 0.6;
    case InstrumentPluck:
      return 0.5;
    case InstrumentKick:
      return 0.35;
    case InstrumentSnare:
      return 0.25;
    case InstrumentHat:
      return 0.08;
    case InstrumentSquare:
      return 0.02;
  }
  return 0.1;
}

// The sum of weights[k] sin(2 pi k phase) for k = 1..count, by the
// recurrence sin(kx) = 2 cos(x) sin((k-1)x) - sin((k-2)x).
double Harmonics(double phase, const double* weights, int count) {
  // c1 is cos(2π phase), read from the sine table a quarter cycle ahead. weights is indexed from
  // 1, so an array needs count + 1 entries and weights[0] is never read.
  double s1 = Sin1(phase), c1 = Sin1(phase + 0.25);
  double prev = 0, cur = s1, sum = 0;
  for (int k = 1; k <= count; k++) {
    sum += weights[k] * cur;
    double next = 2 * c1 * cur - prev;
    prev = cur;
    cur = next;
  }
  return sum;
}

// Harmonic weights of the pad: 1 / (0.8 k^2 + 0.2).
const double PadWeights[7] = {0, 1.0, 1 / 3.4, 1 / 7.4, 1 / 13.0, 1 / 20.2, 1 / 29.0};

double Sample(Instrument inst, VoiceState& v, double t, double length, double f) {
  double dt = 1.0 / SampleRate;
  double rel = ReleaseTime(inst);
  // gate is 1 while t < length, then falls linearly to 0 over the release. The smoothstep 3g² −
  // 2g³ keeps 0, 0.5 and 1 but flattens both ends: for the lead (release 0.09 s), 0.0225 s after
  // the note ends the linear 0.75 becomes about 0.84.
  double gate = t < length ? 1.0 : std::max(0.0, 1.0 - (t - length) / rel);
  // Ease the release so that it has no corner.
  gate = gate * gate * (3 - 2 * gate);
  switch (inst) {
    case InstrumentLead: {
      // Vibrato starts 0.18 s in and grows to its full 0.45 % depth over 0.3 s, at 5.2 Hz.
      double vib = t > 0.18 ? 0.0045 * Sin1(5.2 * t) * std::min(1.0, (t - 0.18) / 0.3) : 0;
      v.phase += f * (1 + vib) * dt;
      double p = TwoPi * v.phase;
      double env = Attack(t, 0.025) * (0.78 + 0.22 * Exp(-t * 6));
      return (SinR(p) + 0.2 * SinR(2 * p) + 0.07 * SinR(3 * p)) * env * gate * 0.8;
    }
    case InstrumentBell: {
      v.phase += f * dt;
      double p = TwoPi * v.phase;
      // A modulator at 3.5 times the carrier, with an index decaying from 1.3, makes the tone
      // start bright and turn purer while the level dies as exp(−2.4 t).
      double index = 1.3 * Exp(-t * 4);
      double env = Attack(t, 0.002) * Exp(-t * 2.4);
      return SinR(p + index * SinR(3.5 * p)) * env * gate;
    }
    case InstrumentPiano: {
      v.phase += f * dt;
      double p = TwoPi * v.phase;
      // The carrier modulates itself with an index settling to 0.15. The envelope's quick fall
      // towards 0.35, times a slower exp(−0.6 t), gives a strike followed by a sustain.
      double index = 1.1 * Exp(-t * 5) + 0.15;
      double env = Attack(t, 0.003) * (0.35 + 0.65 * Exp(-t * 3.0)) * Exp(-t * 0.6);
      return (SinR(p + index * SinR(p)) + 0.15 * SinR(2 * p) * Exp(-t * 6)) * env * gate;
    }
    case InstrumentBass: {
      v.phase += f * dt;
      double p = TwoPi * v.phase;
      double env = Attack(t, 0.006) * (0.6 + 0.4 * Exp(-t * 5));
      double s = SinR(p) + 0.3 * SinR(2 * p) * Exp(-t * 7) + 0.1 * SinR(3 * p) * Exp(-t * 10);
      // tanh softly clips the sum, rounding the bass's loud start instead of cutting it.
      return std::tanh(1.2 * s) * env * gate;
    }
    case InstrumentPad: {
      // Two oscillators 0.3 % above and below f beat slowly against each other. Each is six
      // harmonics weighted by PadWeights, and the attack ramps over 0.35 s.
      v.phase += f * 1.003 * dt;
      v.phase2 += f * 0.997 * dt;
      double s = Harmonics(v.phase, PadWeights, 6) + Harmonics(v.phase2, PadWeights, 6);
      double env = std::min(1.0, t / 0.35);
      return s * 0.3 * env * gate;
    }
    case InstrumentPluck: {
      v.phase += f * dt;
      // Harmonic k weighs 1 / k^1.3 and dies away at 2.5 + 3k per second.
      static const double weight[6] = {0, 1.0, 0.406, 0.240, 0.165, 0.123};
      // decay is multiplied by step once per harmonic, so w[k] = weight[k] × exp(−2.5 t) × exp(−3
      // k t). That gives the stated rates with two table lookups instead of one per harmonic.
      double base = Exp(-t * 2.5), step = Exp(-t * 3.0), decay = base;
      double w[6] = {0};
      for (int k = 1; k <= 5; k++) {
        decay *= step;
        w[k] = weight[k] * decay;
      }
      return Harmonics(v.phase, w, 5) * Attack(t, 0.002) * gate;
    }
    case InstrumentKick: {
      // The pitch falls from 136 Hz at t = 0 towards 46 Hz with a time constant of about 33 ms;
      // the note's frequency f is ignored.
      double freq = 46 + 90 * Exp(-t * 30);
      v.phase += freq * dt;
      return Sin1(v.phase) * Exp(-t * 11) * Attack(t, 0.001) * gate;
    }
    case InstrumentSnare: {
      float n = v.noise.Next();
      // The first difference of the noise removes low frequencies. The 185 Hz tone dies faster
      // than the noise (28 against 20 per second).
      v.hp = n - v.prev;  // brighten the noise
      v.prev = n;
      v.phase += 185 * dt;
      double tone = Sin1(v.phase) * Exp(-t * 28);
      return (0.55 * v.hp * Exp(-t * 20) + 0.5 * tone) * Attack(t, 0.001) * gate;
    }
    case InstrumentHat: {
      float n = v.noise.Next();
      float h = n - v.prev;
      v.prev = n;
      return h * 0.5 * Exp(-t * 55) * Attack(t, 0.0005) * gate;
    }
    case InstrumentSquare: {
      v.phase += f * dt;
      // A band-limited-ish square: a few odd harmonics.
      double p = TwoPi * v.phase, s = 0;
      // Odd harmonics 1 to 9 at 1/k follow the square wave's series, so the highest partial is 9
      // f.
      for (int k = 1; k <= 9; k += 2) s += SinR(k * p) / k;
      return s * 0.9 * Attack(t, 0.003) * gate;
    }
  }
  return 0;
}

}  // namespace

int NoteNumber(const std::string& name) {
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  // Returns −1 unless the first letter is A..G. A sharp, then a flat, is checked, and the rest is
  // read as the octave, so C4 is 60 and "Bb3" gives 11 − 1 + 12 × 4 = 58. A missing octave reads
  // as 0.
  if (name.empty() || name[0] < 'A' || name[0] > 'G') return -1;
  int n = base[name[0] - 'A'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#') n++, i++;
  if (i < name.size() && name[i] == 'b') n--, i++;
  int octave = std::atoi(name.c_str() + i);
  return 12 * (octave + 1) + n;
}

std::vector<int> ChordTones(const std::string& name, int octave) {
  // name must not be empty, since its first character is the root letter. A following '#' or 'b'
  // joins the root, and the rest is the quality: "F#m7" at octave 3 gives root 54 and {54, 57, 61,
  // 64}. Any unlisted quality, including an empty one, gives a major triad.
  size_t i = 1;
  std::string root(1, name[0]);
  if (i < name.size() && (name[i] == '#' || name[i] == 'b')) root += name[i++];
  std::string quality = name.substr(i);
  int r = NoteNumber(root + std::to_string(octave));
  if (quality == "m") return {r, r + 3, r + 7};
  if (quality == "7") return {r, r + 4, r + 7, r + 10};
  if (quality == "m7") return {r, r + 3, r + 7, r + 10};
  if (quality == "maj7") return {r, r + 4, r + 7, r + 11};
  if (quality == "sus4") return {r, r + 5, r + 7};
  return {r, r + 4, r + 7};
}

Track::Track(double bpm, int sixteenths, bool looped) : loop(looped) {
  // stepFrames is the number of samples in a sixteenth: at 120 bpm that is 0.125 s, or SampleRate
  // / 8. It stays fractional, so each note start is rounded once rather than errors adding up.
  stepFrames = SampleRate * 60.0 / bpm / 4.0;
  frames = static_cast<int>(std::lround(sixteenths * stepFrames));
  left.assign(frames, 0);
  right.assign(frames, 0);
  // The send buffers carry the same signal scaled by each note's send; only they feed the reverb
  // in Finish.
  sendL.assign(frames, 0);
  sendR.assign(frames, 0);
}

void Track::Note(Instrument instrument, double start, double length, int midi, float velocity, float pan,
                 float send, float hz) {
  double f = hz > 0 ? hz : Hz(midi);
  // start and length are in sixteenths and become frames and seconds here.
  double seconds = length * stepFrames / SampleRate;
  int first = static_cast<int>(std::lround(start * stepFrames));
  // count covers the note, its release and one extra sample, so the fade reaches 0.
  int count = static_cast<int>((seconds + ReleaseTime(instrument)) * SampleRate) + 1;
  // Equal-power pan: −1 puts everything on the left, 0 gives each side velocity × 0.707, and +1
  // puts everything on the right.
  float gl = velocity * std::sqrt(0.5f * (1 - pan)), gr = velocity * std::sqrt(0.5f * (1 + pan));
  // A fresh voice per note, so its phase starts at 0 and its noise at the fixed seed.
  VoiceState v;
  for (int n = 0; n < count; n++) {
    int at = first + n;
    // In a looped track, samples past the end wrap to the start so a tail carries into the next
    // pass; otherwise the rest is dropped.
    if (at >= frames) {
      if (!loop) break;
      at %= frames;
    }
    float s = static_cast<float>(Sample(instrument, v, n / static_cast<double>(SampleRate), seconds, f));
    left[at] += s * gl;
    right[at] += s * gr;
    sendL[at] += s * gl * send;
    sendR[at] += s * gr * send;
  }
}

double Track::Voice(Instrument instrument, const std::string& score, double start, float velocity, float pan,
                    float send, int transpose) {
  // Tokens are split on whitespace. "|" is a bar line and is skipped. "pitch/length" gives a
  // length in sixteenths, or 4 without a slash. A trailing "!" accents by 1.25, "r" is a rest, and
  // notes joined by '+' sound together for 92 % of their slot. "C4/2 E4+G4! | r" plays C4 at start
  // for 2 steps, then accented E4 and G4 at start + 2, then a 4-step rest, and returns 10.
  std::istringstream in(score);
  std::string token;
  double at = start;
  while (in >> token) {
    if (token == "|") continue;
    size_t slash = token.find('/');
    double length = slash == std::string::npos ? 4 : std::atof(token.c_str() + slash + 1);
    std::string pitch = token.substr(0, slash);
    float accent = 1;
    if (!pitch.empty() && pitch.back() == '!') {
      accent = 1.25f;
      pitch.pop_back();
    }
    if (pitch != "r") {
      // A chord is written with '+' between its notes.
      std::stringstream notes(pitch);
      std::string one;
      while (std::getline(notes, one, '+'))
        Note(instrument, at, length * 0.92, NoteNumber(one) + transpose, velocity * accent, pan, send);
    }
    at += length;
  }
  // The span the score covers, in sixteenths.
  return at - start;
}

Audio Track::Finish(float reverbLevel) {
  // A small stereo reverb: parallel feedback combs with damping, then two
  // all-passes. Looped mixes run it twice round the loop and keep the second
  // round, whose state at the end matches its state at the start.
  const int combs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
  const int alls[2] = {556, 441};
  Audio out;
  out.channels = 2;
  out.samples.assign(static_cast<size_t>(frames) * 2, 0);
  for (int ch = 0; ch < 2; ch++) {
    const std::vector<float>& send = ch ? sendR : sendL;
    const std::vector<float>& dry = ch ? right : left;
    std::vector<std::vector<float>> comb(4);
    std::vector<float> damp(4, 0);
    std::vector<int> ci(4, 0);
    // Each comb buffer is twice its listed length, so the delay doubles the table value. The right
    // channel's lengths are 23 more than the left's, which keeps the two sides from matching.
    for (int k = 0; k < 4; k++) comb[k].assign(combs[ch][k] * 2, 0);
    std::vector<std::vector<float>> ap(2);
    std::vector<int> ai(2, 0);
    for (int k = 0; k < 2; k++) ap[k].assign(alls[k], 0);
    // A looped mix runs the filters over the track twice and writes only the second round, so the
    // reverb from the loop's end is already in the filters when its start is written. An unlooped
    // mix runs once, and its tail past the end is lost.
    int rounds = loop ? 2 : 1;
    int total = frames * rounds;
    for (int n = 0; n < total; n++) {
      int i = n % frames;
      float x = send[i] * 0.3f;
      float acc = 0;
      for (int k = 0; k < 4; k++) {
        std::vector<float>& buf = comb[k];
        float y = buf[ci[k]];
        // Each comb reads its oldest sample and passes it through a one-pole low-pass (0.7 new,
        // 0.3 old). It writes the input plus 0.8 of that back, so high frequencies die sooner on
        // each trip.
        damp[k] = y * 0.7f + damp[k] * 0.3f;
        buf[ci[k]] = x + damp[k] * 0.8f;
        ci[k] = (ci[k] + 1) % static_cast<int>(buf.size());
        acc += y;
      }
      for (int k = 0; k < 2; k++) {
        std::vector<float>& buf = ap[k];
        float b = buf[ai[k]];
        // Two all-pass stages with gain 0.5, over 556 and 441 samples, applied in series to the
        // summed comb output.
        float y = -acc + b;
        buf[ai[k]] = acc + b * 0.5f;
        ai[k] = (ai[k] + 1) % static_cast<int>(buf.size());
        acc = y;
      }
      // Frame i goes to index 2i for the left and 2i + 1 for the right, as dry plus reverb ×
      // reverbLevel.
      if (n >= total - frames) out.samples[static_cast<size_t>(i) * 2 + ch] = dry[i] + acc * reverbLevel;
    }
  }
  return out;
}

void Normalise(Audio& audio, float peak) {
  // Scales every sample by one factor so the largest magnitude becomes peak, raising quiet audio
  // as well as lowering loud audio. All-zero audio is left unchanged.
  float top = 0;
  for (float s : audio.samples) top = std::max(top, std::fabs(s));
  if (top <= 0) return;
  float k = peak / top;
  for (float& s : audio.samples) s *= k;
}

namespace {

std::vector<int16_t> Pcm(const Audio& audio) {
  std::vector<int16_t> pcm(audio.samples.size());
  for (size_t i = 0; i < pcm.size(); i++) {
    // Clamps to [−1, 1] and rounds to ±32767, so full scale is symmetric and −32768 never appears.
    float s = std::max(-1.0f, std::min(1.0f, audio.samples[i]));
    pcm[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
  }
  return pcm;
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  // Little-endian, low byte first, as the WAV header needs.
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

int WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return -1;
  size_t n = fwrite(bytes.data(), 1, bytes.size(), f);
  // Succeeds only when every byte was written and the close also succeeded, since buffered data
  // may still fail to reach the file at close.
  return (fclose(f) == 0 && n == bytes.size()) ? 0 : -1;
}

}  // namespace

int WriteWav(const std::string& path, const Audio& audio) {
  std::vector<int16_t> pcm = Pcm(audio);
  uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk and
  // 8 for the data header, 36 in all, plus the samples.
  Put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, static_cast<uint16_t>(audio.channels));
  Put32(b, SampleRate);
  // Byte rate and block align for 16-bit samples; one second of stereo is SampleRate × 4 bytes.
  Put32(b, SampleRate * audio.channels * 2);
  Put16(b, static_cast<uint16_t>(audio.channels * 2));
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, dataBytes);
  for (int16_t s : pcm) Put16(b, static_cast<uint16_t>(s));
  return WriteFile(path, b);
}

int WriteMp3(const std::string& path, const Audio& audio, int kbps) {
  lame_global_flags* lame = lame_init();
  if (!lame) return -1;
  lame_set_in_samplerate(lame, SampleRate);
  lame_set_out_samplerate(lame, SampleRate);
  lame_set_num_channels(lame, audio.channels);
  lame_set_mode(lame, audio.channels == 2 ? JOINT_STEREO : MONO);
  lame_set_brate(lame, kbps);
  lame_set_VBR(lame, vbr_off);
  lame_set_quality(lame, 5);
  // Constant bitrate at kbps, but the VBR tag stays on so LAME reserves the first frame for the
  // tag written at the end. Automatic ID3 tags are off, so that frame opens the file.
  lame_set_bWriteVbrTag(lame, 1);
  lame_set_write_id3tag_automatic(lame, 0);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return -1;
  }
  std::vector<int16_t> pcm = Pcm(audio);
  int frames = audio.Frames();
  std::vector<uint8_t> out;
  // The buffer is (1.25 × 8192 + 7200) × 2 bytes, enough for what one 8192-frame block can
  // produce.
  std::vector<uint8_t> chunk(static_cast<size_t>(1.25 * 8192 + 7200) * 2);
  const int block = 8192;
  int result = 0;
  // Feeds 8192 frames at a time; for stereo the interleaved PCM is offset by two samples per
  // frame. Any negative return ends encoding and fails the whole call.
  for (int at = 0; at < frames && result == 0; at += block) {
    int n = std::min(block, frames - at);
    int bytes;
    if (audio.channels == 2) {
      bytes = lame_encode_buffer_interleaved(lame, pcm.data() + static_cast<size_t>(at) * 2, n, chunk.data(),
                                             static_cast<int>(chunk.size()));
    } else {
      bytes =
          lame_encode_buffer(lame, pcm.data() + at, nullptr, n, chunk.data(), static_cast<int>(chunk.size()));
    }
    if (bytes < 0)
      result = -1;
    else
      out.insert(out.end(), chunk.begin(), chunk.begin() + bytes);
  }
  if (result == 0) {
    // Flushing emits the samples LAME still holds and the final padded frame.
    int bytes = lame_encode_flush(lame, chunk.data(), static_cast<int>(chunk.size()));
    if (bytes < 0)
      result = -1;
    else
      out.insert(out.end(), chunk.begin(), chunk.begin() + bytes);
  }
  if (result == 0) {
    // The tag frame: LAME left a blank frame of this size at the start.
    std::vector<uint8_t> tag(4096);
    // The tag carries the delay and padding known only after the flush, so it is fetched last and
    // copied over the output's start. A zero size, or a tag larger than the buffer or the output,
    // counts as failure.
    size_t size = lame_get_lametag_frame(lame, tag.data(), tag.size());
    if (size == 0 || size > tag.size() || size > out.size())
      result = -1;
    else
      std::copy(tag.begin(), tag.begin() + size, out.begin());
  }
  // The encoder is closed on every path after its setup; nothing reaches disk unless encoding and
  // tagging both succeeded.
  lame_close(lame);
  if (result != 0) return -1;
  return WriteFile(path, out);
}
