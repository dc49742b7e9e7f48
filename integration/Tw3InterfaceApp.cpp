/*
 * Holds the module's entry points and the one application object that serves them. DllMain hands
 * that object the instance handle, from which the module's path and registrar script are found,
 * and the path in turn leads to the type library. Registration writes the script's keys first and
 * the library second, and stops at the first failure. Unregistration attempts both and then
 * reports a failure of the keys ahead of one of the library.
 */
#include "integration/Tw3InterfaceApp.h"

#include "integration/ClassFactory.h"
#include "integration/Registrar.h"
#include "integration/Tw3Interface.h"
#include "integration/resource.h"

#include <olectl.h>

#include <new>

#include <string>

namespace integration {

CTw3InterfaceApp& CTw3InterfaceApp::Get()
{
    // Built on the first call, which DllMain makes while the module loads.
    static CTw3InterfaceApp app;
    return app;
}

BOOL CTw3InterfaceApp::InitInstance(HINSTANCE instance)
{
    m_instance = instance;
    return TRUE;
}

void CTw3InterfaceApp::ExitInstance()
{
    m_instance = nullptr;
}

bool CTw3InterfaceApp::GetModulePath(char* buffer, DWORD size) const
{
    const DWORD length = GetModuleFileNameA(m_instance, buffer, size);
    // A path that is cut off is reported with a length equal to size, so equality already means
    // failure. With MAX_PATH, 260, the longest path accepted has 259 characters.
    if (length == 0 || length >= size) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

namespace {

// The type library in the module at path (in the program's code page), registered or not as
// kind says; the caller releases it.
HRESULT LoadModuleTypeLib(const char* path, REGKIND kind, ITypeLib** library)
{
    wchar_t widePath[MAX_PATH];
    // The length of -1 takes the terminator along, which LoadTypeLibEx needs to find the end of
    // the path.
    MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH);
    *library = nullptr;
    return LoadTypeLibEx(widePath, kind, library);
}

}  // namespace

HRESULT CTw3InterfaceApp::LoadInterfaceTypeInfo(ITypeInfo** info) const
{
    *info = nullptr;
    char path[MAX_PATH];
    if (!GetModulePath(path, sizeof path))
        return TYPE_E_CANTLOADLIBRARY;
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without writing to the registry, so asking for type
    // information registers nothing.
    HRESULT hr = LoadModuleTypeLib(path, REGKIND_NONE, &library);
    if (FAILED(hr))
        return hr;
    hr = library->GetTypeInfoOfGuid(IID_IHotDogQuorBarwright, info);
    // The type information holds a reference of its own, so the library can be released here on
    // success as well as on failure.
    library->Release();
    return hr;
}

namespace {

std::string LoadRegistrarScript(HINSTANCE instance)
{
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(IDR_TW3INTERFACE), "REGISTRY");
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // The resource need not end in a zero byte, so its length comes from SizeofResource. A missing
    // resource gives an empty script, which both callers treat as a failure.
    return bytes ? std::string(bytes, SizeofResource(instance, found)) : std::string();
}

}  // namespace

HRESULT CTw3InterfaceApp::RegisterServer()
{
    char path[MAX_PATH];
    if (!GetModulePath(path, sizeof path))
        return SELFREG_E_CLASS;
    const std::string script = LoadRegistrarScript(m_instance);
    if (script.empty() || FAILED(ApplyRegistrarScript(script, path, true)))
        return SELFREG_E_CLASS;

    ITypeLib* library = nullptr;
    // Loading with REGKIND_REGISTER is what registers the library; the pointer is of no further
    // use. The keys written above stay in place when this step fails.
    if (FAILED(LoadModuleTypeLib(path, REGKIND_REGISTER, &library)))
        return SELFREG_E_TYPELIB;
    library->Release();
    return S_OK;
}

HRESULT CTw3InterfaceApp::UnregisterServer()
{
    const std::string script = LoadRegistrarScript(m_instance);
    char path[MAX_PATH];
    // The answer can be ignored: removing keys does not use the path, and after a failure the
    // buffer holds an empty string.
    GetModulePath(path, sizeof path);
    const HRESULT keys = script.empty() ? E_FAIL : ApplyRegistrarScript(script, path, false);
    // The library is registered under the system kind of the build that compiled it.
#ifdef _WIN64
    const SYSKIND kind = SYS_WIN64;
#else
    const SYSKIND kind = SYS_WIN32;
#endif
    // Runs even when removing the keys failed, so that one failure does not leave the other part
    // registered.
    const HRESULT library = UnRegisterTypeLib(LIBID_QBWHDINTEGRATIONLib, 1, 0, 0x0409, kind);
    if (FAILED(keys))
        return SELFREG_E_CLASS;
    // A library that was never registered is no failure of unregistration.
    if (FAILED(library) && library != TYPE_E_REGISTRYACCESS && library != TYPE_E_CANTLOADLIBRARY)
        return SELFREG_E_TYPELIB;
    return S_OK;
}

}  // namespace integration

using integration::CTw3InterfaceApp;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // The module does nothing on thread start or exit, so it asks not to be notified of them.
        DisableThreadLibraryCalls(instance);
        return CTw3InterfaceApp::Get().InitInstance(instance);
    }
    if (reason == DLL_PROCESS_DETACH)
        CTw3InterfaceApp::Get().ExitInstance();
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    // After S_OK COM may unload the module, so whatever still needs its code must hold a Lock
    // until it is done.
    return CTw3InterfaceApp::Get().CanUnload() ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, integration::CLSID_QuorBarwrightHDInterface))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) integration::CHotDogQuorBarwrightFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    // This reference keeps the factory alive during QueryInterface. It is given back whatever the
    // answer, which leaves the caller with just the reference that QueryInterface handed out.
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

STDAPI DllRegisterServer()
{
    return CTw3InterfaceApp::Get().RegisterServer();
}

STDAPI DllUnregisterServer()
{
    return CTw3InterfaceApp::Get().UnregisterServer();
}
