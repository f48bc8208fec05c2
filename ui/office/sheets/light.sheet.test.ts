// @vitest-environment node
// Writes build/office-sheets/light.png: the office at 7, 12, 18 and 22 h with a party under way (light map,
// glows, sunbeams, confetti, bubbles, name tags and pills), a close-up of the bubbles at night and an alarm.
// The scene under the light is a plain painting of the world's layouts (the scene renderer is not used).
// Run with: OFFICE_SHEETS=1 npx vitest run office/sheets/light

import { describe, it } from "vitest";
import { createOfficeArt, hash32 } from "../art";
import type { Sprite } from "../art/core";
import { OfficeCamera } from "../scene/camera";
import type { OfficeCharacter } from "../sim/character";
import type { AreaLayout } from "../map/layout";
import { LightingModel, type LightArea, type LightScene } from "../scene/lighting";
import { OverlayRenderer, RoomEffectsLayer, type OverlayArea } from "../scene/overlay";
import { ParticleSystem } from "../scene/particles";
import type { OfficeRoom } from "../sim/rooms";
import { WorldHarness } from "../testing/world";
import { seededRandom } from "../testing/fakeContext";
import { RasterCanvas, rasterCanvasFactory, type RasterContext } from "./raster";
import { BufferCanvas } from "../art/surface";
import { Sheet, sheetPath, sheetsWanted } from "./sheet";

/** The sheet blits buffer canvases: copy a raster canvas into one. */
function toBuffer(raster: RasterCanvas): BufferCanvas {
  const out = new BufferCanvas(raster.width, raster.height);
  out.buffer.data.set(raster.buffer.data);
  return out;
}

const art = createOfficeArt({ canvasFactory: rasterCanvasFactory as never });
const guard = <T>(fn: () => T): T | null => {
  try {
    return fn();
  } catch {
    return null;
  }
};

interface View extends LightArea, OverlayArea {
  layout: AreaLayout;
  room: OfficeRoom | null;
  sign: { cx: number; baseY: number; seed: number; variant?: string } | null;
  furniture: Array<{
    kind: string;
    variant?: string;
    seed: number;
    ax: number;
    ay: number;
    seatSpot?: string;
    order: number;
  }>;
  wallItems: Array<{ kind: string; variant?: string; seed: number; cx: number; baseY: number; on: string }>;
}

function viewOf(layout: AreaLayout, room: OfficeRoom | null): View {
  const px = { x: layout.rect.x * 16, y: layout.rect.y * 16, w: layout.rect.w * 16, h: layout.rect.h * 16 };
  const seatOf = new Map<string, string>();
  for (const s of layout.spots) if (s.deskId) seatOf.set(s.deskId, s.id);
  const furniture = layout.furniture.map((f) => {
    const e = art.FURNITURE[f.kind];
    const w = e?.footprint.w ?? 1;
    const h = e?.footprint.h ?? 1;
    return {
      kind: f.kind,
      variant: f.variant,
      seed: hash32(f.id),
      ax: (f.tx + w / 2) * 16 + (f.dx ?? 0),
      ay: (f.ty + h) * 16 + (f.dy ?? 0),
      seatSpot: seatOf.get(f.id),
      order: f.order,
    };
  });
  const items = layout.wallItems.map((w) => ({
    kind: w.kind,
    variant: w.variant,
    seed: hash32(w.id),
    cx: w.cx,
    baseY: w.baseY,
    on: w.on,
  }));
  return {
    id: layout.id,
    layout,
    room,
    px,
    furniture,
    wallItems: items.filter((w) => w.kind !== "sign"),
    sign: items.find((w) => w.kind === "sign") ?? null,
  };
}

const spriteOf = (kind: string, variant: string | undefined, seed: number): Sprite | null =>
  guard(() => art.furnitureSprites(kind, variant, 0, { seed }).base);

function placeWall(
  ctx: RasterContext,
  sprite: Sprite,
  item: { cx: number; baseY: number; on: string },
): { x: number; y: number } {
  const x = Math.round(item.cx - sprite.ax);
  const y = Math.round(item.baseY - sprite.ay);
  ctx.drawImage(sprite.canvas, x, y);
  return { x, y };
}

/** The world at world resolution: grass, street, floors, walls, wall items, furniture and people. */
function paintWorld(
  h: WorldHarness,
  views: View[],
  hour: number,
  bounds: { x: number; y: number; w: number; h: number },
): RasterCanvas {
  const canvas = new RasterCanvas(bounds.w, bounds.h);
  const ctx = canvas.getContext();
  ctx.translate(-bounds.x, -bounds.y);
  guard(() => art.drawFloor(ctx as never, "grass", bounds.x, bounds.y, bounds.w, bounds.h, { seed: 11 }));
  ctx.fillStyle = "#59606b";
  ctx.fillRect(bounds.x, 29 * 16 + 40, bounds.w, 44);
  ctx.fillStyle = "#b9b4aa";
  ctx.fillRect(bounds.x, 29 * 16 + 24, bounds.w, 16);
  ctx.fillStyle = "rgba(255,236,170,0.75)";
  for (let x = bounds.x + 4; x < bounds.x + bounds.w; x += 24) ctx.fillRect(x, 29 * 16 + 61, 12, 2);
  for (const v of views) {
    for (const f of v.layout.floors)
      guard(() => art.drawFloor(ctx as never, f.kind, f.x, f.y, f.w, f.h, { seed: f.seed }));
    for (const r of v.layout.rugs) guard(() => art.drawRug(ctx as never, r.x, r.y, r.w, r.h, r.color, r.seed));
  }
  for (const v of views) {
    const order = { face: 0, south: 1, cap: 2 } as const;
    for (const w of [...v.layout.walls].sort((a, b) => order[a.kind] - order[b.kind])) {
      guard(() => {
        if (w.kind === "face")
          art.drawWallFace(ctx as never, w.x, w.y, w.w, w.style as never, { doorways: w.doorways });
        else if (w.kind === "south")
          art.drawSouthWall(ctx as never, w.x, w.y, w.w, w.style as never, { doorways: w.doorways });
        else art.drawWallTop(ctx as never, w.x, w.y, w.w, w.h ?? 16, w.style as never);
      });
    }
    for (const item of [...v.wallItems, ...(v.sign ? [{ ...v.sign, kind: "sign", on: "face" }] : [])]) {
      const sprite = spriteOf(item.kind, item.variant, item.seed);
      if (!sprite) continue;
      const at = placeWall(ctx, sprite, item);
      const glass = sprite.rects?.glass;
      if (item.kind === "window" && glass) {
        guard(() =>
          art.drawWindowView(
            ctx as never,
            { x: at.x + glass.x, y: at.y + glass.y, w: glass.w, h: glass.h },
            hour,
            4000,
            item.seed,
          ),
        );
        ctx.drawImage(sprite.canvas, at.x, at.y);
      }
    }
  }
  type Ent = { y: number; draw: () => void };
  const ents: Ent[] = [];
  for (const v of views) {
    for (const f of v.furniture) {
      const pair = guard(() => art.furnitureSprites(f.kind, f.variant, 0, { seed: f.seed }));
      if (!pair) continue;
      ents.push({
        y: f.ay,
        draw: () => ctx.drawImage(pair.base.canvas, Math.round(f.ax - pair.base.ax), Math.round(f.ay - pair.base.ay)),
      });
      const front = pair.front;
      if (front)
        ents.push({
          y: f.ay + 0.5,
          draw: () => ctx.drawImage(front.canvas, Math.round(f.ax - front.ax), Math.round(f.ay - front.ay)),
        });
    }
  }
  for (const c of h.world.chars.values()) {
    if (c.inside || c.alpha < 0.5) continue;
    const sprite = guard(() =>
      art.characterSprite({
        appearance: c.appearance,
        dir: c.dir,
        pose: c.pose,
        frame: 0,
        held: c.held,
        seated: c.seated,
      }),
    );
    if (!sprite) continue;
    ents.push({
      y: c.depth(),
      draw: () =>
        ctx.drawImage(sprite.canvas, Math.round(c.x + c.offX - sprite.ax), Math.round(c.y + c.offY - sprite.ay)),
    });
  }
  ents.sort((a, b) => a.y - b.y);
  for (const e of ents) e.draw();
  return canvas;
}

function headsOf(h: WorldHarness) {
  return new Map(
    [...h.world.chars.values()]
      .filter((c) => !c.inside && c.alpha >= 0.5)
      .map((c) => [
        c.id,
        {
          x: Math.round(c.x + c.offX),
          y: Math.round(c.y + c.offY) - 27,
          feetY: Math.round(c.y + c.offY),
          visible: true,
        },
      ]),
  );
}

describe.skipIf(!sheetsWanted)("light and overlay sheet", () => {
  it("writes the sheet", () => {
    const h = new WorldHarness(Date.UTC(2026, 11, 30, 15, 0));
    const agents = ["Backend", "Frontend", "QA", "Docs", "Infra"].map((role, i) => ({
      id: `t${i}`,
      role,
      status: "working",
    }));
    h.snapshot(agents, {
      squad: "loja_virtual",
      isDeploying: true,
      squads: { loja_virtual: agents.map((a) => ({ role: a.role })) },
    });
    h.run(6000);
    const world = h.world;
    const room = world.rooms.get("/p")!;
    const cols = world.building.cols;
    const bounds = { x: -6 * 16, y: -4 * 16, w: (cols * 16 + 12) * 16, h: (29 + 11) * 16 };
    const views: View[] = [...world.building.core, world.building.corridor].map((l) => viewOf(l, null));
    views.push(viewOf(room.layout, room));
    const areas = new Map(views.map((v) => [v.id, v]));
    const props = [];
    for (let x = bounds.x + 40; x < bounds.x + bounds.w; x += 150)
      props.push({ kind: "lamp", x, y: 29 * 16 + 22 }, { kind: "bush", x: x + 60, y: -10 });
    for (let x = bounds.x + 20; x < bounds.x + bounds.w; x += 90) props.push({ kind: "tree", x, y: -30 });
    const cars = [
      { x: 140, y: 29 * 16 + 58, dir: 1 },
      { x: 520, y: 29 * 16 + 78, dir: -1 },
    ];
    const scene: LightScene = {
      areas,
      exterior: { bounds: { x: bounds.x / 16, y: bounds.y / 16, w: bounds.w / 16, h: bounds.h / 16 }, props },
      shells: [],
      cars,
      occupiedSlots: new Set([room.slot]),
    };
    const signRect = (a: OverlayArea) => {
      const v = areas.get(a.id);
      if (!v?.sign) return null;
      const sprite = spriteOf("sign", v.sign.variant, v.sign.seed);
      const r = sprite?.rects?.sign;
      if (!sprite || !r) return null;
      return {
        x: Math.round(v.sign.cx - sprite.ax) + r.x,
        y: Math.round(v.sign.baseY - sprite.ay) + r.y,
        w: r.w,
        h: r.h,
      };
    };
    const overlayScene = { heads: headsOf(h), areas, signRect, signIsDark: () => true };

    // A party in the squad's room, with people talking, a delivery, a balloon and a coin text.
    const now = h.now;
    world.roomFx.byRoom.set(room.id, {
      roomId: room.id,
      kind: "party",
      text: "Squad concluído com sucesso!",
      key: 1,
      start: now - 1600,
      end: now + 20_000,
      cheered: new Set(),
    });
    const people = [...world.chars.values()].filter((c) => !c.inside) as OfficeCharacter[];
    const lines = [
      "Bora comemorar! 🎉",
      "Deploy no ar, pessoal ✅",
      "Alguém viu meu café? ☕️",
      "Que semana…",
      "Partiu happy hour 🍻",
    ];
    people.forEach((c, i) => {
      if (i === 1) c.showBubble("📦", "Entrega: API de pagamentos", 5000, now - 800);
      else c.say(lines[i % lines.length], 5000, now - 900 - 50 * i);
      if (i === 2) c.emote("🎉", 2400, now - 700);
    });
    if (people[0])
      world.social.floaters.push({
        charId: people[0].id,
        text: "+🪙12",
        color: "#ffd34d",
        at: now - 500,
        until: now + 1400,
      });

    const particles = new ParticleSystem(seededRandom(7));
    const effects = new RoomEffectsLayer(world, {
      canvasFactory: rasterCanvasFactory as never,
      random: seededRandom(3),
      reducedMotion: () => false,
    });
    const worldView = { x: bounds.x, y: bounds.y, w: bounds.w, h: bounds.h };
    for (let t = -1500; t < 0; t += 1000 / 60) {
      effects.emit(particles, worldView, now + t, 1 / 60);
      particles.update(1 / 60);
    }

    const panel = (
      hour: number,
      zoom: number,
      center: { x: number; y: number },
      w: number,
      hh: number,
      options: { alarm?: boolean } = {},
    ) => {
      const screen = new RasterCanvas(w, hh);
      const ctx = screen.getContext();
      const camera = new OfficeCamera();
      camera.setView(w, hh, 1);
      camera.zoom = zoom;
      camera.x = center.x;
      camera.y = center.y;
      const lighting = new LightingModel(art, world, {
        canvasFactory: rasterCanvasFactory as never,
        reducedMotion: () => false,
      });
      const t = camera.transform();
      const view = { x: -t.ox / t.scale, y: -t.oy / t.scale, w: w / t.scale, h: hh / t.scale };
      lighting.update(now, "sheet", hour, new Date(now));
      const fx = options.alarm
        ? new RoomEffectsLayer(
            {
              rooms: world.rooms,
              roomFx: {
                byRoom: new Map([
                  [
                    room.id,
                    {
                      roomId: room.id,
                      kind: "alarm" as const,
                      text: "Falha detectada no squad!",
                      start: now - 5200,
                      end: now + 30_000,
                    },
                  ],
                ]),
              },
            },
            { canvasFactory: rasterCanvasFactory as never, reducedMotion: () => false },
          )
        : effects;
      const picture = paintWorld(h, views, hour, bounds);
      ctx.fillStyle = "#6f9a5a";
      ctx.fillRect(0, 0, w, hh);
      ctx.setTransform(t.scale, 0, 0, t.scale, t.ox, t.oy);
      ctx.drawImage(picture, bounds.x, bounds.y);
      fx.drawFloor(ctx, view, now);
      if (!options.alarm) particles.draw(ctx, view.x, view.y, view.x + view.w, view.y + view.h, now);
      lighting.drawAmbient(ctx, scene, view, now, 1 / 60);
      // The renderer darkens a room by its own light after the ambient pass; its light is on here.
      lighting.drawGlows(ctx, scene, view, now + 7300);
      fx.drawLights(ctx, view, now);
      const overlay = new OverlayRenderer(
        ctx,
        options.alarm
          ? {
              ...world,
              chars: new Map(),
              roomFx: {
                byRoom: new Map([
                  [
                    room.id,
                    {
                      roomId: room.id,
                      kind: "alarm" as const,
                      text: "Falha detectada no squad!",
                      start: now - 5200,
                      end: now + 30_000,
                    },
                  ],
                ]),
              },
            }
          : world,
        overlayScene,
        camera,
        { reducedMotion: () => false },
      );
      // An emoji balloon pops in from the frame it is first seen: draw a frame 300 ms earlier, then put the pixels back.
      const selection = { agent: people[3]?.id ?? null, room: null, hover: null };
      const before = screen.buffer.data.slice();
      overlay.draw(now - 300, { showNames: true, bubbles: "important" }, selection);
      screen.buffer.data.set(before);
      overlay.draw(now, { showNames: true, bubbles: "important" }, selection);
      return screen;
    };

    const W = 820;
    const H = 520;
    const whole = { x: (cols * 256) / 2, y: 232 };
    const sheet = new Sheet(2 * W + 36, 2 * (H + 28) + 2 * 560 + 80);
    const hours: Array<[number, string]> = [
      [7.2, "7:12 SUNBEAMS AT DAWN"],
      [12, "12:00 DAYLIGHT (NO AMBIENT PASS)"],
      [18, "18:00 GOLDEN DUSK"],
      [22, "22:00 NIGHT"],
    ];
    hours.forEach(([hour, caption], i) => {
      const x = 12 + (i % 2) * (W + 12);
      const y = 12 + Math.floor(i / 2) * (H + 28);
      sheet.text(x, y, caption, "#ffd84d", 2);
      sheet.blit(toBuffer(panel(hour, 1, whole, W, H)), x, y + 14);
    });
    const roomCenter = { x: (room.layout.rect.x + 8) * 16, y: (room.layout.rect.y + 6) * 16 };
    let y = 12 + 2 * (H + 28);
    sheet.text(12, y, "22:00 THE PARTY ROOM AT ZOOM 2.5: BUBBLES, TAGS, BANNER, CONFETTI", "#ffd84d", 2);
    sheet.blit(toBuffer(panel(22, 2.5, roomCenter, 2 * W + 12, 540)), 12, y + 14);
    y += 580;
    sheet.text(12, y, "19:00 AN ALARM AT ZOOM 2; 9:30 THE CAFE AT ZOOM 3", "#ffd84d", 2);
    sheet.blit(toBuffer(panel(19, 2, roomCenter, W, 540, { alarm: true })), 12, y + 14);
    sheet.blit(toBuffer(panel(9.5, 3, { x: 24 * 16, y: 6 * 16 }, W, 540)), W + 24, y + 14);
    sheet.write(sheetPath("light.png"));
  }, 600_000);
});
