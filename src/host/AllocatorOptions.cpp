// The console's allocator (jemalloc, linked into the executable) and its
// options, read by jemalloc when it starts.
//
// The stores replace whole lists of many small messages. With glibc's
// allocator, the blocks of a list freed on another thread were consolidated
// later under the event loop's next ordinary allocation, stalling it for tens
// of milliseconds, and the arenas kept what each reload left behind. jemalloc
// frees such lists in thread caches and gives unused pages back from a
// background thread:
//   background_thread  purging runs on jemalloc's own thread, never under an
//                      allocation of the event loop
//   dirty_decay_ms     freed pages go back to the system half a second after
//                      they were last used
//   muzzy_decay_ms     and are not kept in a second, lazily purged state

extern "C" {
// The name and type are jemalloc's; it must be a mutable pointer to const.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
const char* malloc_conf = "background_thread:true,dirty_decay_ms:500,muzzy_decay_ms:0";
}
