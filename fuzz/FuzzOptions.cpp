// The sanitizer's defaults for every fuzz target. Recording the stack of every allocation
// costs more than the code under test: the expression target runs at half its speed with
// the full allocation stacks. A crash found here is replayed with
// ASAN_OPTIONS=malloc_context_size=30 (the environment overrides these defaults) to see
// where the memory came from. The smaller quarantine keeps the memory of a long run flat.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=0:quarantine_size_mb=16";
}
