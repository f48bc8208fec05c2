// @vitest-environment node
import { describe, expect, it } from "vitest";
import { CHAT_TOPICS, INVITATIONS, fill, pick, timeOfDayRemark, topicOfTrait } from "./phrases";

const at = (value: number) => () => value;

describe("fill", () => {
  it.each([
    ["Ei, {nome}!", { nome: "Ana" }, "Ei, Ana!"],
    ["{a} a {b}! 🏆", { a: 5, b: 3 }, "5 a 3! 🏆"],
    ["Jokenpô valendo 🪙{v}?", { v: 0 }, "Jokenpô valendo 🪙0?"],
    ["Ei, {nome}!", {}, undefined],
    ["Ei, {nome}!", { nome: "" }, undefined],
    ["Esse bug em {sala} tá osso", { nome: "Ana" }, undefined],
    ["Sem marcador", undefined, "Sem marcador"],
  ])("%s with %o", (template, values, expected) => {
    expect(fill(template, values)).toBe(expected);
  });
});

describe("pick", () => {
  it("starts at the drawn index and walks the pool cyclically", () => {
    const pool = ["a", "b", "c", "d"];
    expect(pick(pool, at(0))).toBe("a");
    expect(pick(pool, at(0.6))).toBe("c");
    expect(pick(pool, at(0.9999))).toBe("d");
    expect(pick(pool, at(0.9999), undefined, "d")).toBe("a");
  });

  it("skips lines it cannot fill", () => {
    expect(pick(INVITATIONS.talk, at(0.3))).toBe("Bora trocar uma ideia?");
    expect(pick(INVITATIONS.talk, at(0.3), { nome: "Rui" })).toBe("Ei, Rui!");
  });

  it("repeats the avoided line only when it is the sole fillable one", () => {
    expect(pick(["{nome} voltou", "Oi"], at(0), undefined, "Oi")).toBe("Oi");
    expect(pick(["Oi", "Olá"], at(0), undefined, "Oi")).toBe("Olá");
  });

  it("answers … when no line can be filled", () => {
    expect(pick(["Ei, {nome}!", "{nome} chegou"], at(0.5))).toBe("…");
    expect(pick([], at(0.5))).toBe("…");
  });

  it("quotes the commit joke with straight double quotes", () => {
    expect(CHAT_TOPICS.piadas).toContain('Commit: "ajustes finais (agora vai)"');
  });
});

describe("timeOfDayRemark", () => {
  // 2026-12-25 is a Friday, 2026-12-28 a Monday, 2026-12-30 a Wednesday (local time).
  it.each([
    ["2026-12-25T19:30", "Sextou! 🎉"],
    ["2026-12-25T23:00", "Sextou! 🎉"],
    ["2026-12-25T08:00", "Bom dia! ☀️"],
    ["2026-12-28T08:00", "Segunda-feira, né…"],
    ["2026-12-28T12:30", "Que fome… almoço? 🍽️"],
    ["2026-12-30T06:00", "Bom dia! ☀️"],
    ["2026-12-30T10:30", undefined],
    ["2026-12-30T13:59", "Que fome… almoço? 🍽️"],
    ["2026-12-30T16:00", undefined],
    ["2026-12-30T20:00", "Ainda aqui a essa hora? 🌙"],
    ["2026-12-30T04:59", "Ainda aqui a essa hora? 🌙"],
    ["2026-12-30T05:30", undefined],
  ])("%s", (local, expected) => {
    expect(timeOfDayRemark(new Date(local))).toBe(expected);
  });
});

it("gives a chat topic for the ten talking traits only", () => {
  expect(topicOfTrait("fofoca")).toBe("fofoca");
  expect(topicOfTrait("economia")).toBe("economia");
  expect(topicOfTrait("timidez")).toBeUndefined();
  expect(topicOfTrait("competicao")).toBeUndefined();
});
