import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import path from "node:path";
import { unusedAddress } from "./loopback.mjs";
import { Page } from "./page.mjs";
import { trayOf } from "./tray.mjs";
import { waitFor } from "./wait.mjs";
import { close, focused, windowsOf } from "./windows.mjs";

/** A user's home directory, removed with the desktop. */
export class Home {
  path = mkdtempSync(path.join(process.env.XDG_RUNTIME_DIR, "home-"));
  dataDirectory = path.join(this.path, ".local/share/com.ostrel.velmora");

  /** Runs git in a folder and answers what it printed. */
  git(folder, ...args) {
    return execFileSync("git", ["-C", folder, ...args], { encoding: "utf8" }).trim();
  }

  /**
   * Writes the files into HOME/NAME, makes it a git repository on `main` with them as its one commit, and answers its
   * path. Commits there, the agents' included, are made in the project's own name.
   */
  repository(name, files) {
    for (const [file, content] of Object.entries(files)) this.write(`${name}/${file}`, content);
    const folder = path.join(this.path, name);
    this.git(folder, "init", "-q", "-b", "main");
    this.git(folder, "config", "user.name", "Teste");
    this.git(folder, "config", "user.email", "teste@exemplo.com");
    this.git(folder, "add", ".");
    this.git(folder, "commit", "-q", "-m", "início");
    return folder;
  }

  /** Writes an executable file and answers its full path. */
  write(file, content) {
    const target = path.resolve(this.path, file);
    mkdirSync(path.dirname(target), { recursive: true });
    writeFileSync(target, content, { mode: 0o755 });
    return target;
  }
}

/** A running `velmora`, or another program of the build that is made of the same shell. */
export class App {
  #inspector;
  #driver;

  /** Starts the program and connects to its page. `environment` adds to the program's environment. */
  static async open(program, home = new Home(), environment = {}) {
    const { host, port } = unusedAddress();
    const inspector = `${host}:${port}`;
    const app = new App(program, home, { ...environment, VELMORA_AUTOMATION: "1", WEBKIT_INSPECTOR_SERVER: inspector });
    app.#inspector = inspector;
    try {
      app.window = await waitFor("the window", async () => (await app.windows())[0]);
      await app.connect();
      return app;
    } catch (cause) {
      await app.stop();
      throw new Error(`${program} did not come up:\n${app.stderr}`, { cause });
    }
  }

  constructor(program, home, environment = {}) {
    const userFolders = { XDG_DATA_HOME: undefined, XDG_CONFIG_HOME: undefined, XDG_CACHE_HOME: undefined };
    this.home = home;
    this.stderr = "";
    this.process = spawn(path.join(process.env.VELMORA_BIN, program), {
      env: { ...process.env, ...userFolders, HOME: home.path, ...environment },
      stdio: ["ignore", "ignore", "pipe"],
    });
    this.process.stderr.on("data", (text) => (this.stderr += text));
    /** The exit code or the fatal signal, once WebKit's helper processes, which share the pipe, have ended too. */
    this.exited = once(this.process, "close").then(([code, signal]) => code ?? signal);
  }

  /** Starts a new WebDriver session; a crash of the web process ends the one before. */
  async connect() {
    this.#driver?.kill();
    const { host, port } = unusedAddress();
    const options = [`--host=${host}`, `--port=${port}`, `--target=${this.#inspector}`];
    this.#driver = spawn("WebKitWebDriver", options, { stdio: "ignore" });
    this.page = await Page.connect(`http://${host}:${port}`);
  }

  windows() {
    return windowsOf(this.process.pid);
  }

  /** Waits until a dialog has the focus. */
  async dialog() {
    const dialog = await waitFor("a dialog", async () =>
      (await this.windows()).find(({ id }) => id !== this.window.id),
    );
    await focused(dialog);
    return dialog;
  }

  tray() {
    return trayOf(this.process.pid);
  }

  async closeWindow() {
    await close(this.window);
    return this.exited;
  }

  async stop() {
    this.#driver?.kill();
    this.process.kill();
    await this.exited;
  }
}

/** App.open() for the length of one test. */
export async function openFor(test, program, home, environment) {
  const app = await App.open(program, home, environment);
  test.after(() => app.stop());
  return app;
}
