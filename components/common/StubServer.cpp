// An outside component that so far only installs: it registers its class (SingleClassServer.cpp)
// and carries its version, but creates no objects yet.
#include "components/common/ServerModule.h"

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID, LPVOID* object)
{
    if (object)
        *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return S_OK;
}
