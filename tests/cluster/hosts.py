"""Hosts made of Linux namespaces, for the tests across hosts: each host a
network namespace of its own with one address on a switch (a bridge in a
namespace of its own) and a mount namespace of its own, so that each one
has its own /run, /var/lib/glusterd and /var/log/glusterfs and its own
mounts. Nothing of the machine's own network is touched: every address
and link lives in a namespace made here, and teardown removes them all.

`ip netns exec` makes a new mount namespace on every call, so a mount made
through it is gone for the next command; the mount namespaces here are
persistent instead (`unshare --mount=FILE` on a private bind mount of the
hosts' folder), and every command on a host runs through nsenter."""

import contextlib
import ctypes
import os
import re
import signal
import subprocess
import time

SUBNET = "10.231.31."

# The host folders each host gets in place of the machine's own.
PRIVATE_FOLDERS = ("/run", "/var/lib/glusterd", "/var/log/glusterfs")


class HostError(Exception):
    pass


def run(argv, timeout=60, check=True, **kwargs):
    r = subprocess.run(argv, capture_output=True, text=True, timeout=timeout, stdin=subprocess.DEVNULL, **kwargs)
    if check and r.returncode != 0:
        raise HostError("%s: exit %d: %s%s" % (" ".join(argv), r.returncode, r.stdout, r.stderr))
    return r


def missing():
    """Why this machine cannot make such hosts, or None."""
    if os.geteuid() != 0:
        return "not run as root (its network and mount namespaces need it)"
    for tool in ("/usr/sbin/ip", "/usr/bin/unshare", "/usr/bin/nsenter"):
        if not os.path.exists(tool):
            return "%s is missing" % tool
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    name = "gwprobe%d" % os.getpid()
    r = subprocess.run(["ip", "netns", "add", name], capture_output=True, text=True)
    if r.returncode != 0:
        return "no network namespaces here: " + r.stderr.strip()
    try:
        r = subprocess.run(["ip", "-n", name, "link", "add", "br0", "type", "bridge"], capture_output=True, text=True)
        if r.returncode != 0:
            return "no bridges in a network namespace: " + r.stderr.strip()
    finally:
        subprocess.run(["ip", "netns", "del", name], capture_output=True)
    return None


_libc = ctypes.CDLL(None, use_errno=True)
CLONE_NEWNET = 0x40000000


def _set_network(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        if _libc.setns(fd, CLONE_NEWNET) != 0:
            raise HostError("setns %s: %s" % (path, os.strerror(ctypes.get_errno())))
    finally:
        os.close(fd)


@contextlib.contextmanager
def in_network_of(host):
    """This process (its new sockets and the programs it starts) in the
    network namespace of `host`, and back in its own at the end."""
    own = "/proc/self/fd/%d" % os.open("/proc/self/ns/net", os.O_RDONLY)
    fd = int(own.rsplit("/", 1)[1])
    try:
        _set_network(host.netns_path)
        yield
    finally:
        _set_network(own)
        os.close(fd)


def _zombie(pid):
    try:
        with open("/proc/%s/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except (OSError, IndexError):
        return True


class Host:
    def __init__(self, hosts, name, number):
        self.hosts, self.name, self.number = hosts, name, number
        self.address = SUBNET + str(number)
        self.netns = "%s-%s" % (hosts.tag, name)
        self.netns_path = "/run/netns/" + self.netns
        self.folder = os.path.join(hosts.folder, name)
        self.mount_ns = os.path.join(hosts.ns_folder, name + ".mnt")
        self.port = (hosts.tag + name)[-15:]  # the switch's side of its link

    def nsenter(self, argv):
        return ["nsenter", "--net=" + self.netns_path, "--mount=" + self.mount_ns, "--"] + list(argv)

    def run(self, argv, timeout=60, check=True, **kwargs):
        return run(self.nsenter(argv), timeout=timeout, check=check, **kwargs)

    def popen(self, argv, **kwargs):
        return subprocess.Popen(self.nsenter(argv), stdin=subprocess.DEVNULL, **kwargs)

    def _make(self):
        os.makedirs(self.folder)
        run(["ip", "netns", "add", self.netns])
        sw = self.hosts.switch
        run(["ip", "link", "add", self.port, "netns", sw, "type", "veth", "peer", "name", "eth0", "netns", self.netns])
        run(["ip", "-n", sw, "link", "set", self.port, "master", "br0", "up"])
        run(["ip", "-n", self.netns, "addr", "add", self.address + "/24", "dev", "eth0"])
        run(["ip", "-n", self.netns, "link", "set", "eth0", "up"])
        run(["ip", "-n", self.netns, "link", "set", "lo", "up"])
        # A dead peer is given up within seconds, not the quarter of an hour
        # of the kernel's default retries (doc/serving.md).
        for key, value in (("net.ipv4.tcp_retries2", "3"), ("net.ipv4.tcp_keepalive_time", "2"),
                           ("net.ipv4.tcp_keepalive_intvl", "1"), ("net.ipv4.tcp_keepalive_probes", "2")):
            run(["ip", "netns", "exec", self.netns, "sysctl", "-q", "-w", "%s=%s" % (key, value)])
        open(self.mount_ns, "w").close()
        run(["unshare", "--mount=" + self.mount_ns, "--propagation", "private", "true"])
        for target in PRIVATE_FOLDERS:
            own = os.path.join(self.folder, "root" + target)
            os.makedirs(own, exist_ok=True)
            self.run(["mount", "--bind", own, target])

    def cut(self):
        """The host's link down: nothing reaches it and nothing leaves it."""
        run(["ip", "-n", self.hosts.switch, "link", "set", self.port, "down"])

    def join(self):
        run(["ip", "-n", self.hosts.switch, "link", "set", self.port, "up"])

    def pids(self):
        """The processes living in this host's network namespace (a zombie
        is dead already)."""
        want = os.stat(self.netns_path).st_ino
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            with contextlib.suppress(OSError):
                if os.stat("/proc/%s/ns/net" % entry).st_ino == want and not _zombie(entry):
                    found.append(int(entry))
        return found

    def kill_all(self):
        """Every process of the host killed at once, as a power cut would."""
        for _ in range(20):
            pids = [p for p in self.pids() if p != os.getpid()]
            if not pids:
                return
            for pid in pids:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and any(os.path.exists("/proc/%d" % p) and not _zombie(p) for p in pids):
                time.sleep(0.02)
        raise HostError("the processes of %s do not end: %s" % (self.name, self.pids()))

    def crash(self):
        """The link cut first, then every process killed."""
        self.cut()
        self.kill_all()

    def mounts(self):
        """The mount points of this host that are under the hosts' folder."""
        r = self.run(["cat", "/proc/self/mounts"])
        points = [line.split()[1] for line in r.stdout.splitlines()]
        return [p for p in points if p.startswith(self.hosts.folder + "/")]

    def _remove(self):
        with contextlib.suppress(Exception):
            self.kill_all()
        with contextlib.suppress(Exception):
            for point in reversed(self.mounts()):
                self.run(["umount", "-l", point], check=False)
        with contextlib.suppress(Exception):
            run(["umount", self.mount_ns], check=False)
        run(["ip", "netns", "del", self.netns], check=False)


def sweep_dead_runs():
    """The namespaces and processes of earlier runs whose test process is
    gone (killed before it could tear its hosts down)."""
    r = run(["ip", "netns", "list"], check=False)
    for line in r.stdout.splitlines():
        m = re.match(r"(gw(\d+)-\w+)", line)
        if not m or os.path.exists("/proc/" + m.group(2)):
            continue
        path = "/run/netns/" + m.group(1)
        with contextlib.suppress(OSError):
            want = os.stat(path).st_ino
            for entry in os.listdir("/proc"):
                with contextlib.suppress(OSError):
                    if entry.isdigit() and os.stat("/proc/%s/ns/net" % entry).st_ino == want:
                        os.kill(int(entry), signal.SIGKILL)
        run(["ip", "netns", "del", m.group(1)], check=False)


class Hosts:
    """The switch and the hosts made on it, in `folder` (which must not
    yet exist); a context manager that removes everything at its end."""

    def __init__(self, folder):
        self.folder = folder
        self.tag = "gw%d" % os.getpid()
        self.switch = self.tag + "-sw"
        self.ns_folder = os.path.join(folder, "ns")
        self.hosts = []

    def __enter__(self):
        sweep_dead_runs()
        try:
            os.makedirs(self.ns_folder)
            run(["mount", "--bind", self.ns_folder, self.ns_folder])
            run(["mount", "--make-private", self.ns_folder])
            run(["ip", "netns", "add", self.switch])
            run(["ip", "-n", self.switch, "link", "add", "br0", "type", "bridge"])
            run(["ip", "-n", self.switch, "link", "set", "br0", "up"])
        except BaseException:
            self.remove()
            raise
        return self

    def __exit__(self, *exc):
        self.remove()
        return False

    def add(self, name):
        host = Host(self, name, len(self.hosts) + 1)
        self.hosts.append(host)
        host._make()
        return host

    def remove(self):
        for host in reversed(self.hosts):
            host._remove()
        run(["ip", "netns", "del", self.switch], check=False)
        # Whatever is still mounted here of this run (a host whose removal
        # was cut short), the namespace files and their folder last.
        with open("/proc/self/mounts") as f:
            points = [line.split()[1] for line in f]
        for point in reversed([p for p in points if p.startswith(self.folder + "/")]):
            run(["umount", "-l", point], check=False)
