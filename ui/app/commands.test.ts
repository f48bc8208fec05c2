import { describe, expect, expectTypeOf, test } from "vitest";
import PINNED from "../../src/app/backend_test.cpp?raw";
import { COMMANDS, type ArgsOf, type FileTreeNode, type ResultOf } from "./commands";

/**
 * Each command that the back end's test pins, by its signature such as "read_dir(path text, root text?)": its
 * arguments as "key type", with "?" when optional; state parameters, which have no key, left out.
 */
function pinnedCommands(source: string): Record<string, string[]> {
  const found: Record<string, string[]> = {};
  for (const [, block] of source.matchAll(/std::vector<std::string> expected\{([\s\S]*?)\};/g)) {
    // An entry is one string literal or several side by side, which C++ joins.
    for (const [entry] of block.matchAll(/(?:"[^"]*"\s*)+/g)) {
      const signature = [...entry.matchAll(/"([^"]*)"/g)].map(([, part]) => part).join("");
      const [, name, list] = /^(\w+)\((.*)\)$/.exec(signature) ?? [];
      expect(name, `a signature: ${signature}`).toBeDefined();
      found[name] = list.split(", ").filter((parameter) => parameter.includes(" "));
    }
  }
  return found;
}

function tableCommands(): Record<string, string[]> {
  return Object.fromEntries(
    Object.entries(COMMANDS).map(([name, { parameters }]) => [
      name,
      parameters.map(({ key, type, optional }) => `${key} ${type}${optional ? "?" : ""}`),
    ]),
  );
}

describe("the command table", () => {
  test("has every command of the back end, with its keys, types and optionality in decode order", () => {
    const pinned = pinnedCommands(PINNED);
    expect(Object.keys(pinned).length).toBeGreaterThan(50);
    expect(tableCommands()).toEqual(pinned);
  });

  test("types the arguments and answers from the table", () => {
    expectTypeOf<ArgsOf<"read_dir">>().toEqualTypeOf<{ path: string; root?: string | null; depth?: number | null }>();
    expectTypeOf<keyof ArgsOf<"kill_all_agents">>().toEqualTypeOf<never>();
    expectTypeOf<ResultOf<"read_dir">>().toEqualTypeOf<FileTreeNode[]>();
    expectTypeOf<ResultOf<"get_active_squad_run">>().toEqualTypeOf<import("./commands").SquadRun | null>();
    expectTypeOf<ResultOf<"kill_task">>().toEqualTypeOf<null>();
  });
});
