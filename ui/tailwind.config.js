import typography from "@tailwindcss/typography";
import plugin from "tailwindcss/plugin";

/**
 * Bars that fit their controls to their own width rather than the window's (a pane's header is as wide as its
 * column): an element with `[container-type:inline-size]` is the bar, and `bar-md:inline` applies from 26rem of it.
 */
const BAR_WIDTHS = {
  "bar-xs": "16rem",
  "bar-sm": "20rem",
  "bar-md": "26rem",
  "bar-lg": "34rem",
  "bar-xl": "44rem",
  "bar-2xl": "52rem",
  "bar-3xl": "64rem",
};

/**
 * The theme is Tailwind's own (its breakpoints 640-1536 px, the 1 s "ping" and "spin", the 2 s "pulse" and 150 ms
 * transitions), but "pulse" moves in steps: a smooth animation redraws the page 60 times a second for as long as it
 * runs, while a stepped one wakes WebKit only at each of its two changes. The application's own colours have names:
 * `pane` behind the panes, `bar` for bars and dialogs, `card` for inputs and cards, `card-raised` for the chosen one of
 * a list, and the product name's gradient `brand-cyan`, `brand-blue` and `brand-violet`.
 *
 * The font stacks are Tailwind's without the names that WebKitGTK never finds on Linux (ui-sans-serif, ui-monospace and
 * the macOS and Windows fonts): it asks fontconfig for every name before the first it has, once for each size and
 * weight, and at start-up those lookups took longer than drawing the page. The fonts shown are the same.
 *
 * @type {import("tailwindcss").Config}
 */
export default {
  content: ["./index.html", "./{app,squads,cockpit,views,office,shell}/**/!(*.test).{ts,tsx}"],
  theme: {
    extend: {
      fontFamily: {
        sans: ["system-ui", "sans-serif", '"Noto Color Emoji"'],
        mono: ['"Liberation Mono"', '"Courier New"', "monospace"],
      },
      colors: {
        pane: "#0a0c10",
        bar: "#0d1117",
        card: { DEFAULT: "#161b22", raised: "#1c2128" },
        brand: { cyan: "#00D7E8", blue: "#176BFF", violet: "#B20BFA" },
      },
      transitionProperty: { width: "width" },
      keyframes: {
        pulse: { "0%, 100%": { opacity: "1" }, "50%": { opacity: ".5" } },
      },
      animation: { pulse: "pulse 2s steps(1, end) infinite", "pulse-brief": "pulse 2s steps(1, end) 3" },
    },
  },
  plugins: [
    typography,
    plugin(({ addVariant }) => {
      for (const [name, width] of Object.entries(BAR_WIDTHS)) addVariant(name, `@container (min-width: ${width})`);
    }),
  ],
};
