// Wine's start floor: a program with the stub's static imports that does nothing and exits.
#include <windows.h>

extern "C" int WINAPI StartFloor() {
    // Referenced, so the same three system DLLs are loaded as for the stub.
    volatile FARPROC keep[] = {(FARPROC)(void*)&GetModuleHandleA, (FARPROC)(void*)&MessageBoxA, (FARPROC)(void*)&RegCloseKey};
    (void)keep;
    ExitProcess(0);
}
