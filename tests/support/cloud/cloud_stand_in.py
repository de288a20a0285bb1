#!/usr/bin/env python3
"""A loopback HTTPS stand-in for the cloud providers' APIs, for tests only.

It answers from a scenario file (JSON, read afresh for every request) that the test writes: the
answers there are shaped after each provider's published API reference (paging fields, error
bodies, EC2's XML). It checks the authentication itself, as the provider would: bearer tokens,
Scaleway's X-Auth-Token, AWS Signature Version 4 (recomputed here independently), Azure's
client-credentials token endpoint and Google's service-account JWT (verified with the test key's
public half). Every request is appended to a log file, one JSON object a line.

Usage: cloud_stand_in.py DIR   (writes DIR/ca.pem, prints "port N" once it listens)
"""
import base64
import datetime
import hashlib
import hmac
import http.server
import json
import os
import secrets
import ssl
import sys
import threading
import urllib.parse

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding
from cryptography.x509.oid import NameOID

DIR = sys.argv[1]
SCENARIO = os.path.join(DIR, "scenario.json")
LOG = os.path.join(DIR, "requests.log")
LOCK = threading.Lock()
ISSUED = {}  # access token -> provider


def make_certificates():
    now = datetime.datetime.utcnow()
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Throw-away test CA")])
    ca = (x509.CertificateBuilder().subject_name(ca_name).issuer_name(ca_name).public_key(ca_key.public_key())
          .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(minutes=5))
          .not_valid_after(now + datetime.timedelta(days=1))
          .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
          .sign(ca_key, hashes.SHA256()))
    key = ec.generate_private_key(ec.SECP256R1())
    names = [x509.DNSName("*.cloud.test"), x509.DNSName("*.aws.cloud.test")]
    cert = (x509.CertificateBuilder().subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "cloud.test")]))
            .issuer_name(ca_name).public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(minutes=5)).not_valid_after(now + datetime.timedelta(days=1))
            .add_extension(x509.SubjectAlternativeName(names), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .sign(ca_key, hashes.SHA256()))
    with open(os.path.join(DIR, "ca.pem"), "wb") as f:
        f.write(ca.public_bytes(serialization.Encoding.PEM))
    with open(os.path.join(DIR, "server.pem"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))


def scenario():
    try:
        with open(SCENARIO) as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def log(entry):
    with LOCK, open(LOG, "a") as f:
        f.write(json.dumps(entry) + "\n")


def b64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def aws_expected(s, host, path, query, amz_date, region):
    """Signature Version 4 as AWS documents it, computed apart from the client's code."""
    aws = s["aws"]
    pairs = sorted((urllib.parse.quote(k, safe="-_.~"), urllib.parse.quote(v, safe="-_.~"))
                   for k, v in urllib.parse.parse_qsl(query, keep_blank_values=True))
    canonical_query = "&".join(f"{k}={v}" for k, v in pairs)
    canonical = "\n".join(["GET", path, canonical_query, f"host:{host}", f"x-amz-date:{amz_date}", "",
                           "host;x-amz-date", hashlib.sha256(b"").hexdigest()])
    date = amz_date[:8]
    scope = f"{date}/{region}/ec2/aws4_request"
    to_sign = "\n".join(["AWS4-HMAC-SHA256", amz_date, scope, hashlib.sha256(canonical.encode()).hexdigest()])
    k = ("AWS4" + aws["secretAccessKey"]).encode()
    for part in (date, region, "ec2", "aws4_request"):
        k = hmac.new(k, part.encode(), hashlib.sha256).digest()
    signature = hmac.new(k, to_sign.encode(), hashlib.sha256).hexdigest()
    return (f"AWS4-HMAC-SHA256 Credential={aws['accessKeyId']}/{scope}, SignedHeaders=host;x-amz-date, "
            f"Signature={signature}")


AWS_AUTH_FAILURE = ('<?xml version="1.0" encoding="UTF-8"?>\n<Response><Errors><Error><Code>AuthFailure</Code>'
                    '<Message>AWS was not able to validate the provided access credentials</Message></Error>'
                    '</Errors><RequestID>00000000-0000-0000-0000-000000000000</RequestID></Response>')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="application/json"):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        s = scenario()
        host = self.headers.get("Host", "").split(":")[0].lower()
        length = int(self.headers.get("Content-Length", "0"))
        form = dict(urllib.parse.parse_qsl(self.rfile.read(length).decode()))
        url = urllib.parse.urlsplit(self.path)
        log({"method": "POST", "host": host, "path": url.path, "form": sorted(form.keys())})
        if host == s.get("azureLoginHost"):
            az = s["azure"]
            ok = (url.path == f"/{az['tenant']}/oauth2/v2.0/token" and form.get("grant_type") == "client_credentials"
                  and form.get("client_id") == az["clientId"] and form.get("client_secret") == az["clientSecret"])
            if not ok:
                return self.answer(401, json.dumps({"error": "invalid_client", "error_description":
                                                    "AADSTS7000215: Invalid client secret provided."}))
            token = "az-" + secrets.token_hex(8)
            ISSUED[token] = "azure"
            return self.answer(200, json.dumps({"token_type": "Bearer", "expires_in": 3599, "access_token": token}))
        if host == s.get("googleTokenHost"):
            try:
                assertion = form["assertion"]
                head, claims, signature = assertion.split(".")
                public = serialization.load_pem_public_key(s["google"]["publicKey"].encode())
                public.verify(b64url_decode(signature), f"{head}.{claims}".encode(), padding.PKCS1v15(),
                              hashes.SHA256())
                c = json.loads(b64url_decode(claims))
                assert json.loads(b64url_decode(head))["alg"] == "RS256"
                assert c["iss"] == s["google"]["clientEmail"]
                assert c["aud"] == f"https://{s['googleTokenHost']}/token"
                assert "compute" in c["scope"]
                assert form.get("grant_type") == "urn:ietf:params:oauth:grant-type:jwt-bearer"
            except Exception:
                return self.answer(400, json.dumps({"error": "invalid_grant", "error_description": "Invalid JWT"}))
            token = "g-" + secrets.token_hex(8)
            ISSUED[token] = "google"
            return self.answer(200, json.dumps({"access_token": token, "expires_in": 3599, "token_type": "Bearer"}))
        self.answer(404, "{}")

    def do_GET(self):
        s = scenario()
        host = self.headers.get("Host", "").split(":")[0].lower()
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        auth = self.headers.get("Authorization", "")
        entry = {"method": "GET", "host": host, "path": url.path, "query": query,
                 "authorization": bool(auth), "xAuthToken": bool(self.headers.get("X-Auth-Token"))}
        provider = s.get("hosts", {}).get(host)
        if provider is None and host.endswith("." + s.get("awsSuffix", "-")):
            provider = "aws"
        entry["provider"] = provider
        log(entry)
        if provider is None:
            return self.answer(404, "{}")
        # Authentication, as each provider checks it.
        if provider in ("digitalocean", "hetzner", "linode", "vultr"):
            if auth != "Bearer " + s["tokens"][provider]:
                return self.answer(401, json.dumps({"id": "unauthorized", "message": "Unable to authenticate you"}))
        elif provider == "scaleway":
            if self.headers.get("X-Auth-Token") != s["tokens"]["scaleway"]:
                return self.answer(401, json.dumps({"message": "authentication is denied", "type": "denied_authentication"}))
        elif provider in ("azure", "google"):
            token = auth[len("Bearer "):] if auth.startswith("Bearer ") else ""
            if ISSUED.get(token) != provider:
                return self.answer(401, json.dumps({"error": {"code": "InvalidAuthenticationToken",
                                                               "message": "The access token is invalid."}}))
        elif provider == "aws":
            region = host[: -len("." + s["awsSuffix"])]
            amz_date = self.headers.get("X-Amz-Date", "")
            if auth != aws_expected(s, host, url.path, url.query, amz_date, region):
                return self.answer(401, AWS_AUTH_FAILURE, "text/xml")
        for route in s.get("routes", []):
            if route.get("host") and route["host"] != host:
                continue
            if route.get("path") and route["path"] != url.path:
                continue
            if any(query.get(k) != v for k, v in route.get("query", {}).items()):
                continue
            if any(k in query for k in route.get("without", [])):
                continue
            body = route.get("body", "")
            if not isinstance(body, str):
                body = json.dumps(body)
            return self.answer(route.get("status", 200), body, route.get("type", "application/json"))
        self.answer(404, json.dumps({"message": "no such route in the scenario"}))


def main():
    make_certificates()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(DIR, "server.pem"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"port {server.server_address[1]}", flush=True)
    # Ends with the test: its standard input closes when the test process goes.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
