// Built into every fuzz target. A 16 MiB quarantine instead of 256: with
// the default each input's allocations land on pages not touched for a
// while, and the page faults cost the file-writing targets ten times their
// own work; a freed block stays poisoned for some thousands of inputs still.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
