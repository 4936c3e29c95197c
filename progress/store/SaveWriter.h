// Saves written off the frame: the caller hands a snapshot of the bytes to one
// writer thread that does the atomic write (AtomicFile.h), in the order the
// snapshots were handed, so a record that spans two files reaches the disk in
// its order. A snapshot still waiting at the end of the queue is replaced by a
// newer one of the same path: a burst of saves writes once. Outcomes come
// back on the main thread through the scheduler's run-on-main-thread queue.
#pragma once
#include <functional>
#include <string>

namespace atomic_file {

// `done` runs on the main thread with the write's outcome (that of the newer
// snapshot that took its place, when coalesced).
void writeLater(std::string path, std::string bytes, std::string backup, std::function<void(bool)> done = {});

// Waits until every snapshot handed so far is written; false when any of them
// failed. The exit, a relaunch and a save whose outcome decides what follows
// wait here. Their `done` still comes through the queue.
bool finishWrites();

// Whether a snapshot is waiting or being written.
[[nodiscard]] bool writesPending();

} // namespace atomic_file
