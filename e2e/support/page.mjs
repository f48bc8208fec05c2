import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { PATIENCE_MS, waitFor } from "./wait.mjs";

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

async function get(url) {
  const response = await fetch(url);
  const { value } = await response.json();
  if (!response.ok) throw new Error(`${value.error}: ${value.message}`);
  return value;
}

async function post(url, body) {
  const response = await fetch(url, { method: "POST", body: JSON.stringify(body) });
  const { value } = await response.json();
  if (!response.ok) throw new Error(`${value.error}: ${value.message}`);
  return value;
}

/** The application's page, through a WebDriver session. */
export class Page {
  #session;

  static async connect(driver) {
    const sessions = `${driver}/session`;
    const capabilities = { alwaysMatch: { timeouts: { script: PATIENCE_MS } } };
    const { sessionId } = await waitFor("a WebDriver session", () => post(sessions, { capabilities }));
    const page = new Page();
    page.#session = `${sessions}/${sessionId}`;
    await page.rendered();
    return page;
  }

  /**
   * Runs a function in the page. It sees nothing of the test but `args`; what it throws is thrown here as text. An
   * element it answers comes back as true: a test asks for one only to see that it is there, and React's properties
   * on it cannot be sent.
   */
  async evaluate(code, ...args) {
    const script = `const [json, done] = arguments;
      (async () => (${code})(...JSON.parse(json)))()
        .then((value) => ({ value: value instanceof Node ? true : value }), (error) => ({ error: String(error) }))
        .then((outcome) => done(JSON.stringify(outcome)));`;
    const outcome = JSON.parse(await post(`${this.#session}/execute/async`, { script, args: [JSON.stringify(args)] }));
    if ("error" in outcome) throw new Error(outcome.error);
    return outcome.value;
  }

  /** Waits until a function in the page answers something truthy. */
  until(code, ...args) {
    return waitFor(String(code), () => this.evaluate(code, ...args));
  }

  rendered() {
    return this.until(() => document.querySelector("#root > *") && !window.isBeingReplaced);
  }

  /**
   * Restarts the page with these local-storage entries, as a restart with them remembered would. The page that just
   * started may still be writing its defaults, so the entries are set again until a restart keeps the `checked` ones
   * (all of them unless said: the page merges some, such as the squads, with its own).
   */
  async restartWith(entries, checked = Object.keys(entries)) {
    for (let attempt = 0; attempt < 5; attempt++) {
      await this.evaluate((entries) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, entries);
      await this.replace(() => __VELMORA__.request("webview", "reload"));
      // The restarted page writes its own state right after its first render.
      await new Promise((resolve) => setTimeout(resolve, 500));
      const kept = await this.evaluate(
        (entries, checked) => checked.every((key) => localStorage.getItem(key) === entries[key]),
        entries,
        checked,
      );
      if (kept) return;
    }
    throw new Error(`the page did not keep ${checked.join(", ")} over a restart`);
  }

  /** Chooses a squad in the cockpit's deploy bar, once the bar offers it. */
  chooseSquad(squad) {
    return this.until((squad) => {
      const select = document.querySelector('select[aria-label="Squad"]');
      if (!select || ![...select.options].some((option) => option.value === squad)) return false;
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, squad);
      select.dispatchEvent(new Event("change", { bubbles: true }));
      return true;
    }, squad);
  }

  /** Runs a function that makes the page go, and waits for the next one. */
  async replace(code) {
    await this.evaluate(`() => { window.isBeingReplaced = true; setTimeout(${code}); }`);
    await this.rendered();
  }

  /** evaluate() in a frame, named by its index in each document on the way down from the top. */
  async inFrame(indexes, code, ...args) {
    for (const id of indexes) await post(`${this.#session}/frame`, { id });
    try {
      return await this.evaluate(code, ...args);
    } finally {
      await post(`${this.#session}/frame`, { id: null });
    }
  }

  invoke(command, args) {
    return this.evaluate((command, args) => __VELMORA__.invoke(command, args ?? {}), command, args);
  }

  /** Calls one of the shell's own components. */
  request(component, operation, args) {
    return this.evaluate((...call) => __VELMORA__.request(...call), component, operation, args);
  }

  /** A real click, which counts as the user's gesture. */
  async click(selector) {
    const element = await post(`${this.#session}/element`, { using: "css selector", value: selector });
    await post(`${this.#session}/element/${element[ELEMENT_KEY]}/click`, {});
  }

  /** Real clicks of the mouse, one after the other, at these points of the page (in CSS pixels). */
  async clickPoints(points) {
    const actions = points.flatMap(([x, y]) => [
      { type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(x), y: Math.round(y) },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ]);
    const mouse = { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions };
    await post(`${this.#session}/actions`, { actions: [mouse] });
  }

  /** Runs `evaluate` inside the frame that `selector` finds, then returns to the page. */
  async inFrameOf(selector, code, ...args) {
    const element = await post(`${this.#session}/element`, { using: "css selector", value: selector });
    await post(`${this.#session}/frame`, { id: element });
    try {
      return await this.evaluate(code, ...args);
    } finally {
      await post(`${this.#session}/frame`, { id: null });
    }
  }

  /** Real key presses into the element, as the user types them. */
  async type(selector, text) {
    const element = await post(`${this.#session}/element`, { using: "css selector", value: selector });
    await post(`${this.#session}/element/${element[ELEMENT_KEY]}/value`, { text });
  }

  /**
   * Saves a picture of the page, or of the element that `selector` finds, as build/screenshots/NAME.png, for a person
   * to look at. Answers the file's path.
   */
  async screenshot(name, selector) {
    // WebKit's driver takes the picture at the page's next drawing, and a still page draws none: a speck that
    // changes, too faint to show, keeps it drawing until the picture is taken.
    await this.evaluate(() => {
      const speck = document.createElement("div");
      speck.dataset.screenshotSpeck = "";
      speck.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647";
      speck.animate([{ opacity: 0.01 }, { opacity: 0.02 }], { duration: 1000, iterations: Infinity });
      document.body.append(speck);
    });
    try {
      return await this.#picture(name, selector);
    } finally {
      await this.evaluate(() => document.querySelector("[data-screenshot-speck]")?.remove());
    }
  }

  async #picture(name, selector) {
    let url = `${this.#session}/screenshot`;
    if (selector) {
      const element = await post(`${this.#session}/element`, { using: "css selector", value: selector });
      url = `${this.#session}/element/${element[ELEMENT_KEY]}/screenshot`;
    }
    const folder = path.join(process.env.VELMORA_BIN, "..", "screenshots");
    mkdirSync(folder, { recursive: true });
    const file = path.join(folder, `${name}.png`);
    writeFileSync(file, Buffer.from(await get(url), "base64"));
    return file;
  }
}
