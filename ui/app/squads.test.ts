import { describe, expect, test } from "vitest";
import { planSquadPhases } from "../squads/planSquadPhases";
import { squadDescriptions } from "../squads/squadDescriptions";
import { builtInSquads, isValidSquadMember, squadMembers, withSquad, type SquadMember } from "./squads";
import { summarizeTaskLog } from "../squads/summarizeTaskLog";

describe("the built-in squads", () => {
  test("all twelve plan one member per phase, each after the one it names", () => {
    const shape = Object.entries(builtInSquads).map(([name, members]) => [name, members.length]);
    expect(shape).toEqual([
      ["Caçador de Bugs", 3],
      ["Fábrica de Aplicações", 3],
      ["Construtor de Recursos", 3],
      ["Guardião de Segurança", 3],
      ["Landing Page Rápida", 3],
      ["App Web Fullstack", 4],
      ["Acelerador de Desempenho", 2],
      ["Desenvolvedor Fullstack", 4],
      ["Cirurgião de Código", 3],
      ["Infraestrutura & Documentação", 2],
      ["Esquadrão Ponta a Ponta", 5],
      ["Especialista em Criação de SaaS", 6],
    ]);
    for (const [name, members] of Object.entries(builtInSquads)) {
      expect(members.every(isValidSquadMember), name).toBe(true);
      const plan = [...planSquadPhases(members)];
      expect(plan, name).toEqual(members.map((member, index) => [index + 1, [member]]));
      members.forEach((member, index) => {
        if (member.dependsOn) expect(member.dependsOn, `${name}: ${member.role}`).toEqual([members[index - 1].role]);
        expect(member.prompt, `${name}: ${member.role}`).toMatch(/^\S.*[.]$/s);
      });
      expect(squadDescriptions.has(name), name).toBe(true);
    }
  });

  test("keep the prompts' wording", () => {
    const saas = builtInSquads["Especialista em Criação de SaaS"];
    expect(saas[5].prompt).toContain("cadastro -> onboarding -> convite de membros com RBAC");
    expect(saas[1].dependsOn).toEqual(["Arquiteto SaaS, Produto & Modelagem de Dados"]);
    expect(builtInSquads["Landing Page Rápida"][0].prompt).toBe(
      "Defina a estrutura visual, tipografia moderna (Tailwind CDN / CSS nativo), paleta de cores e crie copy persuasiva com proposta de valor clara e CTAs de conversão.",
    );
    const lengths = Object.values(builtInSquads)
      .flat()
      .reduce((sum, { prompt }) => sum + prompt.length, 0);
    expect(lengths).toBe(7120);
  });
});

describe("a member's validity", () => {
  test.each<[string, unknown, boolean]>([
    ["role and prompt", { role: "Dev", prompt: "Faça." }, true],
    ["a phase and dependencies", { role: "QA", prompt: "Teste.", phase: 3, dependsOn: ["Dev"] }, true],
    ["no dependencies", { role: "QA", prompt: "Teste.", dependsOn: [] }, true],
    ["phase 0", { role: "Dev", prompt: "Faça.", phase: 0 }, false],
    ["phase 1.5", { role: "Dev", prompt: "Faça.", phase: 1.5 }, false],
    ['phase "2"', { role: "Dev", prompt: "Faça.", phase: "2" }, false],
    ["a blank role", { role: " \t", prompt: "Faça." }, false],
    ["no prompt", { role: "Dev" }, false],
    ["a dependency that is not text", { role: "Dev", prompt: "Faça.", dependsOn: ["QA", 2] }, false],
    ["dependencies that are not a list", { role: "Dev", prompt: "Faça.", dependsOn: "QA" }, false],
    ["a list", [], false],
    ["null", null, false],
  ])("%s: %s", (_, value, valid) => {
    expect(isValidSquadMember(value)).toBe(valid);
  });
});

test("squad names that are also object properties stay squads", () => {
  const member: SquadMember = { role: "Dev", prompt: "Faça." };
  let map = withSquad({}, "__proto__", [member]);
  map = withSquad(map, "constructor", [member]);
  expect(Object.keys(map)).toEqual(["__proto__", "constructor"]);
  expect(Object.getPrototypeOf(map)).toBe(Object.prototype);
  expect(squadMembers(map, "constructor")).toEqual([member]);
  expect(squadMembers({}, "constructor")).toBeUndefined();
  expect(squadMembers({}, "toString")).toBeUndefined();
  expect(JSON.parse(JSON.stringify(map))).toEqual(map);
});

describe("planning phases", () => {
  const m = (role: string, phase?: number, dependsOn?: string[]): SquadMember => ({
    role,
    prompt: `${role}.`,
    ...(phase !== undefined && { phase }),
    ...(dependsOn && { dependsOn }),
  });
  const plan = (members: SquadMember[]) =>
    [...planSquadPhases(members)].map(([phase, group]) => [phase, group.map(({ role }) => role)]);

  test.each<[string, SquadMember[], (string | number | string[])[][]]>([
    [
      "phases 1, 1 and 3 give two groups",
      [m("A", 1), m("B", 1), m("C", 3)],
      [
        [1, ["A", "B"]],
        [3, ["C"]],
      ],
    ],
    [
      "no phase means the position",
      [m("A"), m("B"), m("C")],
      [
        [1, ["A"]],
        [2, ["B"]],
        [3, ["C"]],
      ],
    ],
    [
      "an unphased member after phase 5 runs in phase 6",
      [m("A"), m("B", 5), m("C", undefined, ["B"])],
      [
        [1, ["A"]],
        [5, ["B"]],
        [6, ["C"]],
      ],
    ],
    [
      "a dependency listed later still comes first",
      [m("A", 1, ["B"]), m("B", 4)],
      [
        [4, ["B"]],
        [5, ["A"]],
      ],
    ],
    [
      "gaps do not matter and phases are sorted",
      [m("A", 9), m("B", 2)],
      [
        [2, ["B"]],
        [9, ["A"]],
      ],
    ],
    [
      "duplicate roles share the phase computed first",
      [m("A", 1), m("X", 3), m("A", 2)],
      [
        [1, ["A", "A"]],
        [3, ["X"]],
      ],
    ],
    [
      "a dependency on a duplicate role uses the later member",
      [m("A", 1), m("B", 1, ["A"]), m("A", 4)],
      [
        [1, ["A", "A"]],
        [2, ["B"]],
      ],
    ],
    [
      "a dependency planned before its duplicate role takes the later member's phase for both",
      [m("B", 1, ["A"]), m("A", 2), m("A", 5)],
      [
        [5, ["A", "A"]],
        [6, ["B"]],
      ],
    ],
    ["no members, no phases", [], []],
  ])("%s", (_, members, expected) => {
    expect(plan(members)).toEqual(expected);
  });

  test.each<[string, SquadMember[], string]>([
    ["a missing dependency", [m("A"), m("B", undefined, ["Z"])], 'Dependência "Z" de "B" não existe.'],
    ["a cycle", [m("A", 1, ["B"]), m("B", 1, ["A"])], 'Dependência cíclica envolvendo "A".'],
    ["a member depending on itself", [m("A", 1, ["A"])], 'Dependência cíclica envolvendo "A".'],
    ["a longer cycle", [m("A", 1, ["C"]), m("B", 1, ["A"]), m("C", 1, ["B"])], 'Dependência cíclica envolvendo "A".'],
  ])("%s is refused", (_, members, message) => {
    expect(() => planSquadPhases(members)).toThrow(new Error(message));
  });
});

describe("summarizing a task's log", () => {
  const ESC = "\u001b";
  test("lists the last ten files written or edited and the outcome", () => {
    const edits = Array.from({ length: 12 }, (_, i) => `${ESC}[36m● ${ESC}[0mEdit src/file${i}.ts\r`);
    const log = [
      "● Read README.md",
      ...edits,
      "  ⎿  Concluído (3 linhas)",
      "● Write docs/novo.md",
      "✔ Finalizado com sucesso.",
    ].join("\n");
    expect(summarizeTaskLog("Dev", log)).toBe(
      [
        "Papel: Dev",
        "Arquivos e ações principais:",
        ...[4, 5, 6, 7, 8, 9, 10, 11].map((i) => `- Edit src/file${i}.ts`),
        "- Write docs/novo.md",
        "- ✔ Finalizado com sucesso.",
      ].join("\n"),
    );
  });

  test("without key lines keeps the last eight lines that are not commands or empty results", () => {
    const lines = Array.from({ length: 10 }, (_, i) => `linha ${i}`);
    const log = [
      "$ npm test",
      ...lines.slice(0, 5),
      "  $ ls",
      "Bash completed with no output",
      ...lines.slice(5),
      "",
      "   ",
    ].join("\r\n");
    expect(summarizeTaskLog("QA", log)).toBe(["Papel: QA", ...lines.slice(2)].join("\n"));
  });

  test("an empty log gives nothing", () => {
    expect(summarizeTaskLog("QA", "")).toBe("");
  });
});
