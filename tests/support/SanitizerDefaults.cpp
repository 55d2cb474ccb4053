// Defaults of the address sanitizer for every test program (the environment's ASAN_OPTIONS still win;
// ./test sets the same option there for the other programs it runs).
//
// intercept_tls_get_addr=0: GCC 12's leak checker records the thread-local blocks of libraries loaded
// at run time (Mesa's GL driver) from the allocator's header word before each block, which glibc 2.36
// no longer lays out that way. Depending on what that word holds, which changes with any allocation
// elsewhere, the recorded block is garbage and the leak check at exit dies ("Tracer caught signal 11").
// Without the interception those blocks are simply not scanned; nothing of ours lives only there.

extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
