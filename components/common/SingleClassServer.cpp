// The entry points of an in-process server that registers one class, BW_COMPONENT_CLSID named
// BW_COMPONENT_NAME (both from the build): module start-up, registration and its removal. The
// server's own sources add DllGetClassObject and DllCanUnloadNow.
#include "components/common/ServerModule.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return components::ServerDllMain(instance, reason);
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    return components::RegisterServerClass(BW_COMPONENT_CLSID, BW_COMPONENT_NAME);
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    return components::UnregisterInprocServer(BW_COMPONENT_CLSID);
}
