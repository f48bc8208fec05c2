// A minisign key pair made for a test, and signatures in minisign's own file formats, all as Base64 text the way a
// release manifest and the updater's configuration hold them.

import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";

const b64 = (bytes) => Buffer.from(bytes).toString("base64");

export class MinisignKey {
  #privateKey;

  constructor() {
    const { publicKey, privateKey } = generateKeyPairSync("ed25519");
    this.#privateKey = privateKey;
    this.id = randomBytes(8);
    this.raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  }

  /** The configuration's form: the Base64 of the public-key file. */
  get publicFile() {
    const key = Buffer.concat([Buffer.from("Ed"), this.id, this.raw]);
    return b64(`untrusted comment: minisign public key\n${b64(key)}\n`);
  }

  /** The manifest's form: the Base64 of the signature file, in the prehashed form minisign makes by default. */
  signatureOf(content) {
    const digest = createHash("blake2b512").update(content).digest();
    const signature = sign(null, digest, this.#privateKey);
    const comment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:velmora`;
    const global = sign(null, Buffer.concat([signature, Buffer.from(comment)]), this.#privateKey);
    const body = Buffer.concat([Buffer.from("ED"), this.id, signature]);
    return b64(
      `untrusted comment: signature from minisign secret key\n${b64(body)}\ntrusted comment: ${comment}\n${b64(global)}\n`,
    );
  }
}
