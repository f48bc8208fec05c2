import { createNoiseBuffer, sharedAudioContext, synthesizeCue } from "../../app/sound/cues";

// The office's two small sounds: keyboard clicks while characters type at their desks, and a bell when an elevator
// door starts to open. The generator turns the world into sound events, the gate rate-limits and scales them, and the
// synthesiser owns the office view's audio output.

export type OfficeSoundKind = "keys" | "elevator";
export interface OfficeSoundEvent {
  kind: OfficeSoundKind;
}

/** What the generator reads of a character. */
export interface TypingCharacter {
  mode: string;
  seated: boolean;
  pose: string;
  leaving: boolean;
  inside: boolean;
  alpha: number;
  x: number;
  y: number;
}

/** What the generator reads of the world and the camera. */
export interface SoundWorld {
  elevators: readonly { door: number }[];
  chars: { values(): Iterable<TypingCharacter> };
}
export interface SoundCamera {
  viewW: number;
  viewH: number;
  screenToWorld(sx: number, sy: number): { x: number; y: number };
}

const KEYS_CHECK_MS = 160;
const VIEW_MARGIN = 16;

export class SoundCueGenerator {
  #doors = new Map<number, number>();
  keysAt = -Infinity;
  nextKeysAt = 0;

  constructor(
    private readonly world: SoundWorld,
    private readonly camera: SoundCamera,
    private readonly random: () => number,
  ) {}

  update(now: number, emit: (event: OfficeSoundEvent) => void): void {
    this.world.elevators.forEach((elevator, index) => {
      const before = this.#doors.get(index);
      if (before !== undefined && before <= 0.01 && elevator.door > 0.01) emit({ kind: "elevator" });
      this.#doors.set(index, elevator.door);
    });

    if (now - this.keysAt < KEYS_CHECK_MS) return;
    this.keysAt = now;
    const topLeft = this.camera.screenToWorld(0, 0);
    const bottomRight = this.camera.screenToWorld(this.camera.viewW, this.camera.viewH);
    let typists = 0;
    for (const c of this.world.chars.values()) {
      if (c.mode !== "work" || !c.seated || c.pose !== "type" || c.leaving || c.inside || !(c.alpha > 0.5)) continue;
      if (c.x < topLeft.x - VIEW_MARGIN || c.x > bottomRight.x + VIEW_MARGIN) continue;
      if (c.y < topLeft.y - VIEW_MARGIN || c.y > bottomRight.y + VIEW_MARGIN) continue;
      typists++;
    }
    if (typists < 1 || now < this.nextKeysAt) return;
    if (this.random() > Math.min(0.8, 0.3 + 0.12 * typists)) return;
    this.nextKeysAt = now + (700 + 1500 * this.random()) / Math.sqrt(Math.min(typists, 6));
    emit({ kind: "keys" });
  }
}

export interface SoundSettings {
  volume: number;
  categories: Partial<Record<OfficeSoundKind, boolean>>;
}

const CUES: Record<OfficeSoundKind, { category: OfficeSoundKind; group: string; gap: number }> = {
  keys: { category: "keys", group: "keys", gap: 600 },
  elevator: { category: "elevator", group: "elevator", gap: 1500 },
};
const MOST_PER_SECOND = 7;

export class SoundGate {
  enabled = false;
  settings: SoundSettings = { volume: 0.6, categories: { keys: true, elevator: true } };
  #last = new Map<string, number>();
  #recent: number[] = [];

  configure(enabled: boolean, settings?: Partial<SoundSettings>): void {
    this.enabled = enabled;
    if (settings) this.settings = { ...this.settings, ...settings };
  }

  allowed(cue: OfficeSoundKind): boolean {
    return this.enabled && this.settings.volume > 0 && this.settings.categories[CUES[cue].category] !== false;
  }

  /** The gain to play the cue at, or undefined when it must stay silent. */
  decide(cue: OfficeSoundKind, now: number, options: { hidden?: boolean; gain?: number } = {}): number | undefined {
    if (!this.allowed(cue) || options.hidden) return undefined;
    const { group, gap } = CUES[cue];
    const last = this.#last.get(group);
    if (last !== undefined && now - last < gap) return undefined;
    this.#recent = this.#recent.filter((at) => now - at < 1000);
    if (this.#recent.length >= MOST_PER_SECOND) return undefined;
    const requested = options.gain === undefined ? 1 : Math.min(1, Math.max(0, options.gain));
    const gain = this.settings.volume ** 2 * requested;
    if (gain <= 0.0005) return undefined;
    this.#last.set(group, now);
    this.#recent.push(now);
    return gain;
  }
}

/** The cue synthesiser the office shares with the notification sounds. */
export interface CueSynthesizer {
  synthesizeCue(
    context: BaseAudioContext,
    destination: AudioNode,
    cue: string,
    start: number,
    options: { gain: number; pan?: number; count?: number; rng: () => number; noise?: AudioBuffer | null },
  ): void;
  createNoiseBuffer(context: BaseAudioContext): AudioBuffer | null;
}

export interface SoundEnvironment {
  /** The audio context to play in; the page's one shared context by default. */
  createContext(): AudioContext | null | undefined;
  isHidden(): boolean;
  monotonicNow(): number;
  random(): number;
}

export const browserSoundEnvironment: SoundEnvironment = {
  createContext: sharedAudioContext,
  isHidden: () => document.hidden,
  monotonicNow: () => performance.now(),
  random: () => Math.random(),
};

export class SoundSynth {
  readonly gate = new SoundGate();
  enabled = false;
  #context: AudioContext | undefined;
  #output: DynamicsCompressorNode | undefined;
  #noise: AudioBuffer | null = null;

  constructor(
    private readonly synth: CueSynthesizer = { synthesizeCue, createNoiseBuffer },
    private readonly environment: SoundEnvironment = browserSoundEnvironment,
  ) {}

  configure(enabled: boolean, settings?: Partial<SoundSettings>): void {
    this.enabled = enabled;
    this.gate.configure(enabled, settings);
  }

  /** Creates or resumes the audio output; call it from a user gesture. Never rejects. */
  async unlock(): Promise<void> {
    if (!this.enabled) return;
    try {
      if (!this.#context) {
        const context = this.environment.createContext();
        if (!context) return;
        const output = context.createDynamicsCompressor();
        output.threshold.value = -18;
        output.knee.value = 12;
        output.ratio.value = 6;
        output.connect(context.destination);
        this.#context = context;
        this.#output = output;
        try {
          this.#noise = this.synth.createNoiseBuffer(context);
        } catch {
          this.#noise = null;
        }
      }
      if (this.#context.state === "suspended") await this.#context.resume().catch(() => undefined);
    } catch {
      this.#context = undefined;
      this.#output = undefined;
    }
  }

  /** Answers whether a sound was scheduled. */
  play(cue: OfficeSoundKind, options: { gain?: number } = {}): boolean {
    const context = this.#context;
    if (!context || context.state !== "running" || !this.#output) return false;
    const gain = this.gate.decide(cue, this.environment.monotonicNow(), {
      hidden: this.environment.isHidden(),
      gain: options.gain,
    });
    if (gain === undefined) return false;
    try {
      this.synth.synthesizeCue(context, this.#output, cue, context.currentTime + 0.01, {
        gain,
        rng: () => this.environment.random(),
        noise: this.#noise,
      });
      return true;
    } catch {
      return false;
    }
  }
}
