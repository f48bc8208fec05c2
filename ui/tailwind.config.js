import typography from "@tailwindcss/typography";

/**
 * The theme is Tailwind's own (its breakpoints 640-1536 px, the system's sans-serif and monospace stacks, the 1 s
 * "ping" and "spin", the 2 s "pulse" and 150 ms transitions); the components name the application's colours as
 * arbitrary values (#0a0c10 behind the panes, #0d1117 for bars and dialogs, #161b22 for inputs and cards).
 *
 * @type {import("tailwindcss").Config}
 */
export default {
  content: ["./index.html", "./{app,squads,cockpit,views,office}/**/!(*.test).{ts,tsx}"],
  theme: {
    extend: {
      transitionProperty: { width: "width" },
    },
  },
  plugins: [typography],
};
