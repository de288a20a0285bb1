// Opens the sealed payload of an exported page with Node's WebCrypto alone, as a browser would:
//   node open_sealed.mjs PAGE.html PASSWORD OUT
// writes the opened bytes to OUT; exits 2 for a wrong password.
import { readFileSync, writeFileSync } from 'node:fs';
import { webcrypto } from 'node:crypto';

const [page, password, out] = process.argv.slice(2);
const html = readFileSync(page, 'utf8');
const found = html.match(/<script type="application\/json" id="qv-sealed">([^<]*)<\/script>/);
if (!found) {
  console.error('no sealed payload');
  process.exit(3);
}
const sealed = JSON.parse(found[1]);
const bytes = (b64) => Uint8Array.from(Buffer.from(b64, 'base64'));
const base = await webcrypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false,
  ['deriveKey']);
const key = await webcrypto.subtle.deriveKey(
  { name: 'PBKDF2', hash: 'SHA-256', salt: bytes(sealed.salt), iterations: sealed.iterations },
  base, { name: 'AES-GCM', length: 256 }, false, ['decrypt']);
try {
  const plain = await webcrypto.subtle.decrypt({ name: 'AES-GCM', iv: bytes(sealed.iv) }, key, bytes(sealed.data));
  writeFileSync(out, Buffer.from(plain));
  console.log(JSON.stringify({ iterations: sealed.iterations, kdf: sealed.kdf, size: plain.byteLength }));
} catch (e) {
  console.error('refused');
  process.exit(2);
}
