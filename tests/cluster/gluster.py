"""A GlusterFS replica-3 volume on three storage hosts (see hosts.py), set
up as doc/serving.md says, and its FUSE mounts on client hosts.

Each storage host runs its own glusterd with its state in its own folders;
the bricks are folders under the test's scratch folder (on the root
partition, hence `force`)."""

import os
import re
import time

from hosts import HostError, run

VOLUME = "gw"
GLUSTERD = "/usr/sbin/glusterd"
MOUNT = "/usr/sbin/mount.glusterfs"

# The volume's options, in the order doc/serving.md explains them.
VOLUME_OPTIONS = [
    # Caches and write-behind on the client side: without them off another
    # host reads old data for about a second after a write.
    ("performance.quick-read", "off"),
    ("performance.stat-prefetch", "off"),
    ("performance.open-behind", "off"),
    ("performance.write-behind", "off"),
    ("performance.io-cache", "off"),
    ("performance.read-ahead", "off"),
    ("performance.readdir-ahead", "off"),
    ("performance.nl-cache", "off"),
    # Without it a write after another host's waits about a second.
    ("cluster.eager-lock", "off"),
    # A dead host is given up in seconds: its locks go back to the others.
    ("network.ping-timeout", "5"),
    ("server.tcp-user-timeout", "5"),
    ("client.tcp-user-timeout", "5"),
    ("server.keepalive-time", "2"),
    ("server.keepalive-interval", "1"),
    ("server.keepalive-count", "2"),
]

MOUNT_OPTIONS = "attribute-timeout=0,entry-timeout=0,negative-timeout=0,direct-io-mode=enable"


def missing():
    for tool in (GLUSTERD, MOUNT, "/usr/sbin/gluster"):
        if not os.path.exists(tool):
            return "%s is missing (apt-get install glusterfs-server glusterfs-client)" % tool
    return None


def wait_until(condition, seconds, what, interval=0.05):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HostError("timed out waiting for " + what)
        time.sleep(interval)


class Volume:
    """The volume on `storage` (three hosts), mounted on `clients`."""

    def __init__(self, storage, clients, scratch, seconds=120):
        self.storage, self.clients, self.seconds = storage, clients, seconds
        self.bricks = {}
        self.mount_points = {}
        for host in storage:
            self.bricks[host.name] = os.path.join(host.folder, "brick")
            os.makedirs(self.bricks[host.name])
            self.start_glusterd(host)
        first = storage[0]
        for host in storage[1:]:
            self.gluster(first, ["peer", "probe", host.address])
        wait_until(lambda: self._peers_connected(first) == len(storage) - 1, seconds, "the peers to connect")
        bricks = ["%s:%s" % (h.address, self.bricks[h.name]) for h in storage]
        # A peer just probed may not yet be known to every glusterd: the
        # create is tried again until all of them agree.
        wait_until(lambda: self.gluster(first, ["volume", "create", VOLUME, "replica", str(len(storage))] + bricks +
                                        ["force"], check=False).returncode == 0, seconds, "the volume to be made")
        for key, value in VOLUME_OPTIONS:
            self.gluster(first, ["volume", "set", VOLUME, key, value])
        self.gluster(first, ["volume", "start", VOLUME])
        wait_until(lambda: self.bricks_online(first) == len(storage), seconds, "the bricks to come up")
        for host in clients:
            self.mount(host)

    def gluster(self, host, argv, check=True, timeout=60):
        return host.run(["gluster", "--mode=script"] + argv, check=check, timeout=timeout)

    def start_glusterd(self, host):
        host.run([GLUSTERD, "-p", "/run/glusterd.pid", "--log-file", "/var/log/glusterfs/glusterd.log"])
        wait_until(lambda: self.gluster(host, ["peer", "status"], check=False).returncode == 0,
                   self.seconds, "glusterd on " + host.name)

    def _peers_connected(self, host):
        r = self.gluster(host, ["peer", "status"], check=False)
        return r.stdout.count("(Connected)")

    def bricks_online(self, host):
        """How many bricks `host`'s glusterd sees online."""
        r = self.gluster(host, ["volume", "status", VOLUME, "detail"], check=False)
        return len(re.findall(r"^Online\s*:\s*Y", r.stdout, re.M))

    def mount(self, host):
        # The same path on every client host, each its own mount of it.
        point = os.path.join(host.hosts.folder, "mnt")
        os.makedirs(point, exist_ok=True)
        backups = ":".join(h.address for h in self.storage[1:])
        host.run(["mount", "-t", "glusterfs", "-o", MOUNT_OPTIONS + ",backup-volfile-servers=" + backups +
                  ",log-file=/var/log/glusterfs/mnt.log",
                  "%s:/%s" % (self.storage[0].address, VOLUME), point])
        self.mount_points[host.name] = point
        return point

    def restart_storage(self, host):
        """A storage host brought back after a crash: its glusterd starts
        its brick again and the copies heal."""
        host.join()
        self.start_glusterd(host)
        wait_until(lambda: self.bricks_online(self.storage[0]) == len(self.storage), self.seconds,
                   "the bricks to come up again")

    def heal_pending(self):
        """Entries still to heal on every brick, as glusterd counts them, or
        None while it cannot tell."""
        r = self.gluster(self.storage[0], ["volume", "heal", VOLUME, "info"], check=False)
        counts = re.findall(r"^Number of entries:\s*(\d+)", r.stdout, re.M)
        if r.returncode != 0 or len(counts) != len(self.storage):
            return None
        return sum(int(c) for c in counts)

    def wait_healed(self):
        self.gluster(self.storage[0], ["volume", "heal", VOLUME], check=False)
        wait_until(lambda: self.heal_pending() == 0, self.seconds, "the volume to heal", interval=0.2)
