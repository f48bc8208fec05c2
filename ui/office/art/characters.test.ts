// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  type Appearance,
  ITEMS,
  POSE_NAMES,
  appearanceFromSeed,
  appearanceKey,
  characterKey,
  characterSprite,
  effectiveSeated,
  paintCharacter,
  poseFrameCount,
  poseFrameDuration,
  poseRig,
  wrapFrame,
} from "./characters";
import { type PixelBuffer, hash32 } from "./core";
import { createArtEnv } from "./env";
import { type BufferCanvas, bufferCanvasFactory } from "./surface";

const seeds = Array.from({ length: 4000 }, (_, i) => hash32(`agent-${i}`));
const looks = seeds.map((s) => appearanceFromSeed(s));
const digest = (b: PixelBuffer) => hash32(Array.from(b.data, (v) => String.fromCharCode(v)).join(""));

describe("appearance", () => {
  it("is the same for the same seed and options, field for field", () => {
    expect(appearanceFromSeed(12345, { sub: true })).toEqual(appearanceFromSeed(12345, { sub: true }));
    expect(appearanceFromSeed(12345)).not.toEqual(appearanceFromSeed(12346));
  });

  it("leaves every later draw where it was when a look is requested", () => {
    for (const seed of seeds.slice(0, 200)) {
      const free = appearanceFromSeed(seed);
      const asked = appearanceFromSeed(seed, { look: free.look === "m" ? "m" : "f" });
      expect(asked).toEqual(free);
      const other = appearanceFromSeed(seed, { look: free.look === "m" ? "f" : "m" });
      expect([other.skin, other.eyes]).toEqual([free.skin, free.eyes]);
    }
  });

  it.each<[string, (a: Appearance) => boolean]>([
    ["a look f has no facial hair", (a) => a.look !== "f" || a.facialHair === "none"],
    ["a look f is never bald", (a) => a.look !== "f" || a.hairStyle !== "bald"],
    [
      "no cap or beanie over afro, bun, mohawk or pigtails",
      (a) => !["cap", "beanie"].includes(a.accessory) || !["afro", "bun", "mohawk", "pigtails"].includes(a.hairStyle),
    ],
    ["no bow on bald or buzz", (a) => a.accessory !== "bow" || !["bald", "buzz"].includes(a.hairStyle)],
    ["the accent differs from the top", (a) => a.topAccent !== a.top],
    ["no lanyard without sub", (a) => a.lanyard === null],
    ["a look m never wears a skirt", (a) => a.look !== "m" || a.bottomStyle !== "skirt"],
  ])("%s", (_, rule) => {
    expect(looks.filter((a) => !rule(a))).toEqual([]);
  });

  it("turns the overridden draws into their replacements", () => {
    // The overrides happen often enough in 4000 seeds to be seen.
    expect(looks.some((a) => a.look === "f" && a.hairStyle === "buzz")).toBe(true);
    expect(looks.some((a) => a.accessory === "glasses" && a.hairStyle === "afro")).toBe(true);
    expect(looks.some((a) => a.look === "m" && a.facialHair !== "none")).toBe(true);
    expect(
      looks.some(
        (a) =>
          a.topStyle === "shirt_tie" &&
          ["#c0392b", "#2f4c7d", "#7b2d44", "#2e7d4f", "#d9a42e", "#5b3a8c", "#3d4352"].includes(a.topAccent),
      ),
    ).toBe(true);
  });

  it("gives sub-agents a lanyard from the lanyard draw", () => {
    const sub = seeds.slice(0, 100).map((s) => appearanceFromSeed(s, { sub: true }));
    expect(sub.every((a) => typeof a.lanyard === "string")).toBe(true);
    expect(new Set(sub.map((a) => a.lanyard)).size).toBe(6);
    const plain = appearanceFromSeed(seeds[0]);
    const withBadge = appearanceFromSeed(seeds[0], { sub: true });
    expect({ ...withBadge, lanyard: null }).toEqual(plain);
  });

  it("keys a look by its fifteen values", () => {
    const a = appearanceFromSeed(7);
    expect(appearanceKey(a).split("|")).toHaveLength(15);
    expect(appearanceKey(a)).toBe(appearanceKey({ ...a }));
    expect(appearanceKey(a).split("|")[11]).toBe("-");
  });

  it("keeps golden looks", () => {
    expect([0, 1, 2].map((s) => Object.values(appearanceFromSeed(s)).join(" "))).toMatchInlineSnapshot(`
      [
        "m #eab894 #3f2c22 #5a3b22 buzz jacket #4a6a8a #e8e3d6 pants #5f6845 #6b4630 none #2b2b33 mustache ",
        "m #5a3623 #3f2c22 #2b2236 wavy shirt_tie #dfe3e8 #c0392b pants #3f5f8c #2b2b33 cap #4bab72 none ",
        "m #eab894 #2b2530 #4a2f22 bun polo #e47aa8 #2f4c7d pants #2e3e5e #b88752 headphones #efb54a none ",
      ]
    `);
  });
});

describe("poses", () => {
  it.each([
    ["walk", 5, 1],
    ["walk", -1, 3],
    ["walk", 4, 0],
    ["stand", 2.7, 0],
    ["type", 7, 3],
    ["nonsense", 9, 0],
    ["sit", Number.NaN, 0],
  ])("%s frame %d draws frame %d", (pose, frame, wrapped) => {
    expect(wrapFrame(pose, frame)).toBe(wrapped);
  });

  it("knows each pose's frames and durations, with defaults for an unknown one", () => {
    expect([poseFrameCount("walk"), poseFrameDuration("walk")]).toEqual([4, 140]);
    expect([poseFrameCount("sulk"), poseFrameDuration("sulk")]).toEqual([2, 1300]);
    expect([poseFrameCount("moonwalk"), poseFrameDuration("moonwalk")]).toEqual([1, 500]);
    expect([poseFrameCount("constructor"), poseFrameDuration("toString")]).toEqual([1, 500]);
  });

  it.each([
    ["sit", false, true],
    ["wait", false, true],
    ["walk", true, false],
    ["groom", true, false],
    ["talk", true, true],
    ["stand", false, false],
  ])("%s with seated %s is drawn seated: %s", (pose, seated, expected) => {
    expect(effectiveSeated(pose, seated)).toBe(expected);
    expect(poseRig({ dir: "down", pose, frame: 0, seated }).seated).toBe(expected);
  });

  it.each([
    ["stand", "box", true],
    ["walk", "coffee", true],
    ["wait", "popcorn", false],
    ["rps", "rock", false],
    ["groom", "comb", false],
  ])("in the up view a %s pose with a %s hides it behind the body: %s", (pose, held, behind) => {
    expect(poseRig({ dir: "up", pose, frame: 0, held }).itemBehind).toBe(behind);
    expect(poseRig({ dir: "down", pose, frame: 0, held }).itemBehind).toBe(false);
  });

  it("gives poses their default items", () => {
    expect(poseRig({ dir: "down", pose: "drink", frame: 0 }).held).toBe("coffee");
    expect(poseRig({ dir: "down", pose: "read", frame: 0 }).held).toBe("book");
    expect(poseRig({ dir: "down", pose: "play", frame: 0, held: "book" }).held).toBe("paddle");
    expect(poseRig({ dir: "down", pose: "sit", frame: 0, held: "paddle" }).held).toBe("none");
    expect(poseRig({ dir: "down", pose: "rps", frame: 0, held: "coffee" }).held).toBe("rock");
  });
});

describe("character sprites", () => {
  const a = appearanceFromSeed(hash32("agent-7"));

  it("draws facing right as the exact mirror of facing left, anchored at x 12", () => {
    for (const pose of ["walk", "type", "cheer", "wait"]) {
      const left = paintCharacter({ appearance: a, dir: "left", pose, frame: 1, held: "popcorn" });
      const right = paintCharacter({ appearance: a, dir: "right", pose, frame: 1, held: "popcorn" });
      expect(right.buf.data).toEqual(left.buf.flipped().data);
      expect([left.ax, right.ax, right.ay]).toEqual([12, 12, 31]);
    }
  });

  it("casts a foot shadow only when standing", () => {
    const shadowRow = (b: PixelBuffer) => [6, 17].map((x) => b.alphaAt(x, 30));
    const standing = paintCharacter({ appearance: a, dir: "down", pose: "stand", frame: 0 }).buf;
    const seated = paintCharacter({ appearance: a, dir: "down", pose: "sit", frame: 0 }).buf;
    expect(shadowRow(standing).every((v) => v > 0 && v < 255)).toBe(true);
    expect(shadowRow(seated)).toEqual([0, 0]);
  });

  it("moves with the frame and changes with the direction", () => {
    const walk = [0, 1, 2, 3].map((frame) =>
      digest(paintCharacter({ appearance: a, dir: "left", pose: "walk", frame }).buf),
    );
    expect(new Set(walk).size).toBe(4);
    const dirs = ["down", "up", "left"].map((dir) =>
      digest(paintCharacter({ appearance: a, dir, pose: "stand", frame: 0 }).buf),
    );
    expect(new Set(dirs).size).toBe(3);
  });

  it("draws every pose × direction × item inside its frame without a throw", () => {
    const afro = looks.find((l) => l.hairStyle === "afro")!;
    const people = [
      a,
      { ...appearanceFromSeed(hash32("x"), { sub: true }), hairStyle: "pigtails", accessory: "headphones" },
      { ...afro, bottomStyle: "skirt" },
    ];
    for (const appearance of people) {
      for (const pose of [...POSE_NAMES, "unknown"]) {
        for (const dir of ["down", "up", "left", "right"]) {
          for (const held of ["none", ...ITEMS, "anvil"]) {
            for (let frame = 0; frame < poseFrameCount(pose); frame++) {
              const { buf } = paintCharacter({ appearance, dir, pose, frame, held, seated: false });
              const bounds = buf.bounds();
              expect(bounds, `${pose} ${dir} ${held}`).not.toBeNull();
              expect(buf.w * buf.h).toBe(24 * 34);
              // Nothing is cut by the frame's edge: the outline never reaches it.
              expect(
                bounds!.x >= 0 && bounds!.y >= 0 && bounds!.x + bounds!.w <= 24 && bounds!.y + bounds!.h <= 34,
              ).toBe(true);
            }
          }
        }
      }
    }
  }, 30000);

  it("caches under the wrapped frame, the item and the effective seating", () => {
    const env = createArtEnv(bufferCanvasFactory);
    const one = characterSprite(env, { appearance: a, dir: "left", pose: "walk", frame: 5, held: null, seated: true });
    const two = characterSprite(env, {
      appearance: a,
      dir: "left",
      pose: "walk",
      frame: 1,
      held: "none",
      seated: false,
    });
    expect(one).toBe(two);
    expect(characterKey({ appearance: a, dir: "up", pose: "sit", frame: 3, held: "book" })).toBe(
      `${appearanceKey(a)}|up|sit|1|book|1`,
    );
    expect((one.canvas as BufferCanvas).width).toBe(24);
  });

  it("keeps golden pictures", () => {
    const frames = [
      paintCharacter({ appearance: a, dir: "down", pose: "stand", frame: 0 }),
      paintCharacter({ appearance: a, dir: "up", pose: "type", frame: 2 }),
      paintCharacter({ appearance: a, dir: "left", pose: "wait", frame: 1, held: "popcorn" }),
    ];
    // A 24 × 34 frame: the standing figure's shoes end on row 30 and its outline on row 31, the anchor's row.
    const standing = frames[0].buf.bounds()!;
    expect([frames[0].buf.w, frames[0].buf.h, standing.y + standing.h - 1]).toEqual([24, 34, 31]);
    expect(frames.map((f) => digest(f.buf))).toMatchInlineSnapshot(`
      [
        1202306621,
        1575576854,
        2409458837,
      ]
    `);
  });
});
