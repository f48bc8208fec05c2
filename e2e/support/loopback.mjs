import { once } from "node:events";
import { createServer } from "node:http";

/** Serves `pages` (HTML by path) on loopback, and notes the host and path of each request. */
export async function servePages(pages) {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.headers.host + request.url);
    response.writeHead(200, { "content-type": "text/html", connection: "close" }).end(pages[request.url]);
  });
  await once(server.listen(0, "127.0.0.1"), "listening");
  return { port: server.address().port, requests, close: () => once(server.close(), "close") };
}

export async function freePort() {
  const { port, close } = await servePages({});
  await close();
  return port;
}
