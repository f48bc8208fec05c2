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
        // Each heavy library gets a chunk of its own, loaded only with the first view that imports it; a higher
        // priority claims a module first, dependencies included.
        codeSplitting: {
          groups: [
            // The loader of lazy chunks goes with React, which start-up loads anyway: a library's group would take
            // it along as a dependency, and start-up would then load that whole library for it.
            {
              name: "vendor-react",
              test: /node_modules[\\/](react|react-dom|scheduler)[\\/]|^\0vite[\\/]preload-helper/,
              priority: 100,
            },
            { name: "katex", test: /node_modules[\\/]katex[\\/]/, priority: 90 },
            { name: "vendor-elkjs", test: /node_modules[\\/](elkjs|@mermaid-js[\\/]layout-elk)[\\/]/, priority: 80 },
            { name: "vendor-cytoscape", test: /node_modules[\\/]cytoscape[^\\/]*[\\/]/, priority: 70 },
            {
              name: "vendor-monaco-contrib",
              test: /node_modules[\\/]monaco-editor[\\/]esm[\\/]vs[\\/]editor[\\/]contrib[\\/]/,
              priority: 64,
            },
            {
              name: "vendor-monaco-languages",
              test: /node_modules[\\/]monaco-editor[\\/]esm[\\/]vs[\\/](language|basic-languages)[\\/]/,
              priority: 63,
            },
            {
              name: "vendor-monaco-base",
              test: /node_modules[\\/]monaco-editor[\\/]esm[\\/]vs[\\/]base[\\/]/,
              priority: 62,
            },
            {
              name: "vendor-monaco-editor",
              test: /node_modules[\\/]monaco-editor[\\/]esm[\\/]vs[\\/]editor[\\/]/,
              priority: 61,
            },
            { name: "vendor-monaco-misc", test: /node_modules[\\/](monaco-editor|@monaco-editor)[\\/]/, priority: 60 },
            {
              name: "vendor-mermaid",
              test: /node_modules[\\/](mermaid|@mermaid-js|d3[^\\/]*|dagre-d3-es|khroma|dompurify)[\\/]/,
              priority: 50,
            },
            { name: "vendor-xterm", test: /node_modules[\\/]@xterm[\\/]/, priority: 50 },
            {
              name: "vendor-xyflow",
              test: /node_modules[\\/](@xyflow|d3-zoom|d3-drag|d3-selection|zustand)[\\/]/,
              priority: 55,
            },
            { name: "vendor-vis", test: /node_modules[\\/](vis-network|vis-data)[\\/]/, priority: 50 },
          ],
        },
      },
    },
  },
  test: {
    environment: "jsdom",
    unstubGlobals: true,
    restoreMocks: true,
    setupFiles: ["app/testing/setup.ts"],
    // CI runs this beside the C++ tests and the windows on a loaded machine: a slow run is not a failure.
    testTimeout: 30_000,
  },
});
