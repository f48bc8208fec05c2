import { render, screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { App } from "./App";

test("shows the application's name", () => {
  render(<App />);
  expect(screen.getByRole("heading").textContent).toBe("Velmora KRO");
});
