#!/usr/bin/env python3
"""Reads an exported report with nothing of ours: Python's zipfile, hashlib and the openssl tool.

  check_report.py check REPORT.zip       prints {"blocks", "firstBad", "signature", "members"}
  check_report.py tamper IN OUT MEMBER OFFSET
                                         rewrites the zip with one byte of MEMBER changed
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import zipfile


def check(path):
    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            raise SystemExit("a member fails its CRC")
        manifest_bytes = z.read("manifest.json")
        signature = z.read("manifest.sig")
        manifest = json.loads(manifest_bytes)
        size = manifest["blockSize"]
        chain = manifest["chain"]
        prev = hashlib.sha256(b"quorvane-report-1").digest()
        index = 0
        first_bad = None
        for member in manifest["files"]:
            data = z.read(member["name"])
            for at in range(0, len(data), size):
                h = hashlib.sha256(prev + data[at:at + size]).digest()
                if (index >= len(chain) or h.hex() != chain[index]) and first_bad is None:
                    first_bad = index
                prev = bytes.fromhex(chain[index]) if index < len(chain) else h
                index += 1
        names = sorted(z.namelist())
    public = bytes.fromhex(manifest["signer"]["publicKey"])
    # An Ed25519 public key as SubjectPublicKeyInfo (RFC 8410).
    der = bytes.fromhex("302a300506032b6570032100") + public
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in (("key.der", der), ("manifest.json", manifest_bytes), ("manifest.sig", signature)):
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        verified = subprocess.run(
            ["openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey", "key.der", "-rawin",
             "-in", "manifest.json", "-sigfile", "manifest.sig"],
            cwd=tmp, capture_output=True, text=True)
    print(json.dumps({"blocks": index, "chain": len(chain), "firstBad": first_bad,
                      "signature": verified.returncode == 0, "members": names}))


def tamper(src, dst, member, offset):
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
        for info in zin.infolist():
            data = bytearray(zin.read(info.filename))
            if info.filename == member:
                data[offset] ^= 0x01
            zout.writestr(info.filename, bytes(data))


if __name__ == "__main__":
    if sys.argv[1] == "check":
        check(sys.argv[2])
    else:
        tamper(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
