// The tiles characters can walk on, and the A* path finder that moves them over it. Path searches run many times a
// second: the finder keeps its typed arrays across searches and invalidates them by a generation counter.

export const BLOCKED = 0;
export const FLOOR = 1;
/** A seat tile: walkable, but costly to pass over. */
export const SEAT = 2;

export class WalkGrid {
  readonly cells: Uint8Array;

  constructor(
    readonly w: number,
    readonly h: number,
    readonly version = 0,
  ) {
    this.cells = new Uint8Array(w * h);
  }

  inside(x: number, y: number): boolean {
    return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < this.w && y < this.h;
  }

  get(x: number, y: number): number {
    return this.inside(x, y) ? this.cells[y * this.w + x] : BLOCKED;
  }

  set(x: number, y: number, value: number): void {
    if (this.inside(x, y)) this.cells[y * this.w + x] = value;
  }

  walkable(x: number, y: number): boolean {
    return this.get(x, y) !== BLOCKED;
  }

  fill(x: number, y: number, w: number, h: number, value: number): void {
    for (let j = y; j < y + h; j++) for (let i = x; i < x + w; i++) this.set(i, j, value);
  }

  /** The walkable tile nearest to (x, y), searching square rings up to `maxRadius`. */
  nearestWalkable(x: number, y: number, maxRadius = 12): { x: number; y: number } | undefined {
    if (this.walkable(x, y)) return { x, y };
    for (let r = 1; r <= maxRadius; r++) {
      let best: { x: number; y: number } | undefined;
      let bestDistance = Infinity;
      for (let dy = -r; dy <= r; dy++) {
        for (let dx = -r; dx <= r; dx++) {
          if (Math.max(Math.abs(dx), Math.abs(dy)) !== r || !this.walkable(x + dx, y + dy)) continue;
          const distance = dx * dx + dy * dy;
          if (distance < bestDistance) {
            bestDistance = distance;
            best = { x: x + dx, y: y + dy };
          }
        }
      }
      if (best) return best;
    }
    return undefined;
  }
}

const NO_DIRECTION = 255;
const STEPS: readonly (readonly [number, number])[] = [
  [1, 0],
  [-1, 0],
  [0, 1],
  [0, -1],
];
const LAST_GENERATION = 4294967295;

export class PathFinder {
  grid!: WalkGrid;
  g = new Float32Array(0);
  f = new Float32Array(0);
  from = new Int32Array(0);
  dirIn = new Uint8Array(0);
  stamp = new Uint32Array(0);
  closed = new Uint32Array(0);
  heap = new Int32Array(0);
  heapKey = new Float32Array(0);
  heapSize = 0;
  gen = 0;

  constructor(grid: WalkGrid) {
    this.setGrid(grid);
  }

  setGrid(grid: WalkGrid): void {
    const size = grid.w * grid.h;
    if (!this.grid || this.grid.w * this.grid.h !== size) {
      this.g = new Float32Array(size);
      this.f = new Float32Array(size);
      this.from = new Int32Array(size);
      this.dirIn = new Uint8Array(size);
      this.stamp = new Uint32Array(size);
      this.closed = new Uint32Array(size);
      this.heap = new Int32Array(4 * size + 8);
      this.heapKey = new Float32Array(4 * size + 8);
      this.gen = 0;
    }
    this.grid = grid;
  }

  /**
   * Fills `out` (cleared first) with the tiles after the start up to and including the goal, as x1, y1, x2, y2…;
   * answers whether a path exists.
   */
  find(sx: number, sy: number, gx: number, gy: number, out: number[]): boolean {
    out.length = 0;
    const grid = this.grid;
    if (!grid.inside(sx, sy) || !grid.walkable(gx, gy)) return false;
    if (sx === gx && sy === gy) return true;

    this.gen++;
    if (this.gen >= LAST_GENERATION) {
      this.stamp.fill(0);
      this.closed.fill(0);
      this.gen = 1;
    }
    const gen = this.gen;
    const w = grid.w;
    const goal = gy * w + gx;
    const start = sy * w + sx;
    this.heapSize = 0;
    this.stamp[start] = gen;
    this.g[start] = 0;
    this.from[start] = -1;
    this.dirIn[start] = NO_DIRECTION;
    this.f[start] = Math.abs(sx - gx) + Math.abs(sy - gy);
    this.#push(start, this.f[start]);

    while (this.heapSize > 0) {
      const cell = this.#pop();
      if (cell === goal) {
        this.#rebuild(start, goal, out);
        return true;
      }
      if (this.closed[cell] === gen) continue;
      this.closed[cell] = gen;
      const cx = cell % w;
      const cy = (cell - cx) / w;
      const incoming = this.dirIn[cell];
      for (let d = 0; d < 4; d++) {
        const x = cx + STEPS[d][0];
        const y = cy + STEPS[d][1];
        if (!grid.inside(x, y)) continue;
        const next = y * w + x;
        const value = grid.cells[next];
        if (value === BLOCKED || this.closed[next] === gen) continue;
        let cost = value === SEAT && next !== goal ? 6 : 1;
        if (incoming !== NO_DIRECTION && incoming !== d) cost += 0.35;
        const g = this.g[cell] + cost;
        if (this.stamp[next] === gen && this.g[next] <= g) continue;
        this.stamp[next] = gen;
        this.g[next] = g;
        this.from[next] = cell;
        this.dirIn[next] = d;
        const key = g + 1.001 * (Math.abs(x - gx) + Math.abs(y - gy));
        this.f[next] = key;
        this.#push(next, key);
      }
    }
    return false;
  }

  #rebuild(start: number, goal: number, out: number[]) {
    const w = this.grid.w;
    const cells: number[] = [];
    for (let cell = goal; cell !== start && cell >= 0; cell = this.from[cell]) cells.push(cell);
    for (let i = cells.length - 1; i >= 0; i--) out.push(cells[i] % w, Math.floor(cells[i] / w));
  }

  #push(cell: number, key: number) {
    if (this.heapSize >= this.heap.length) {
      const heap = new Int32Array(this.heap.length * 2);
      const keys = new Float32Array(this.heap.length * 2);
      heap.set(this.heap);
      keys.set(this.heapKey);
      this.heap = heap;
      this.heapKey = keys;
    }
    const heap = this.heap;
    const keys = this.heapKey;
    let i = this.heapSize++;
    const k = Math.fround(key);
    while (i > 0) {
      const parent = (i - 1) >> 1;
      if (!(keys[parent] > k)) break;
      heap[i] = heap[parent];
      keys[i] = keys[parent];
      i = parent;
    }
    heap[i] = cell;
    keys[i] = k;
  }

  #pop(): number {
    const heap = this.heap;
    const keys = this.heapKey;
    const top = heap[0];
    const size = --this.heapSize;
    if (size === 0) return top;
    const cell = heap[size];
    const key = keys[size];
    let i = 0;
    for (;;) {
      const left = 2 * i + 1;
      if (left >= size) break;
      const right = left + 1;
      const child = right < size && keys[right] < keys[left] ? right : left;
      if (!(keys[child] < key)) break;
      heap[i] = heap[child];
      keys[i] = keys[child];
      i = child;
    }
    heap[i] = cell;
    keys[i] = key;
    return top;
  }
}
