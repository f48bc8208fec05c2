// The office's frame loop: one animation frame after another while something moves, asleep after enough still
// frames until woken or until its next timer is due, and neither drawing nor simulating while paused.
export const QUIET_FRAMES = 120;

export interface LoopHooks {
  now(): number;
  requestFrame(run: (t: number) => void): number;
  cancelFrame(handle: number): void;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  /** Advances and draws one frame; answers whether it was still. */
  tick(at: number, dt: number): boolean;
  /** Puts what the frame drew on the canvas. */
  present?(): void;
  /** How long the loop sleeps once still, from `at`. */
  sleepFor(at: number): number;
  paused(): boolean;
}

export class FrameLoop {
  readonly #hooks: LoopHooks;
  #previousT: number | null = null;
  #frameHandle: number | null = null;
  #sleepTimer: unknown = null;
  #asleep = true;
  #quiet = 0;
  #stopped = false;

  constructor(hooks: LoopHooks) {
    this.#hooks = hooks;
  }

  /** Something changed: the still count starts again, and a sleeping loop runs. */
  wakeUp() {
    this.#quiet = 0;
    if (this.#stopped || !this.#asleep || this.#hooks.paused()) return;
    this.#asleep = false;
    if (this.#sleepTimer !== null) {
      this.#hooks.clearTimeout(this.#sleepTimer);
      this.#sleepTimer = null;
    }
    this.#previousT = null;
    this.#frameHandle = this.#hooks.requestFrame(this.#frame);
  }

  /** The next frame takes a standard step instead of the time since the last one. */
  restartClock() {
    this.#previousT = null;
  }

  stop() {
    this.#stopped = true;
    if (this.#frameHandle !== null) this.#hooks.cancelFrame(this.#frameHandle);
    if (this.#sleepTimer !== null) this.#hooks.clearTimeout(this.#sleepTimer);
  }

  #frame = (t: number) => {
    this.#frameHandle = null;
    if (this.#stopped) return;
    const hooks = this.#hooks;
    const at = hooks.now();
    const dt = this.#previousT === null ? 1 / 60 : Math.min(0.1, Math.max(0, (t - this.#previousT) / 1000));
    this.#previousT = t;
    try {
      this.#quiet = hooks.tick(at, dt) ? this.#quiet + 1 : 0;
    } catch (error) {
      console.error("[mundo] erro no frame", error);
    }
    try {
      hooks.present?.();
    } catch (error) {
      console.error("[mundo] erro no frame", error);
    }
    if (hooks.paused()) {
      this.#asleep = true;
      return;
    }
    if (this.#quiet > QUIET_FRAMES) {
      this.#sleep(at);
      return;
    }
    this.#frameHandle = hooks.requestFrame(this.#frame);
  };

  #sleep(at: number) {
    this.#asleep = true;
    this.#frameHandle = null;
    this.#sleepTimer = this.#hooks.setTimeout(() => {
      this.#sleepTimer = null;
      this.wakeUp();
    }, this.#hooks.sleepFor(at));
  }
}
