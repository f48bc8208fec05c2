import { describe, expect, test } from "vitest";
import {
  buildDiffSides,
  buildSimpleTableRows,
  isSystemGitignore,
  languageOfPath,
  orderForReview,
  parseDiffFiles,
} from "./diffFiles";

const twoFiles = [
  "diff --git a/src/main.rs b/src/main.rs",
  "index 1111111..2222222 100644",
  "--- a/src/main.rs",
  "+++ b/src/main.rs",
  "@@ -1,3 +1,3 @@",
  " fn main() {",
  '-    println!("old");',
  '+    println!("new");',
  " }",
  "diff --git a/README.md b/README.md",
  "--- a/README.md",
  "+++ b/README.md",
  "@@ -1 +1,2 @@",
  " # Title",
  "+More",
  "\\ No newline at end of file",
].join("\n");

describe("parseDiffFiles", () => {
  test("splits at each header, with the b/ path and counts that skip the ---/+++ lines", () => {
    const files = parseDiffFiles(twoFiles);
    expect(files.map(({ path, additions, deletions }) => [path, additions, deletions])).toEqual([
      ["src/main.rs", 1, 1],
      ["README.md", 1, 0],
    ]);
    expect(files[0].lines[0]).toBe("diff --git a/src/main.rs b/src/main.rs");
    expect(files[0].lines).toHaveLength(9);
  });

  test.each([
    ["", []],
    ["  \n \n", []],
    ["diff --git foo bar", ["foo bar"]],
    ["diff --git a/ b/x", ["a/ b/x"]],
    ["diff --git a/a b/c b/d", ["c b/d"]],
  ])("%j gives the paths %j", (diff, paths) => {
    expect(parseDiffFiles(diff).map((file) => file.path)).toEqual(paths);
  });

  test("plain hunks without a header become one file named Alterações", () => {
    const files = parseDiffFiles("\n-gone\n@@ -1 +1 @@\n-a\n+b\n");
    expect(files).toHaveLength(1);
    // The line that opens the file is not counted.
    expect(files[0]).toMatchObject({ path: "Alterações", additions: 1, deletions: 1 });
    expect(files[0].lines[0]).toBe("-gone");
  });
});

/** A .gitignore in the diff, as git prints a new file or a change of one. */
const gitignore = (path: string, rules: string[], created = true) =>
  [
    `diff --git a/${path} b/${path}`,
    ...(created ? ["new file mode 100644", "index 0000000..3b18e51", "--- /dev/null"] : [`--- a/${path}`]),
    `+++ b/${path}`,
    `@@ -0,0 +1,${rules.length} @@`,
    ...rules.map((rule) => `+${rule}`),
  ].join("\n");
const SYSTEM_RULES = [
  "# Dependencies",
  "node_modules/",
  "*.log",
  ".velmora/",
  ".velmora-worktrees/",
  ".velmora-backup/",
];

describe("the system's own .gitignore", () => {
  test.each([
    ["created with the system's rules", gitignore(".gitignore", SYSTEM_RULES), true],
    ["created by an agent with rules of its own", gitignore(".gitignore", ["node_modules/", "dist/"]), false],
    ["changed, not created", gitignore(".gitignore", SYSTEM_RULES, false), false],
    ["in a subfolder", gitignore("web/.gitignore", SYSTEM_RULES), false],
  ])("a .gitignore %s: %s", (_, diff, own) => {
    expect(isSystemGitignore(parseDiffFiles(diff)[0])).toBe(own);
  });

  test("goes after the agents' files, which keep the diff's order", () => {
    const diff = [gitignore(".gitignore", SYSTEM_RULES), twoFiles, gitignore("web/.gitignore", ["dist/"])].join("\n");
    expect(orderForReview(parseDiffFiles(diff)).map((file) => file.path)).toEqual([
      "src/main.rs",
      "README.md",
      "web/.gitignore",
      ".gitignore",
    ]);
  });
});

test("languageOfPath goes by the lower-cased extension", () => {
  const cases: [string, string][] = [
    ["src/main.rs", "rust"],
    ["App.TSX", "typescript"],
    ["a.jsx", "javascript"],
    ["x.yml", "yaml"],
    ["run.zsh", "shell"],
    ["Makefile", "plaintext"],
    ["archive.tar.gz", "plaintext"],
    ["weird.constructor", "plaintext"],
  ];
  for (const [path, language] of cases) expect(languageOfPath(path), path).toBe(language);
});

describe("buildDiffSides", () => {
  test("drops headers before the first hunk and markers, and splits the changes", () => {
    expect(buildDiffSides(twoFiles.split("\n"))).toEqual({
      original: ["fn main() {", '    println!("old");', "}", "# Title"].join("\n"),
      modified: ["fn main() {", '    println!("new");', "}", "# Title", "More"].join("\n"),
    });
  });

  test("without hunk headers every line is in a hunk, and a bare line goes to both sides", () => {
    expect(buildDiffSides(["-a", "+b", "plain", "index 1..2"])).toEqual({
      original: "a\nplain",
      modified: "b\nplain",
    });
  });
});

test("the simple table pairs removals with the additions after them", () => {
  expect(buildSimpleTableRows(["@@ -1,2 +1 @@", "-one", "-two", "+uno", " same", "+extra"])).toEqual([
    { kind: "header", left: "@@ -1,2 +1 @@", right: "@@ -1,2 +1 @@" },
    { kind: "change", left: "-one", right: "+uno" },
    { kind: "change", left: "-two", right: null },
    { kind: "context", left: " same", right: " same" },
    { kind: "change", left: null, right: "+extra" },
  ]);
  expect(buildSimpleTableRows(["--- a/x", "+++ b/x"]).map((row) => row.kind)).toEqual(["header", "header"]);
});
