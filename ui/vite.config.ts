import react from "@vitejs/plugin-react";
import tailwindcss from "tailwindcss";
import { defineConfig } from "vitest/config";

export default defineConfig({
  plugins: [react()],
  css: { postcss: { plugins: [tailwindcss()] } },
  // A development build of the application (VELMORA_DEV_SERVER) loads its page from this port.
  server: { port: 1420, strictPort: true },
  build: {
    // The content security policy takes no font from a data address.
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    rolldownOptions: {
      output: {
        codeSplitting: { groups: [{ name: "vendor-react", test: /node_modules\/(react|react-dom|scheduler)\// }] },
      },
    },
  },
  test: { environment: "jsdom", unstubGlobals: true, restoreMocks: true, setupFiles: ["app/testing/setup.ts"] },
});
