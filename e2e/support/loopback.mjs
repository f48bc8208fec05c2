import { once } from "node:events";
import { createServer } from "node:http";

/** Serves `pages` (HTML by path) on loopback, by default on any free port, and notes the host and path of each request. */
export async function servePages(pages, port = 0) {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.headers.host + request.url);
    response.writeHead(200, { "content-type": "text/html", connection: "close" }).end(pages[request.url]);
  });
  await once(server.listen(port, "127.0.0.1"), "listening");
  return { port: server.address().port, requests, close: () => once(server.close(), "close") };
}

let nextPort = 20000;

/** An address for another program to listen on. Its host is this process's alone, so no other test can take it first. */
export function unusedAddress() {
  const { pid } = process;
  return { host: `127.${1 + (pid >> 16)}.${(pid >> 8) & 255}.${pid & 255}`, port: nextPort++ };
}
