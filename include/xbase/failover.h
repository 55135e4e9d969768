// How long the folder's file system may take to give a dead host up: on a
// network file system, the time from a host's crash until the others get
// its locks and a lost server's answers again (GlusterFS: network.ping-
// timeout and the TCP timeouts, doc/serving.md). Every program waits that
// much longer for the folder's lock and goes on retrying a stale file
// entry for that long, so that a host's crash shows "Quiz In Use" at most
// for the failover time. Set by GRIDWIT_FAILOVER_SECONDS (whole seconds,
// 0 to 600); 0, a local disk, when unset or not a number in range.
#pragma once

namespace xbase {

inline constexpr const char* kFailoverVariable = "GRIDWIT_FAILOVER_SECONDS";
inline constexpr int kMostFailoverSeconds = 600;

// The failover time of GRIDWIT_FAILOVER_SECONDS in milliseconds, read once.
int failover_ms();
// The value of such a setting in milliseconds: 0 for null, an empty text,
// anything but digits or a number above kMostFailoverSeconds.
int failover_ms_of(const char* setting);
// For the tests: a failover time instead of the variable's (-1: the
// variable's again).
void set_failover_ms_for_tests(int ms);

// How long a process waits for the folder's lock: kFolderLockWaitMs on a
// local disk, and the failover time more on a network file system.
int folder_lock_wait_ms();

}  // namespace xbase
