#pragma once

// The program's heap policy (glibc), set by the host alone: libraries and the programs that link
// them (tests, benchmarks) keep glibc's defaults unless they ask for it. Measured by the start-up
// benchmark, which starts the app as the host does; the app model's benchmark takes the arena cap.

namespace host {

// At most one heap arena per CPU, up to twelve. Before any thread starts: glibc fixes the limit
// once a process has more than eight arenas.
void limitHeapArenas();

// The heap's policy while the app starts: large steps, blocks up to 4 MiB from the heap. Before
// any thread starts: glibc sizes a thread's heap by the pad in force when the heap is made.
void takeLargeHeapSteps();

// The heap's policy once a vault's model is loaded: freed tops handed back as they are freed.
void giveBackFreedHeapTops();

} // namespace host
