"""Debian's nginx in front of gridwit-web, as doc/serving.md sets it up: the
site file of examples/ with its upstream ports, its listen address and its
certificate made to fit a test, in a folder of the test's own (nginx -p,
-c, -e: no root needed, nothing of the system's nginx touched), with TLS
by a self-signed certificate made by openssl for 127.0.0.1."""

import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import time

from wire_player import STEP_SECONDS, Failure, check

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
NGINX = "/usr/sbin/nginx"


def missing():
    """What this machine lacks to run the tests, or None."""
    if not os.path.exists(NGINX):
        return "nginx is not installed (apt-get install nginx-light)"
    if not shutil.which("openssl"):
        return "openssl is not installed"
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def client_context():
    """TLS for the tests' clients: the certificate is the test's own."""
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    return context


def site_for_test(text, port, upstream_ports, cert, key):
    """The example site file listening on 127.0.0.1:`port` with the test's
    certificate and upstreams; its plain-HTTP redirect left out."""
    text = re.sub(r"server \{\n    listen 80;.*?\n\}\n", "", text, flags=re.S)
    text = re.sub(r"\n *listen \[::\]:443 ssl;", "", text)
    text = text.replace("listen 443 ssl;", "listen 127.0.0.1:%d ssl;" % port)
    ports = iter(upstream_ports)
    text = re.sub(r"server 127\.0\.0\.1:\d+;", lambda m: "server 127.0.0.1:%d;" % next(ports), text)
    check(next(ports, None) is None, "the site has fewer upstream servers than the test")
    text = re.sub(r"ssl_certificate +\S+;", "ssl_certificate %s;" % cert, text)
    text = re.sub(r"ssl_certificate_key +\S+;", "ssl_certificate_key %s;" % key, text)
    return text


class Nginx:
    """nginx with the example `site` in front of gridwit-web on `upstream_ports`."""

    def __init__(self, folder, upstream_ports, site="nginx-gridwit"):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.cert = os.path.join(folder, "cert.pem")
        self.key = os.path.join(folder, "key.pem")
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key,
                               "-out", self.cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                               "-addext", "subjectAltName=IP:127.0.0.1"], capture_output=True, timeout=120)
        check(made.returncode == 0, "openssl: %s" % made.stderr.decode(errors="replace"))
        with open(os.path.join(EXAMPLES, site), encoding="utf-8") as f:
            self.site_text = f.read()
        self.upstream_ports = upstream_ports
        self.proc = None
        # A port taken by another program between the look and the start:
        # another port.
        for _ in range(5):
            self.port = free_port()
            if self._start():
                break
        else:
            raise Failure("nginx did not start: %s" % self.error_log())
        self.origin = "https://127.0.0.1:%d" % self.port
        self.url = "wss://127.0.0.1:%d/game" % self.port
        self.page_url = self.origin + "/"

    def _start(self):
        f = self.folder
        with open(os.path.join(f, "site.conf"), "w", encoding="utf-8") as out:
            out.write(site_for_test(self.site_text, self.port, self.upstream_ports, self.cert, self.key))
        with open(os.path.join(f, "nginx.conf"), "w", encoding="utf-8") as out:
            out.write("""daemon off;
worker_processes 1;
pid %(f)s/nginx.pid;
error_log %(f)s/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path %(f)s/body;
    proxy_temp_path %(f)s/proxy;
    fastcgi_temp_path %(f)s/fastcgi;
    uwsgi_temp_path %(f)s/uwsgi;
    scgi_temp_path %(f)s/scgi;
    # The workers may not reach this folder: nothing goes to temporary files.
    proxy_max_temp_file_size 0;
    include %(f)s/site.conf;
}
""" % {"f": f})
        self.proc = subprocess.Popen([NGINX, "-p", f, "-c", os.path.join(f, "nginx.conf"), "-e",
                                      os.path.join(f, "error.log")],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + STEP_SECONDS
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return True
            except OSError:
                time.sleep(0.05)
        self.stop()
        return False

    def error_log(self):
        try:
            with open(os.path.join(self.folder, "error.log"), encoding="utf-8", errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=STEP_SECONDS)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def tls_connect(port, source=None):
    """A TLS connection to nginx from `source` (127.0.0.2 ...)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=STEP_SECONDS,
                                 source_address=(source, 0) if source else None)
    return client_context().wrap_socket(s, server_hostname="127.0.0.1")
