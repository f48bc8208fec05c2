import typography from "@tailwindcss/typography";

/** @type {import("tailwindcss").Config} */
export default {
  content: ["./index.html", "./{app,squads,cockpit,views,office}/**/*.{ts,tsx}"],
  plugins: [typography],
};
