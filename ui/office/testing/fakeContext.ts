// A 2-D context for tests that records what is drawn: every call with its arguments and the state it was drawn
// with (alpha, composite operation, fill, font). Text is measured at a fixed 6 px per character.

export interface RecordedCall {
  op: string;
  args: unknown[];
  alpha: number;
  composite: string;
  fill: unknown;
  font: string;
}

interface State {
  globalAlpha: number;
  globalCompositeOperation: string;
  fillStyle: unknown;
  strokeStyle: unknown;
  font: string;
  lineWidth: number;
}

export class FakeGradient {
  readonly stops: Array<[number, string]> = [];
  constructor(readonly args: number[]) {}
  addColorStop(offset: number, colour: string): void {
    this.stops.push([offset, colour]);
  }
}

export class FakeContext {
  readonly calls: RecordedCall[] = [];
  globalAlpha = 1;
  globalCompositeOperation = "source-over";
  fillStyle: unknown = "#000000";
  strokeStyle: unknown = "#000000";
  font = "10px sans-serif";
  lineWidth = 1;
  lineJoin = "miter";
  textAlign = "start";
  textBaseline = "alphabetic";
  imageSmoothingEnabled = true;
  /** Width of one character in pixels, for measureText. */
  charWidth = 6;
  private stack: State[] = [];

  constructor(readonly canvas: { width: number; height: number } = { width: 800, height: 600 }) {}

  private record(op: string, args: unknown[]): void {
    this.calls.push({
      op,
      args,
      alpha: this.globalAlpha,
      composite: this.globalCompositeOperation,
      fill: this.fillStyle,
      font: this.font,
    });
  }

  save(): void {
    this.stack.push({
      globalAlpha: this.globalAlpha,
      globalCompositeOperation: this.globalCompositeOperation,
      fillStyle: this.fillStyle,
      strokeStyle: this.strokeStyle,
      font: this.font,
      lineWidth: this.lineWidth,
    });
    this.record("save", []);
  }
  restore(): void {
    const s = this.stack.pop();
    if (s) Object.assign(this, s);
    this.record("restore", []);
  }
  setTransform(...args: number[]): void {
    this.record("setTransform", args);
  }
  transform(...args: number[]): void {
    this.record("transform", args);
  }
  translate(...args: number[]): void {
    this.record("translate", args);
  }
  scale(...args: number[]): void {
    this.record("scale", args);
  }
  fillRect(...args: number[]): void {
    this.record("fillRect", args);
  }
  clearRect(...args: number[]): void {
    this.record("clearRect", args);
  }
  strokeRect(...args: number[]): void {
    this.record("strokeRect", args);
  }
  drawImage(...args: unknown[]): void {
    this.record("drawImage", args);
  }
  beginPath(): void {
    this.record("beginPath", []);
  }
  closePath(): void {
    this.record("closePath", []);
  }
  moveTo(...args: number[]): void {
    this.record("moveTo", args);
  }
  lineTo(...args: number[]): void {
    this.record("lineTo", args);
  }
  arc(...args: number[]): void {
    this.record("arc", args);
  }
  ellipse(...args: number[]): void {
    this.record("ellipse", args);
  }
  rect(...args: number[]): void {
    this.record("rect", args);
  }
  clip(): void {
    this.record("clip", []);
  }
  fill(): void {
    this.record("fill", []);
  }
  stroke(): void {
    this.record("stroke", []);
  }
  fillText(text: string, x: number, y: number): void {
    this.record("fillText", [text, x, y]);
  }
  strokeText(text: string, x: number, y: number): void {
    this.record("strokeText", [text, x, y]);
  }
  measureText(text: string): { width: number } {
    return { width: [...text].length * this.charWidth };
  }
  createRadialGradient(...args: number[]): FakeGradient {
    return new FakeGradient(args);
  }
  createLinearGradient(...args: number[]): FakeGradient {
    return new FakeGradient(args);
  }
  createImageData(w: number, h: number): { width: number; height: number; data: Uint8ClampedArray } {
    return { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) };
  }
  putImageData(...args: unknown[]): void {
    this.record("putImageData", args);
  }

  /** The calls of one kind. */
  ops(op: string): RecordedCall[] {
    return this.calls.filter((c) => c.op === op);
  }

  reset(): void {
    this.calls.length = 0;
  }
}

/** A canvas whose context is a FakeContext. */
export class FakeCanvas {
  readonly ctx: FakeContext;
  constructor(
    public width: number,
    public height: number,
  ) {
    this.ctx = new FakeContext(this);
  }
  getContext(): FakeContext {
    return this.ctx;
  }
}

/** A seeded random source for tests. */
export function seededRandom(seed = 1): () => number {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}
