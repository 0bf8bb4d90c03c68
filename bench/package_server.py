#!/usr/bin/env python3
"""Serves the install benchmark's package on loopback, read again for every request.

The probe changes the package between two installs of one program process (an update to the
next version and back) by renaming another file over it; each request gets the file as it is
then. Prints "serving" once it listens, and exits on SIGTERM.

    python3 bench/package_server.py PACKAGE --port PORT
"""
import argparse
import http.server
import signal
import sys

PACKAGE_PATH = "/khd/vorlin_yun_quillo_toolbar.rbz"


def make_handler(package):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            if self.path.split("?", 1)[0] != PACKAGE_PATH:
                self.send_error(404)
                return
            with open(package, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, format, *args):
            pass

    return Handler


def stop(signum, frame):
    raise KeyboardInterrupt


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("package")
    parser.add_argument("--port", type=int, required=True)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args.package))
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, stop)
    sys.stderr.write(f"serving {args.package} on http://127.0.0.1:{args.port}/\n")
    sys.stderr.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
