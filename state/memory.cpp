// memset and memcpy for the stub: GCC emits calls to them on its own and no runtime library is linked.
// Built with -fno-builtin -fno-tree-loop-distribute-patterns so these loops never become calls to themselves.
#include <stddef.h>

extern "C" void* memset(void* dest, int value, size_t count) {
    unsigned char* d = (unsigned char*)dest;
    while (count-- > 0) *d++ = (unsigned char)value;
    return dest;
}

extern "C" void* memcpy(void* dest, const void* source, size_t count) {
    unsigned char* d = (unsigned char*)dest;
    const unsigned char* s = (const unsigned char*)source;
    while (count-- > 0) *d++ = *s++;
    return dest;
}
