#include <windows.h>

// The library has no state, so there is nothing to set up or tear down.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) { return TRUE; }
