// Pointer, wheel and keyboard input of the office's canvas: drags pan, pinches and the wheel zoom, clicks and double
// clicks pick what is under the pointer, and the arrow keys (or WASD) move the view.

export interface InputTarget {
  /** A drag of (dx, dy) CSS pixels. */
  pan(dx: number, dy: number): void;
  /** One zoom level in (k > 0) or out (k < 0) about a screen point, or the view's centre. */
  zoomStep(k: number, point?: { x: number; y: number }): void;
  /** Zoom at once to `zoom` about a screen point (continuous gestures). */
  zoomTo(zoom: number, point: { x: number; y: number }): void;
  /** Snap a continuous zoom to its level. */
  settle(): void;
  currentZoom(): number;
  hover(point: { x: number; y: number } | null): void;
  click(point: { x: number; y: number }): void;
  doubleClick(point: { x: number; y: number }): void;
  overview(): void;
  /** The user moved the view: stop following and animating. */
  interacted(): void;
  /** Whether the office takes keys now (its tab is the one shown); always when not given. */
  takesKeys?(): boolean;
}

export interface InputClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

interface Tracked {
  x: number;
  y: number;
  type: string;
}

const DRAG_THRESHOLD = 5;
const DOUBLE_TAP_MS = 320;
const DOUBLE_TAP_PX = 24;
const WHEEL_STEP = 50;
const KEY_PAN = 90;

/** Whether a key event belongs to a field or a dialog rather than to the office. */
export function keyBelongsElsewhere(event: KeyboardEvent, doc: Document): boolean {
  if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey) return true;
  const target = event.target as HTMLElement | null;
  if (target && target instanceof HTMLElement) {
    if (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName)) return true;
    if (target.closest('dialog, [popover], [role="dialog"], [aria-modal="true"]')) return true;
  }
  if (doc.querySelector('dialog[open], [aria-modal="true"]')) return true;
  try {
    return !!doc.querySelector("[popover]:popover-open");
  } catch {
    // An engine without popovers has none open.
    return false;
  }
}

export class OfficeInput {
  readonly #pointers = new Map<number, Tracked>();
  #dragStart: { x: number; y: number } | null = null;
  #dragging = false;
  #pinch: { distance: number; zoom: number; mid: { x: number; y: number } } | null = null;
  #lastTap: { at: number; x: number; y: number } | null = null;
  #wheel = 0;
  #settleTimer: unknown = null;
  #detach: (() => void)[] = [];

  constructor(
    private readonly canvas: HTMLElement,
    private readonly target: InputTarget,
    private readonly clock: InputClock,
    private readonly win: Window = window,
  ) {
    canvas.style.touchAction = "none";
    canvas.style.cursor = "grab";
    this.#on(canvas, "pointerdown", (e) => this.pointerDown(e as PointerEvent));
    this.#on(canvas, "pointermove", (e) => this.pointerMove(e as PointerEvent));
    this.#on(canvas, "pointerup", (e) => this.pointerUp(e as PointerEvent));
    this.#on(canvas, "pointercancel", (e) => this.pointerCancel(e as PointerEvent));
    this.#on(canvas, "pointerleave", () => this.target.hover(null));
    this.#on(canvas, "dblclick", (e) => this.target.doubleClick(this.#point(e as MouseEvent)));
    this.#on(canvas, "wheel", (e) => this.wheel(e as WheelEvent), { passive: false });
    this.#on(win, "keydown", (e) => this.key(e as KeyboardEvent));
  }

  #on(target: EventTarget, name: string, handler: (event: Event) => void, options?: AddEventListenerOptions) {
    target.addEventListener(name, handler, options);
    this.#detach.push(() => target.removeEventListener(name, handler, options));
  }

  detach(): void {
    for (const undo of this.#detach) undo();
    this.#detach = [];
    if (this.#settleTimer !== null) this.clock.clearTimeout(this.#settleTimer);
  }

  #point(event: MouseEvent): { x: number; y: number } {
    const rect = this.canvas.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  }

  #pinchState() {
    const [a, b] = [...this.#pointers.values()];
    return {
      distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)),
      mid: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 },
    };
  }

  pointerDown(event: PointerEvent): void {
    if (event.pointerType === "mouse" && event.button !== 0) return;
    const point = this.#point(event);
    this.#pointers.set(event.pointerId, { ...point, type: event.pointerType });
    try {
      this.canvas.setPointerCapture?.(event.pointerId);
    } catch {
      // A pointer that already ended cannot be captured.
    }
    if (this.#pointers.size === 1) {
      this.#dragStart = point;
      this.#dragging = false;
    } else if (this.#pointers.size === 2) {
      const { distance, mid } = this.#pinchState();
      this.#pinch = { distance, zoom: this.target.currentZoom(), mid };
      this.#dragging = true;
      this.target.interacted();
    }
  }

  pointerMove(event: PointerEvent): void {
    const point = this.#point(event);
    const tracked = this.#pointers.get(event.pointerId);
    if (!tracked) {
      if (event.pointerType === "mouse") this.target.hover(point);
      return;
    }
    const previous = { x: tracked.x, y: tracked.y };
    tracked.x = point.x;
    tracked.y = point.y;
    if (this.#pinch && this.#pointers.size >= 2) {
      const { distance, mid } = this.#pinchState();
      this.target.pan(mid.x - this.#pinch.mid.x, mid.y - this.#pinch.mid.y);
      this.#pinch.mid = mid;
      this.target.zoomTo(this.#pinch.zoom * (distance / this.#pinch.distance), mid);
      return;
    }
    if (!this.#dragging && this.#dragStart) {
      const moved = Math.hypot(point.x - this.#dragStart.x, point.y - this.#dragStart.y);
      if (moved > DRAG_THRESHOLD) {
        this.#dragging = true;
        this.canvas.style.cursor = "grabbing";
        this.target.interacted();
      }
    }
    if (this.#dragging) this.target.pan(point.x - previous.x, point.y - previous.y);
  }

  pointerUp(event: PointerEvent): void {
    const tracked = this.#pointers.get(event.pointerId);
    if (!tracked) return;
    this.#pointers.delete(event.pointerId);
    if (this.#pinch) {
      if (this.#pointers.size < 2) {
        this.#pinch = null;
        this.target.settle();
      }
      if (this.#pointers.size === 0) this.#dragging = false;
      return;
    }
    if (this.#pointers.size > 0) return;
    this.canvas.style.cursor = "grab";
    const point = this.#point(event);
    const wasDrag = this.#dragging;
    this.#dragging = false;
    this.#dragStart = null;
    if (wasDrag) return;
    if (tracked.type === "touch" || tracked.type === "pen") {
      const now = this.clock.now();
      const last = this.#lastTap;
      if (last && now - last.at <= DOUBLE_TAP_MS && Math.hypot(point.x - last.x, point.y - last.y) <= DOUBLE_TAP_PX) {
        this.#lastTap = null;
        this.target.doubleClick(point);
        return;
      }
      this.#lastTap = { at: now, ...point };
    }
    this.target.click(point);
  }

  pointerCancel(event: PointerEvent): void {
    this.#pointers.delete(event.pointerId);
    if (this.#pointers.size < 2) this.#pinch = null;
    if (this.#pointers.size === 0) {
      this.#dragging = false;
      this.#dragStart = null;
    }
  }

  wheel(event: WheelEvent): void {
    event.preventDefault();
    this.target.interacted();
    const factor = event.deltaMode === 1 ? 33 : event.deltaMode === 2 ? 400 : 1;
    const delta = event.deltaY * factor;
    const point = this.#point(event);
    if (event.ctrlKey) {
      this.target.zoomTo(this.target.currentZoom() * Math.exp(-0.012 * delta), point);
      if (this.#settleTimer !== null) this.clock.clearTimeout(this.#settleTimer);
      this.#settleTimer = this.clock.setTimeout(() => {
        this.#settleTimer = null;
        this.target.settle();
      }, 180);
      return;
    }
    this.#wheel += delta;
    if (Math.abs(this.#wheel) >= WHEEL_STEP) {
      this.target.zoomStep(this.#wheel < 0 ? 1 : -1, point);
      this.#wheel = 0;
    }
  }

  key(event: KeyboardEvent): void {
    if (this.target.takesKeys && !this.target.takesKeys()) return;
    if (keyBelongsElsewhere(event, this.win.document)) return;
    const pans: Record<string, [number, number]> = {
      ArrowLeft: [KEY_PAN, 0],
      a: [KEY_PAN, 0],
      A: [KEY_PAN, 0],
      ArrowRight: [-KEY_PAN, 0],
      d: [-KEY_PAN, 0],
      D: [-KEY_PAN, 0],
      ArrowUp: [0, KEY_PAN],
      w: [0, KEY_PAN],
      W: [0, KEY_PAN],
      ArrowDown: [0, -KEY_PAN],
      s: [0, -KEY_PAN],
      S: [0, -KEY_PAN],
    };
    const pan = pans[event.key];
    if (pan) {
      this.target.interacted();
      this.target.pan(pan[0], pan[1]);
    } else if (event.key === "+" || event.key === "=") {
      this.target.zoomStep(1);
    } else if (event.key === "-" || event.key === "_") {
      this.target.zoomStep(-1);
    } else if (event.key === "0") {
      this.target.overview();
    } else {
      return;
    }
    event.preventDefault();
  }
}
