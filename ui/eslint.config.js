// The linter's rules for the interface: the recommended ones of JavaScript and TypeScript, and the rules of hooks.
// typescript-eslint parses with the JavaScript compiler of TypeScript 6.0 (the package `typescript`); the type check runs
// on the native compiler (`typescript-native`).
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["node_modules/", "dist/", "public/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // A leading underscore marks a parameter or binding kept for its place (a callback's signature, a destructured
      // tuple), as the compiler's own unused check treats it.
      "@typescript-eslint/no-unused-vars": [
        "error",
        {
          argsIgnorePattern: "^_",
          varsIgnorePattern: "^_",
          caughtErrorsIgnorePattern: "^_",
          destructuredArrayIgnorePattern: "^_",
        },
      ],
      // Terminal output is recognised by its escape and control characters (ESC, BEL, NUL), so patterns name them on
      // purpose.
      "no-control-regex": "off",
    },
  },
);
