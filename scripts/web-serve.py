#!/usr/bin/python3
"""Serves the browser release's folder as a good static host does: the precompressed twin of a file
(.br, else .gz, beside it in the zip) when the browser accepts that encoding, with Vary, the right
Content-Type, and cache lifetimes by name (files with a content hash in their name are kept for a year
and never revalidated; index.html and the service worker are revalidated every time).

    /usr/bin/python3 scripts/web-serve.py FOLDER [PORT] [--bind ADDRESS] [--plain]

--plain serves every file as it is, uncompressed and without cache headers (as Python's http.server
does), to compare. Standard library only. scripts/play-web.sh starts it.
"""

import argparse
import email.utils
import http.server
import os
import re
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".css": "text/css; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".ico": "image/x-icon",
    ".mp3": "audio/mpeg",
    ".txt": "text/plain; charset=utf-8",
}
# tessarine.0123456789abcdef.wasm, data/0123456789abcdef.jpg: 16 hex digits of the content's hash.
HASHED = re.compile(r"(^|[./])[0-9a-f]{16}\.[a-z0-9]+$")
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def cache_control(path):
    name = os.path.basename(path)
    if HASHED.search(name):
        return "public, max-age=31536000, immutable"
    if name in ("index.html", "sw.js", ""):
        return "no-cache"
    return "public, max-age=3600"


def accepted(header):
    """The encodings the request accepts (q > 0)."""
    out = set()
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        coding = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            f = f.strip()
            if f.startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if coding and q > 0:
            out.add(coding)
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."
    plain = False
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        if os.environ.get("TESSARINE_SERVE_LOG"):
            sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        full = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if full != self.root and not full.startswith(self.root + os.sep):
            return None, path
        return full, path

    def do_GET(self):
        self.respond(True)

    def do_HEAD(self):
        self.respond(False)

    def respond(self, body):
        full, path = self.resolve()
        if full is None or not os.path.isfile(full):
            if full is not None and os.path.isdir(full):
                self.send_response(301)
                self.send_header("Location", path + "/")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_error(404)
            return
        ext = os.path.splitext(full)[1].lower()
        send, encoding = full, None
        if not self.plain:
            wants = accepted(self.headers.get("Accept-Encoding"))
            for coding, suffix in ENCODINGS:
                if coding in wants and os.path.isfile(full + suffix):
                    send, encoding = full + suffix, coding
                    break
        st = os.stat(send)
        last_modified = email.utils.formatdate(os.stat(full).st_mtime, usegmt=True)
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(st.st_size))
        self.send_header("Last-Modified", last_modified)
        if not self.plain:
            if encoding:
                self.send_header("Content-Encoding", encoding)
            if any(os.path.isfile(full + suffix) for _, suffix in ENCODINGS):
                self.send_header("Vary", "Accept-Encoding")
            self.send_header("Cache-Control", cache_control(full))
            self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if not body:
            return
        with open(send, "rb") as f:
            while True:
                chunk = f.read(1 << 16)
                if not chunk:
                    break
                try:
                    self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError):
                    return


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that goes away mid-request (a closed tab) is no fault of the server's.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description="Serves the browser release with compression and cache headers.")
    parser.add_argument("folder")
    parser.add_argument("port", nargs="?", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--plain", action="store_true", help="no compression and no cache headers")
    args = parser.parse_args()
    Handler.root = os.path.realpath(args.folder)
    Handler.plain = args.plain
    server = Server((args.bind, args.port), Handler)
    # The port actually bound (0 asks for a free one), for scripts that start the server.
    print("serving http://%s:%d/" % (args.bind, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
