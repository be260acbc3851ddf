// The Windows loader's notification for process and thread attach and
// detach. The driver keeps all its state in the instances the host creates,
// so there is nothing to set up or tear down: every reason succeeds.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/)
{
    return TRUE;
}
