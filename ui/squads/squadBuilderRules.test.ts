import { describe, expect, test } from "vitest";
import { builtInSquads, type SquadMember } from "../app/squads";
import {
  checkSquad,
  dependenciesFromField,
  MAX_SQUADS_FILE_BYTES,
  type MemberDraft,
  phaseFromField,
  readSquadsFile,
  squadsFileText,
} from "./squadBuilderRules";
import { planSquadPhases } from "./planSquadPhases";

const card = (role: string, more: Partial<MemberDraft> = {}): MemberDraft => ({
  role,
  prompt: `faça ${role}`,
  ...more,
});

describe("saving a squad checks, in order", () => {
  test.each<[string, string, MemberDraft[], string]>([
    ["a blank name", "   ", [card("QA")], "Preencha todos os campos obrigatórios"],
    ["a blank role", "API", [card("QA"), card("  ")], "Preencha todos os campos obrigatórios"],
    ["a blank prompt", "API", [{ role: "QA", prompt: " \n" }], "Preencha todos os campos obrigatórios"],
    [
      "a built-in name",
      " Caçador de Bugs ",
      [card("QA")],
      '"Caçador de Bugs" é um nome reservado de squad padrão e não pode ser sobrescrito.',
    ],
    [
      "a reserved name",
      "tdd_bugfix",
      [card("QA")],
      '"tdd_bugfix" é um nome reservado de squad padrão e não pode ser sobrescrito.',
    ],
    [
      "a name every object has",
      "__proto__",
      [card("QA")],
      '"__proto__" é um nome reservado de squad padrão e não pode ser sobrescrito.',
    ],
    ["a duplicate role", "API", [card("QA"), card(" QA ")], "Cada membro do squad deve possuir um papel exclusivo."],
    [
      "a dependency on itself",
      "API",
      [card("Dev "), card("QA", { dependsOn: ["QA"] })],
      'O papel "QA" não pode depender de si mesmo.',
    ],
    [
      "a dependency on an unknown role",
      "API",
      [card(" Dev", { dependsOn: ["Arquiteto"] })],
      'O papel " Dev" depende de "Arquiteto", que não existe no squad.',
    ],
    [
      "a cycle, with the planner's message",
      "API",
      [card("A", { dependsOn: ["B"] }), card("B", { dependsOn: ["A"] })],
      'Dependência cíclica envolvendo "A".',
    ],
  ])("%s", (_, name, drafts, error) => {
    expect(checkSquad(name, drafts, planSquadPhases)).toEqual({ ok: false, error });
  });

  test("a blank field wins over a reserved name and a duplicate", () => {
    expect(checkSquad("tdd_bugfix", [card("QA"), card("QA"), card("")], planSquadPhases)).toMatchObject({
      error: "Preencha todos os campos obrigatórios",
    });
  });

  test("a planner failure without a message gives the generic cycle message", () => {
    const plan = () => {
      throw new Error("");
    };
    expect(checkSquad("API", [card("QA")], plan)).toEqual({
      ok: false,
      error: "Dependência cíclica detectada no squad.",
    });
  });

  test("members are trimmed, numbered by position until a phase is edited, and keep only real dependencies", () => {
    const drafts = [
      { role: " Arquiteto ", prompt: " desenhe " },
      { role: "Dev", prompt: "codifique", phase: 1, dependsOn: [] },
      { role: "QA", prompt: "teste", dependsOn: ["Arquiteto", "Dev"] },
    ];
    expect(checkSquad(" API Backend ", drafts, planSquadPhases)).toEqual({
      ok: true,
      name: "API Backend",
      members: [
        { role: "Arquiteto", prompt: "desenhe", phase: 1 },
        { role: "Dev", prompt: "codifique", phase: 1 },
        { role: "QA", prompt: "teste", phase: 3, dependsOn: ["Arquiteto", "Dev"] },
      ],
    });
  });
});

test.each([
  ["3", 3],
  ["12", 12],
  ["4abc", 4],
  ["", 1],
  ["abc", 1],
  ["0", 1],
  ["-3", 1],
])("the phase field %j stores %d", (text, phase) => {
  expect(phaseFromField(text)).toBe(phase);
});

test("the dependencies field keeps the trimmed, non-empty pieces", () => {
  expect(dependenciesFromField(" Arquiteto, ,Dev ,")).toEqual(["Arquiteto", "Dev"]);
  expect(dependenciesFromField("")).toEqual([]);
});

describe("importing a squads file", () => {
  const custom: SquadMember[] = [{ role: "QA", prompt: "teste", phase: 2, dependsOn: ["Dev"] }];

  test("a file exported by the builder gives back only its custom squads", () => {
    const text = squadsFileText({ ...builtInSquads, "API Backend": custom, Vazio: [] });
    expect(readSquadsFile(text)).toEqual({ ok: true, squads: [["API Backend", custom]] });
  });

  test("reserved, built-in and object built-in names, empty and invalid squads are skipped", () => {
    const text = `{"__proto__": [{"role": "QA", "prompt": "x"}], "constructor": [{"role": "QA", "prompt": "x"}],
      "tdd_bugfix": [{"role": "QA", "prompt": "x"}], "Caçador de Bugs": [{"role": "QA", "prompt": "x"}],
      "Sem membros": [], "Fase ruim": [{"role": "QA", "prompt": "x", "phase": 1.5}],
      "Bom": [{"role": "QA", "prompt": "x", "extra": {"a": 1}}]}`;
    const read = readSquadsFile(text);
    expect(read).toEqual({ ok: true, squads: [["Bom", [{ role: "QA", prompt: "x" }]]] });
    expect(Object.getPrototypeOf(Object.fromEntries(read.ok ? read.squads : []))).toBe(Object.prototype);
  });

  test.each([
    ["only reserved names", '{"tdd_bugfix": [{"role": "QA", "prompt": "x"}]}', /nenhum squad válido/],
    ["a list", '[{"role": "QA", "prompt": "x"}]', /deve conter um mapa de squads/],
    ["null", "null", /deve conter um mapa de squads/],
    ["not JSON", "{oops", /^Erro ao ler JSON: /],
    ["a deeply nested file", `{"A": ${"[".repeat(5000)}${"]".repeat(5000)}}`, /deve conter um mapa de squads/],
    ["a file of many megabytes", `{"A": "${"x".repeat(MAX_SQUADS_FILE_BYTES)}"}`, /deve conter um mapa de squads/],
  ])("%s is refused", (_, text, error) => {
    const read = readSquadsFile(text);
    expect(read.ok).toBe(false);
    expect(read.ok ? "" : read.error).toMatch(error);
  });

  test("brackets inside texts do not count as nesting", () => {
    const text = JSON.stringify({ A: [{ role: "QA", prompt: "[".repeat(100) + '\\"{' }] });
    expect(readSquadsFile(text).ok).toBe(true);
  });
});
