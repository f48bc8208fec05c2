// @vitest-environment node
import { describe, expect, it } from "vitest";
import { OfficeCamera, cameraLimits, worldRect } from "./camera";

function camera(w = 800, h = 600, dpr = 1) {
  const c = new OfficeCamera();
  c.setView(w, h, dpr);
  c.bounds = { x: -10_000, y: -10_000, w: 20_000, h: 20_000 };
  return c;
}

describe("zoom levels", () => {
  it.each([
    [1, 1, [1, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6]],
    [1, 0.5, [0.5, 1, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6]],
    [2, 1, [1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6]],
    [
      3,
      1,
      [1, 1.333, 1.667, 2, 2.333, 2.5, 2.667, 3, 3.333, 3.5, 3.667, 4, 4.333, 4.5, 4.667, 5, 5.333, 5.5, 5.667, 6],
    ],
  ])("at ratio %d with minZoom %d", (dpr, minZoom, expected) => {
    const c = camera(800, 600, dpr);
    c.minZoom = minZoom;
    expect(c.levels()).toEqual(expected);
  });

  it("snaps down, up and to the nearest level, first on ties", () => {
    const c = camera();
    expect([c.snapZoom(2.4, "down"), c.snapZoom(2.4, "up"), c.snapZoom(2.4)]).toEqual([2, 2.5, 2.5]);
    expect([c.snapZoom(0.3, "down"), c.snapZoom(9, "up"), c.snapZoom(1.5)]).toEqual([1, 6, 1]);
    c.zoom = 2.2;
    expect([c.stepZoom(1), c.stepZoom(-1), c.stepZoom(-5), c.stepZoom(20)]).toEqual([2.5, 1, 1, 6]);
  });
});

describe("moving the view", () => {
  it("keeps the world point under the cursor when zooming", () => {
    const c = camera();
    c.x = 100;
    c.y = 50;
    const before = c.screenToWorld(600, 100);
    c.zoomAt(4, 600, 100, 0, false);
    const after = c.screenToWorld(600, 100);
    expect(after.x).toBeCloseTo(before.x, 0);
    expect(after.y).toBeCloseTo(before.y, 0);
    expect(c.freeZoom).toBe(true);
    c.settle(0);
    expect(c.freeZoom).toBe(false);
    expect(c.anim?.toZoom).toBe(4);
  });

  it("eases an animation to its end and then stops", () => {
    const c = camera();
    c.animateTo(300, 200, 3, 1000, 400);
    c.update(1200, null, 0.016);
    expect(c.zoom).toBeCloseTo(2.5);
    expect(c.x).toBeCloseTo(150);
    c.update(1400, null, 0.016);
    expect([c.x, c.y, c.zoom, c.anim]).toEqual([300, 200, 3, null]);
  });

  it("pans by a drag and follows a target smoothly", () => {
    const c = camera();
    c.panBy(100, -40);
    expect([c.x, c.y]).toEqual([-50, 20]);
    c.update(0, { x: 50, y: 20 }, 0.1);
    expect(c.x).toBeCloseTo(-50 + 100 * (1 - Math.exp(-0.6)));
  });

  it("centres on bounds narrower than the view and clamps inside wider ones", () => {
    const c = camera();
    c.bounds = { x: 0, y: 0, w: 300, h: 2000 };
    c.x = 5000;
    c.y = -5000;
    c.clamp();
    expect([c.x, c.y]).toEqual([150, 150]);
  });

  it("rounds the transform and converts screen and world both ways", () => {
    const c = camera(801, 600, 2);
    c.x = 10.3;
    c.y = 7.7;
    c.zoom = 2.5;
    const t = c.transform();
    expect(Number.isInteger(t.ox) && Number.isInteger(t.oy)).toBe(true);
    const world = c.screenToWorld(123, 456);
    const screen = c.worldToScreen(world.x, world.y);
    expect(screen.x).toBeCloseTo(123);
    expect(screen.y).toBeCloseTo(456);
  });
});

it("starts a three-column building in an 800 px window at the overview with all of it visible", () => {
  const c = new OfficeCamera();
  c.setView(800, 600, 1);
  Object.assign(c, cameraLimits(c, 3));
  const world = worldRect(3);
  const { zoom, x, y } = c.overview(world);
  c.zoom = zoom;
  c.x = x;
  c.y = y;
  c.clamp();
  const topLeft = c.screenToWorld(0, 0);
  const bottomRight = c.screenToWorld(800, 600);
  expect(topLeft.x).toBeLessThanOrEqual(world.x);
  expect(topLeft.y).toBeLessThanOrEqual(world.y);
  expect(bottomRight.x).toBeGreaterThanOrEqual(world.x + world.w);
  expect(bottomRight.y).toBeGreaterThanOrEqual(world.y + world.h);
  expect(zoom).toBeGreaterThanOrEqual(c.minZoom);
});
