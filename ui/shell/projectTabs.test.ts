import { expect, test } from "vitest";
import { displayPath, restoreProjectTabs, tabNameOf } from "./projectTabs";

test("a stored list is used only when it is a non-empty list of whole tabs", () => {
  const tabs = [{ id: "proj-9", name: "api", path: "/srv/api" }];
  expect(restoreProjectTabs(JSON.stringify(tabs), "/home/u/app")).toEqual(tabs);
  const fresh = [{ id: "proj-1", name: "app", path: "/home/u/app" }];
  for (const stored of [
    null,
    "",
    "not json",
    "[]",
    "{}",
    '[{"id":"a","name":"b"}]',
    '[{"id":1,"name":"b","path":""}]',
  ]) {
    expect(restoreProjectTabs(stored, "/home/u/app"), String(stored)).toEqual(fresh);
  }
});

test("the default tab is named after the folder, Projeto without a last component, New session without a folder", () => {
  expect(restoreProjectTabs(null, "/")).toEqual([{ id: "proj-1", name: "Projeto", path: "/" }]);
  expect(restoreProjectTabs(null, "")).toEqual([{ id: "proj-1", name: "New session", path: "" }]);
  expect(tabNameOf("/home/u/app/")).toBe("app");
  expect(tabNameOf("C:\\work\\site")).toBe("site");
});

test.each([
  ["", "~"],
  ["/Users/ana", "~"],
  ["/Users/ana/code/app", "~/code/app"],
  ["/home/ana/app", "/home/ana/app"],
  ["/srv/Users/ana", "/srv/Users/ana"],
])("displayPath(%j) is %j", (path, shown) => expect(displayPath(path)).toBe(shown));
