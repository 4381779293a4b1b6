#pragma once

// Included once in a test program that measures its own resident memory.
// Freed blocks wait in the address sanitizer's quarantine (256 MiB unless
// told otherwise) before their memory is used again, so what is measured
// would grow with every block freed on the way; a small quarantine keeps it
// about what the program holds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=4";
}
#endif
#endif
