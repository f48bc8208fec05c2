import assert from "node:assert/strict";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";

test("an idle window without a folder draws no animation frames: the tab marks stand still and pulses move in steps", async (t) => {
  const app = await openFor(t, "velmora", new Home());
  const { page } = app;
  await page.until(() => !!document.querySelector('[data-testid="piloto-empty-state"]'));
  const running = await page.evaluate(() =>
    document
      .getAnimations()
      .filter((animation) => animation.playState === "running")
      .map((animation) => {
        const target = animation.effect.target;
        return {
          name: animation.animationName,
          stepped: getComputedStyle(target).animationTimingFunction.startsWith("steps("),
          inTabBar: !!target.closest("nav"),
        };
      }),
  );
  assert.deepEqual(
    running.filter((animation) => !animation.stepped || animation.inTabBar),
    [],
    JSON.stringify(running),
  );
});
