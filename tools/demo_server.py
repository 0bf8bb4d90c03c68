#!/usr/bin/env python3
"""Local stand-in for the download server and the vendor website, for the demo.

Serves the given package at /khd/vorlin_yun_quillo_toolbar.rbz and small pages at / and /fzgx on
127.0.0.1, logs each request to standard error, and exits on SIGTERM or Ctrl+C.

    python3 tools/demo_server.py path/to/package.rbz [--port 18080]
"""
import argparse
import http.server
import signal
import sys

PACKAGE_PATH = "/khd/vorlin_yun_quillo_toolbar.rbz"

PAGES = {
    "/": ("VorlinQuillo", "<h1>VorlinQuillo</h1><p>演示用的厂商网站。</p>"
                          '<p><a href="/fzgx">更新日志</a></p>'),
    "/fzgx": ("VorlinQuillo 更新日志", "<h1>更新日志</h1><p>演示用的更新日志页面。</p>"),
}


def page(title, body):
    return ("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            f"<title>{title}</title></head><body>{body}</body></html>").encode("utf-8")


def make_handler(package):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path == PACKAGE_PATH:
                self.send_body(200, "application/octet-stream", package)
            elif path in PAGES:
                self.send_body(200, "text/html; charset=utf-8", page(*PAGES[path]))
            else:
                self.send_body(404, "text/html; charset=utf-8", page("404", "<h1>404 Not Found</h1>"))

        def send_body(self, status, content_type, body):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, format, *args):
            sys.stderr.write("%s %s\n" % (self.log_date_time_string(), format % args))
            sys.stderr.flush()

    return Handler


def stop(signum, frame):
    raise KeyboardInterrupt  # ends serve_forever at once, as Ctrl+C does


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("package", help="the .rbz file to serve")
    parser.add_argument("--port", type=int, default=18080)
    args = parser.parse_args()

    with open(args.package, "rb") as f:
        package = f.read()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(package))
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, stop)
    sys.stderr.write(f"serving {args.package} ({len(package)} bytes) on http://127.0.0.1:{args.port}/\n")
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
