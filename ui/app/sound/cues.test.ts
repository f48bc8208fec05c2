import { afterEach, describe, expect, test, vi } from "vitest";
import { FakeAudioContext } from "../testing/fakeAudio";
import { installFakeBridge, settle } from "../testing/fakeBridge";
import { createNoiseBuffer, playCue, resetSharedAudioContext, resumeAudioOnFirstGesture, synthesizeCue } from "./cues";
import { notifyUser } from "./notifyUser";

afterEach(() => resetSharedAudioContext());

const round = (value: number) => Math.round(value * 1e6) / 1e6;

/** Each oscillator as the tone it plays: wave, frequency, glide, start, peak, attack, decay, stop; and where it goes. */
function tones(context: FakeAudioContext) {
  return context.of("oscillator").map((oscillator) => {
    const gain = oscillator.connections[0];
    const [[, , start], [, peak, peakAt], [, floor, end]] = gain.gain.automation as [string, number, number][];
    const glide = oscillator.frequency.automation[1];
    return {
      wave: oscillator.type,
      frequency: oscillator.frequency.automation[0][1],
      ...(glide && { glide: glide[1], glideAt: round(glide[2]! - start) }),
      start: round(start),
      peak: round(peak),
      attack: round(peakAt - start),
      decay: round(end - peakAt),
      floor,
      stop: round(oscillator.stops[0] - start),
      into: gain.connections[0].kind,
    };
  });
}

function play(
  cue: string,
  options: { gain?: number; pan?: number; count?: number; noise?: boolean; rng?: () => number } = {},
) {
  const context = new FakeAudioContext();
  const noise = options.noise ? createNoiseBuffer(context.asContext()) : null;
  synthesizeCue(context.asContext(), context.destination.asNode(), cue, 2, {
    gain: options.gain ?? 1,
    pan: options.pan,
    count: options.count,
    rng: options.rng ?? (() => 0.5),
    noise,
  });
  return context;
}

describe("the cue recipes", () => {
  const tone = (wave: string, frequency: number, start: number, peak: number, attack: number, decay: number) => ({
    wave,
    frequency,
    start,
    peak,
    attack,
    decay,
    floor: 0.0001,
    stop: round(attack + decay + 0.05),
    into: "destination",
  });

  test.each([
    [
      "chime",
      [
        tone("sine", 880, 2, 0.08, 0.012, 1.1),
        tone("sine", 1318.5, 2, 0.04, 0.012, 1.1),
        tone("sine", 1174.7, 2.14, 0.05, 0.012, 1.1),
      ],
    ],
    ["pop", [{ ...tone("triangle", 740, 2, 0.07, 0.008, 0.15), glide: 330, glideAt: 0.08 }]],
    [
      "elevator",
      [
        tone("sine", 784, 2, 0.055, 0.004, 1.5),
        tone("sine", 1568, 2, 0.0125, 0.004, 0.7),
        tone("sine", 2164, 2, 0.006, 0.004, 0.25),
      ],
    ],
    ["pingpong", [{ ...tone("sine", 1250, 2, 0.045, 0.002, 0.06), glide: 880, glideAt: 0.06 }]],
    ["table", [{ ...tone("sine", 760, 2, 0.03, 0.002, 0.045), glide: 520, glideAt: 0.045 }]],
  ])("%s", (cue, expected) => {
    expect(tones(play(cue, { gain: 0.5 }))).toEqual(expected);
  });

  test("arcade plays three random square notes through a low-pass filter", () => {
    const draws = [0, 0.99, 0.5];
    const context = play("arcade", { rng: () => draws.shift()! });
    const [filter] = context.of("filter");
    expect([filter.type, filter.frequency.value, filter.connections[0].kind]).toEqual(["lowpass", 2600, "destination"]);
    expect(
      tones(context).map(({ wave, frequency, start, peak, into }) => [wave, frequency, start, peak, into]),
    ).toEqual([
      ["square", 1046.5, 2, 0.03, "filter"],
      ["square", 2093, 2.055, 0.03, "filter"],
      ["square", 1568, 2.11, 0.03, "filter"],
    ]);
  });

  describe("keys", () => {
    const clicks = (context: FakeAudioContext) => context.of("source");

    test("plays noise clicks through band-pass filters, spaced by the random source", () => {
      const draws = [0, 1, 0, 0.5, 0, 0.1, 1, 0, 1, 0, 1, 0.9];
      const context = play("keys", { count: 2, noise: true, rng: () => draws.shift()! });
      const sources = clicks(context);
      expect(sources.map((source) => source.starts[0].map(round))).toEqual([
        [2, 0.01, 0.04],
        [2.18, 0, 0.04],
      ]);
      const [first, second] = context.of("filter");
      expect([first.type, first.frequency.value, first.Q.value]).toEqual(["bandpass", 1900, 1.4]);
      expect(second.frequency.value).toBe(3400);
      const [level] = context.of("gain");
      expect(level.gain.automation.map(([method, value, time]) => [method, round(value), round(time!)])).toEqual([
        ["set", 0.0001, 2],
        ["exponential", 0.08, 2.0015],
        ["exponential", 0.0001, 2.0235],
      ]);
      expect(sources[0].connections[0]).toBe(first);
      expect(first.connections[0]).toBe(level);
      expect(level.connections[0]).toBe(context.destination);
    });

    test.each([
      [undefined, 4],
      [0, 1],
      [3, 3],
      [20, 8],
    ])("with count %j plays %d clicks", (count, expected) => {
      expect(clicks(play("keys", { count, noise: true }))).toHaveLength(expected);
    });

    test("is silent without a noise buffer", () => {
      expect(play("keys").nodes).toEqual([]);
    });
  });

  test.each([
    [3, 1],
    [-0.25, -0.25],
  ])("a pan of %d passes through a panner at %d", (pan, value) => {
    const context = play("pop", { pan });
    const [panner] = context.of("panner");
    expect(panner.pan.value).toBe(value);
    expect(panner.connections).toEqual([context.destination]);
    expect(tones(context)[0].into).toBe("panner");
  });

  test("a pan of 0, or a context without panners, plays in the centre", () => {
    expect(play("pop", { pan: 0 }).of("panner")).toEqual([]);
    const context = new FakeAudioContext({ stereoPanner: false });
    synthesizeCue(context.asContext(), context.destination.asNode(), "pop", 0, { gain: 1, pan: 1, rng: Math.random });
    expect(tones(context)[0].into).toBe("destination");
  });

  test("a peak below what an exponential ramp can reach is raised to it", () => {
    const [level] = play("pop", { gain: 0 }).of("gain");
    expect(level.gain.automation[1][1]).toBe(0.0002);
  });

  test("an unknown cue plays nothing", () => {
    expect(play("fanfare").nodes).toEqual([]);
    expect(play("constructor").nodes).toEqual([]);
  });

  test("the noise buffer holds 0.06 s of samples within -1 … 1", () => {
    const buffer = createNoiseBuffer(new FakeAudioContext().asContext())!;
    const samples = buffer.getChannelData(0);
    expect(buffer.length).toBe(2880);
    expect(samples.every((sample) => sample >= -1 && sample <= 1)).toBe(true);
    expect(new Set(samples).size).toBeGreaterThan(100);
  });
});

describe("playing cues", () => {
  test("every cue shares one audio context, resumed on the first gesture", () => {
    const made: FakeAudioContext[] = [];
    vi.stubGlobal(
      "AudioContext",
      class extends FakeAudioContext {
        constructor() {
          super();
          this.state = "suspended";
          made.push(this);
        }
      },
    );
    const stop = resumeAudioOnFirstGesture();
    playCue("chime");
    playCue("pop");
    playCue();
    expect(made).toHaveLength(1);
    expect(made[0].of("oscillator")).toHaveLength(7);

    made[0].state = "suspended";
    window.dispatchEvent(new KeyboardEvent("keydown"));
    window.dispatchEvent(new KeyboardEvent("keydown"));
    expect(made[0].state).toBe("running");
    stop();
  });

  test("without web audio, or when it fails, nothing is heard and nothing is raised", () => {
    vi.stubGlobal("AudioContext", undefined);
    expect(() => playCue("chime")).not.toThrow();
    vi.stubGlobal(
      "AudioContext",
      class {
        constructor() {
          throw new Error("no audio device");
        }
      },
    );
    expect(() => playCue("chime")).not.toThrow();
  });
});

describe("notifying the user", () => {
  test("does nothing at all when notifications are off", async () => {
    const bridge = installFakeBridge();
    const Context = vi.fn();
    vi.stubGlobal("AudioContext", Context);
    notifyUser("Velmora: Squad Concluído!", "Pipeline X finalizado com sucesso.");
    notifyUser("Velmora: Squad Concluído!", "Pipeline X finalizado com sucesso.", false, "pop");
    await settle(1);
    expect(bridge.calls).toEqual([]);
    expect(Context).not.toHaveBeenCalled();
  });

  test("plays the cue and sends the desktop notification", async () => {
    const bridge = installFakeBridge();
    const made: FakeAudioContext[] = [];
    vi.stubGlobal(
      "AudioContext",
      class extends FakeAudioContext {
        constructor() {
          super();
          made.push(this);
        }
      },
    );
    notifyUser("Velmora: Squad Falhou", "Pipeline X encerrou com pendências.", true, "pop");
    await settle(1);
    expect(bridge.calls).toEqual([
      {
        command: "send_native_notification",
        args: { title: "Velmora: Squad Falhou", message: "Pipeline X encerrou com pendências." },
      },
    ]);
    expect(tones(made[0]).map(({ wave }) => wave)).toEqual(["triangle"]);
  });

  test.each([
    ["granted", "granted", true],
    ["default", "granted", true],
    ["default", "denied", false],
    ["denied", "granted", false],
  ])("falls back to the page's notification when permission is %s (asked: %s)", async (permission, answer, shown) => {
    installFakeBridge().fail("send_native_notification", "notify-send not found");
    const created: unknown[] = [];
    const requestPermission = vi.fn(async () => answer);
    vi.stubGlobal(
      "Notification",
      Object.assign(
        function (this: unknown, title: string, options: NotificationOptions) {
          created.push([title, options.body]);
        },
        { permission, requestPermission },
      ),
    );
    notifyUser("Velmora: Quality Gate Aguardando", "Revisão de diff pendente para Fase 1 (A).", true);
    await settle();
    expect(created).toEqual(
      shown ? [["Velmora: Quality Gate Aguardando", "Revisão de diff pendente para Fase 1 (A)."]] : [],
    );
    expect(requestPermission).toHaveBeenCalledTimes(permission === "default" ? 1 : 0);
  });

  test("a failing fallback is only a warning", async () => {
    installFakeBridge().fail("send_native_notification", "notify-send not found");
    const warned = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.stubGlobal("Notification", { permission: "default", requestPermission: () => Promise.reject(new Error("no")) });
    notifyUser("t", "m", true);
    await settle();
    expect(warned).toHaveBeenCalledWith("Notificação desktop indisponível:", expect.any(Error));
  });
});
