#include "host/HeapPolicy.h"

#include <algorithm>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace host {

// A load runs tens of short-lived threads at once (the core's listing, the parsing, the rendering
// of the baseline), and glibc gives each thread that finds every arena busy a new one, up to eight
// per CPU. Their heaps stay cut up after the load: the trim after it gets less back, and a loaded
// vault held 15-40 MiB more. One arena per CPU keeps the threaded parts as fast, up to twelve, a
// measured bound: on 15 CPUs, fifteen kept the shell's idle heap 3-11 MiB larger and loaded no
// faster, and eight loaded 15-25 ms slower.
void limitHeapArenas()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, int(std::clamp(std::thread::hardware_concurrency(), 2u, 12u)));
#endif
}

// The first vault load builds tens of MiB on the main thread and on short-lived workers, and
// glibc grows each heap by little more than the request: a fresh page fault for nearly every
// 4 KiB, and on the launcher's transparent huge pages a heap grown in small steps seldom spans a
// whole 2 MiB page. Taking 64 MiB at a time (one whole worker heap) let a start of 10,000 hosts
// fault about 6,500 pages instead of 18,000. Setting the pad also fixes glibc's mmap threshold at
// 128 KiB, so that every larger block of the load (the core's replies, the listings' rows, the
// model's tables) was mapped and faulted afresh and unmapped when freed. Taken from the heap up
// to 4 MiB, they reuse its pages: about 4,500 faults instead of 7,000, and the shell is up 10-30
// ms sooner. Only address space is taken ahead; giveBackFreedHeapTops sets other values once the
// model is loaded. The load's threads share the heaps of threads made before it (the bus
// connections' own), so this comes before any thread: it took a start from about 5,000 faults to
// 1,200.
void takeLargeHeapSteps()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

// The load and the core build and free tens of MiB on worker threads, each thread with a glibc
// arena of its own, and much of it is freed after the shell is built. glibc hands a worker
// arena's free top back only when a large free reaches it and the top exceeds a trim threshold
// that grows with every large block freed; small blocks freed through the fast bins join the top
// with no such check, and `malloc_trim` gives back none of a worker arena's top. Left so, an open
// vault of 10,000 hosts kept 25-35 MiB of free heap resident. A fixed threshold and no fast bins
// (the per-thread caches still take small blocks) hand each top back as it is freed, keeping
// glibc's default pad above it.
void giveBackFreedHeapTops()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_MXFAST, 0);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

} // namespace host
