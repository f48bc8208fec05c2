// Short sound cues synthesized with web audio: no sound file is shipped. Every cue of the page plays through one
// shared audio context, since each context holds an audio pipeline of its own and WebKit runs out of them.

export const CUE_NAMES = ["chime", "pop", "elevator", "keys", "pingpong", "table", "arcade"] as const;
export type CueName = (typeof CUE_NAMES)[number];

export interface CueOptions {
  /** Multiplies every peak level of the cue. */
  gain: number;
  /** Stereo position, clamped to -1 … 1; zero or absent plays in the centre without a panner. */
  pan?: number;
  /** Clicks of `keys`: 4 when absent, clamped to 1 … 8. */
  count?: number;
  /** Random numbers in [0, 1) for the cues that vary. */
  rng: () => number;
  /** The noise that `keys` plays; without it `keys` is silent. */
  noise?: AudioBuffer | null;
}

type Wave = OscillatorType;

/** Sets a gain to rise from silence to `peak` in `attack` seconds and fall back in `decay`. */
function envelope(gain: AudioParam, at: number, peak: number, attack: number, decay: number) {
  gain.setValueAtTime(0.0001, at);
  gain.exponentialRampToValueAtTime(Math.max(0.0002, peak), at + attack);
  gain.exponentialRampToValueAtTime(0.0001, at + attack + decay);
}

interface Tone {
  wave: Wave;
  frequency: number;
  /** A frequency to glide to, reached within 0.08 s. */
  glide?: number;
  /** Seconds after the cue's start. */
  start?: number;
  peak: number;
  attack: number;
  decay: number;
}

function tone(context: BaseAudioContext, output: AudioNode, at: number, spec: Tone) {
  const t = at + (spec.start ?? 0);
  const oscillator = context.createOscillator();
  oscillator.type = spec.wave;
  oscillator.frequency.setValueAtTime(spec.frequency, t);
  if (spec.glide !== undefined)
    oscillator.frequency.exponentialRampToValueAtTime(spec.glide, t + Math.min(spec.decay, 0.08));
  const gain = context.createGain();
  envelope(gain.gain, t, spec.peak, spec.attack, spec.decay);
  oscillator.connect(gain);
  gain.connect(output);
  oscillator.start(t);
  oscillator.stop(t + spec.attack + spec.decay + 0.05);
}

const ARCADE_NOTES = [1046.5, 1318.5, 1568, 1760, 2093];

function keys(context: BaseAudioContext, output: AudioNode, at: number, options: CueOptions) {
  const { noise, rng, gain: g } = options;
  if (!noise) return;
  const count = Math.min(8, Math.max(1, Math.trunc(options.count ?? 4) || 1));
  let clock = at;
  for (let i = 0; i < count; i++) {
    const source = context.createBufferSource();
    source.buffer = noise;
    const band = context.createBiquadFilter();
    band.type = "bandpass";
    band.frequency.value = 1900 + 1500 * rng();
    band.Q.value = 1.4;
    const level = context.createGain();
    const peak = 0.08 * g * (0.6 + 0.4 * rng());
    envelope(level.gain, clock, peak, 0.0015, 0.022 + 0.012 * rng());
    source.connect(band);
    band.connect(level);
    level.connect(output);
    source.start(clock, 0.02 * rng(), 0.04);
    clock += 0.06 + 0.08 * rng();
    if (rng() < 0.15) clock += 0.12;
  }
}

/** Schedules one cue into `destination`, starting at the context time `start` (seconds). Unknown cues are silent. */
export function synthesizeCue(
  context: BaseAudioContext,
  destination: AudioNode,
  cue: string,
  start: number,
  options: CueOptions,
): void {
  if (!(CUE_NAMES as readonly string[]).includes(cue)) return;
  let output = destination;
  const pan = options.pan ?? 0;
  if (pan !== 0 && typeof context.createStereoPanner === "function") {
    const panner = context.createStereoPanner();
    panner.pan.value = Math.min(1, Math.max(-1, pan));
    panner.connect(destination);
    output = panner;
  }
  const g = options.gain;
  const play = (spec: Tone) => tone(context, output, start, spec);
  switch (cue as CueName) {
    case "chime":
      play({ wave: "sine", frequency: 880, peak: 0.16 * g, attack: 0.012, decay: 1.1 });
      play({ wave: "sine", frequency: 1318.5, peak: 0.08 * g, attack: 0.012, decay: 1.1 });
      play({ wave: "sine", frequency: 1174.7, start: 0.14, peak: 0.1 * g, attack: 0.012, decay: 1.1 });
      break;
    case "pop":
      play({ wave: "triangle", frequency: 740, glide: 330, peak: 0.14 * g, attack: 0.008, decay: 0.15 });
      break;
    case "elevator":
      play({ wave: "sine", frequency: 784, peak: 0.11 * g, attack: 0.004, decay: 1.5 });
      play({ wave: "sine", frequency: 1568, peak: 0.025 * g, attack: 0.004, decay: 0.7 });
      play({ wave: "sine", frequency: 2164, peak: 0.012 * g, attack: 0.004, decay: 0.25 });
      break;
    case "keys":
      keys(context, output, start, options);
      break;
    case "pingpong":
      play({ wave: "sine", frequency: 1250, glide: 880, peak: 0.09 * g, attack: 0.002, decay: 0.06 });
      break;
    case "table":
      play({ wave: "sine", frequency: 760, glide: 520, peak: 0.06 * g, attack: 0.002, decay: 0.045 });
      break;
    case "arcade": {
      const filter = context.createBiquadFilter();
      filter.type = "lowpass";
      filter.frequency.value = 2600;
      filter.connect(output);
      for (const offset of [0, 0.055, 0.11]) {
        const note = ARCADE_NOTES[Math.min(ARCADE_NOTES.length - 1, Math.floor(options.rng() * ARCADE_NOTES.length))];
        tone(context, filter, start, {
          wave: "square",
          frequency: note,
          start: offset,
          peak: 0.03 * g,
          attack: 0.003,
          decay: 0.05,
        });
      }
      break;
    }
  }
}

/** 0.06 s of mono white noise at the context's rate, or null when the context cannot make it. */
export function createNoiseBuffer(context: BaseAudioContext): AudioBuffer | null {
  try {
    const length = Math.floor(context.sampleRate * 0.06);
    const buffer = context.createBuffer(1, length, context.sampleRate);
    const samples = buffer.getChannelData(0);
    for (let i = 0; i < length; i++) samples[i] = Math.random() * 2 - 1;
    return buffer;
  } catch {
    return null;
  }
}

type AudioContextClass = typeof AudioContext;

let shared: AudioContext | null = null;

/** The page's one audio context, made on first use; null without web audio. */
export function sharedAudioContext(): AudioContext | null {
  if (shared) return shared;
  try {
    const scope = window as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
    const Context = scope.AudioContext ?? scope.webkitAudioContext;
    if (!Context) return null;
    shared = new Context();
  } catch {
    shared = null;
  }
  return shared;
}

function resume(context: AudioContext) {
  if (context.state === "suspended") context.resume().catch(() => {});
}

/**
 * A context made before the user touched the page starts suspended and stays silent: resume it on the first click
 * or key press. Returns a function that removes the listeners.
 */
export function resumeAudioOnFirstGesture(target: Window = window): () => void {
  const events = ["pointerdown", "keydown"] as const;
  const onGesture = () => {
    remove();
    const context = sharedAudioContext();
    if (context) resume(context);
  };
  const remove = () => events.forEach((name) => target.removeEventListener(name, onGesture, true));
  events.forEach((name) => target.addEventListener(name, onGesture, true));
  return remove;
}

/** Plays a cue at once at gain 0.6; silent without web audio or on any failure. */
export function playCue(cue: string = "chime"): void {
  try {
    const context = sharedAudioContext();
    if (!context) return;
    resume(context);
    synthesizeCue(context, context.destination, cue, context.currentTime, { gain: 0.6, rng: Math.random, noise: null });
  } catch {
    // A cue that cannot play is silent.
  }
}

/** Forgets the shared context; for tests. */
export function resetSharedAudioContext(): void {
  shared = null;
}
