// The template engine as an in-process COM server: the engine object (IStyleKitEngine and
// IStyleKitDocument), its slot enumerator and slot objects, the class factory and the DLL
// entry points.
//
// No C++ exception leaves a method: each body runs inside Guard, which turns an exception into
// a failure code, because an exception unwinding into the client's frames ends the program.
#include <windows.h>
#include <olectl.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "components/common/ServerModule.h"
#include "components/stylekit/StyleEngine.h"
#include "components/stylekit/StyleKitInterfaces.h"

namespace {

// Counts the live engines, slots and slot enumerators: their constructors add one and their
// destructors take one off. DllCanUnloadNow reads it, so a new COM class in this server needs the
// same pair of calls, or the DLL could be unloaded under a live object.
LONG g_objects;

// Runs the body and passes its result through. Running out of memory keeps its own code; whatever
// else is thrown becomes E_UNEXPECTED. The bodies capture locals by reference, which works because
// they have finished by the time Guard returns.
template <typename Body>
HRESULT Guard(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Converts to the system's ANSI code page; a null or empty BSTR gives an empty string. The length
// comes from the BSTR itself, not from a search for a terminator, so embedded nulls survive.
std::string Narrow(BSTR text)
{
    if (!text)
        return std::string();
    const int length = static_cast<int>(SysStringLen(text));
    if (length == 0)
        return std::string();
    // The first call only measures. Given an explicit length, the conversion writes no terminator,
    // so size is the exact byte count and the string needs no trimming.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], size, nullptr, nullptr);
    return out;
}

// A new BSTR of the 8-bit text; null only when memory runs out.
BSTR Widen(const std::string& text)
{
    // Empty text measures as 0, and SysAllocStringLen then still returns a valid empty BSTR. That
    // is why PutString can read null as a failed allocation and not as an empty value.
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(size));
    if (out && size)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, size);
    return out;
}

HRESULT PutString(const std::string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = Widen(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Declared ahead because a slot points to its engine while the engine creates slots; the slot
// methods that look inside the engine are defined after it.
class CStyleKitEngine;

// One slot of the loaded template. It refers to its engine by the load generation, so a slot
// kept past a new load or an unload answers E_UNEXPECTED instead of reaching another slot.
class CStyleKitSlot final : public components::ComObject<CStyleKitSlot, IStyleKitSlot> {
public:
    CStyleKitSlot(CStyleKitEngine* engine, size_t index, unsigned generation);
    ~CStyleKitSlot();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return Query(iid, object, {{&IID_IStyleKitSlot, static_cast<IStyleKitSlot*>(this)}});
    }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetType(LONG* type) override;
    HRESULT STDMETHODCALLTYPE GetInfo(BSTR* description, BSTR* tag, BSTR* key) override;
    HRESULT STDMETHODCALLTYPE GetValue(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetValue(BSTR value) override;
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;

private:
    const stylekit::Slot* Current() const;
    // A counted reference, taken in the constructor and given back in the destructor, so the
    // engine outlives its slots even when the client releases it first.
    CStyleKitEngine* m_engine;
    size_t m_index;
    unsigned m_generation;
};

// Owns one reference to each slot it was given. The position only moves forward, so a second pass
// over the slots takes a new EnumSlots call.
class CStyleKitSlotEnum final : public components::ComObject<CStyleKitSlotEnum, IStyleKitSlotEnum> {
public:
    explicit CStyleKitSlotEnum(std::vector<IUnknown*> slots) : m_slots(std::move(slots))
    {
        InterlockedIncrement(&g_objects);
    }
    ~CStyleKitSlotEnum()
    {
        // The slots go before the enumerator's own count, so g_objects cannot reach zero while
        // this loop runs.
        for (IUnknown* slot : m_slots)
            slot->Release();
        InterlockedDecrement(&g_objects);
    }
    // Only IUnknown: the enumerator has no interface id of its own.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return Query(iid, object, {{&IID_IUnknown, static_cast<IStyleKitSlotEnum*>(this)}});
    }
    // Hands out up to 'count' slots from where the last call stopped; S_OK only when all of
    // them were there.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IUnknown** array, ULONG* fetched) override
    {
        if (fetched)
            *fetched = 0;
        // A count of 0 needs no array and ends as S_OK, because given then equals count.
        if (count && !array)
            return E_POINTER;
        ULONG given = 0;
        // With three slots, Next(2) gives two and S_OK, a second Next(2) gives one and S_FALSE,
        // and a third gives none and S_FALSE.
        while (given < count && m_next < m_slots.size()) {
            array[given] = m_slots[m_next++];
            // The caller gets a reference of its own to release; the list keeps the one it has.
            array[given]->AddRef();
            ++given;
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }

private:
    std::vector<IUnknown*> m_slots;
    size_t m_next = 0;
};

// Puts both COM interfaces in front of a single StyleEngine. Most methods check their out pointers
// first, then whether a template is loaded, and then forward the call; slots reach the same
// StyleEngine through Engine().
class CStyleKitEngine final
    : public components::ComObject<CStyleKitEngine, IStyleKitEngine, IStyleKitDocument> {
public:
    CStyleKitEngine() { InterlockedIncrement(&g_objects); }
    ~CStyleKitEngine() { InterlockedDecrement(&g_objects); }

    stylekit::StyleEngine& Engine() { return m_engine; }
    unsigned Generation() const { return m_generation; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return Query(iid, object, {{&IID_IStyleKitEngine, static_cast<IStyleKitEngine*>(this)},
                                   {&IID_IStyleKitDocument, static_cast<IStyleKitDocument*>(this)}});
    }

    HRESULT STDMETHODCALLTYPE LoadTemplate(BSTR path) override
    {
        return Guard([&]() -> HRESULT {
            // Raised before the load is tried, so slots of the previous template go stale even
            // when the new one fails to load.
            ++m_generation;
            // The engine's message stops here; the client learns only E_FAIL.
            std::string error;
            if (!m_engine.Load(Narrow(path), &error))
                return E_FAIL;
            return S_OK;
        });
    }
    // Both interfaces declare Reserved4, Reserved5, Reserved7, Reserved11 and Reserved12, so a
    // single override of each fills the entry in both vtables.
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumSlots(IStyleKitSlotEnum** slots, LONG* count) override
    {
        if (slots)
            *slots = nullptr;
        if (count)
            *count = 0;
        if (!slots || !count)
            return E_POINTER;
        if (!m_engine.IsLoaded())
            return E_UNEXPECTED;
        return Guard([&]() -> HRESULT {
            std::vector<IUnknown*> list;
            try {
                for (size_t i = 0; i < m_engine.SlotCount(); ++i) {
                    // The place in the list is made before the slot exists: if growing the vector
                    // throws, there is no slot to lose, and if creating the slot throws, the null
                    // left behind is skipped by the cleanup.
                    list.push_back(nullptr);
                    list.back() = new CStyleKitSlot(this, i, m_generation);
                }
            } catch (...) {
                for (IUnknown* slot : list)
                    if (slot)
                        slot->Release();
                throw;
            }
            // Counted before the move, which hands the list and its references to the enumerator.
            const LONG n = static_cast<LONG>(list.size());
            *slots = new CStyleKitSlotEnum(std::move(list));
            *count = n;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    // Takes the same path as Render: both slots go to Draw, and both honour the clip rectangle.
    HRESULT STDMETHODCALLTYPE RenderClipped(LONG width, LONG height, const StyleKitRect* clip, LONG flags,
                                            void* extra, DWORD* pixels) override
    {
        return Draw(width, height, clip, flags, extra, pixels);
    }
    // LoadTemplate has done the whole load by the time it returns, so this step only confirms that
    // a template is there.
    HRESULT STDMETHODCALLTYPE CompleteLoad() override { return m_engine.IsLoaded() ? S_OK : E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE Unload() override
    {
        // Slots still held by the client go stale here, before the data they refer to is dropped.
        ++m_generation;
        m_engine.Unload();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSize(LONG, double xResolution, double yResolution, ULONG* width,
                                      ULONG* height) override
    {
        if (width)
            *width = 0;
        if (height)
            *height = 0;
        if (!width || !height)
            return E_POINTER;
        if (!m_engine.IsLoaded())
            return E_UNEXPECTED;
        // Written as a negated test so that NaN, which fails every comparison, is refused too. The
        // upper bound keeps the results in range: a side of 4000 at 1e5 gives 400,000,000, which
        // fits a ULONG.
        if (!(xResolution > 0 && yResolution > 0 && xResolution <= 1e5 && yResolution <= 1e5))
            return E_INVALIDARG;
        return Guard([&]() -> HRESULT {
            double w, h;
            // The products are rounded to the nearest whole number, not cut off: a width of 33.3
            // at resolution 2 is 66.6 and gives 67. The size kind plays no part.
            m_engine.PageSize(&w, &h);
            *width = static_cast<ULONG>(std::llround(w * xResolution));
            *height = static_cast<ULONG>(std::llround(h * yResolution));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Render(LONG width, LONG height, const StyleKitRect* clip, LONG flags, void* extra,
                                     DWORD* pixels) override
    {
        return Draw(width, height, clip, flags, extra, pixels);
    }
    HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStateCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = m_engine.IsLoaded() ? m_engine.StateCount() : 0;
        return m_engine.IsLoaded() ? S_OK : E_UNEXPECTED;
    }
    // No separate check for a loaded template: whatever state the engine refuses comes back as
    // E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE SelectState(LONG state) override
    {
        return m_engine.SelectState(static_cast<int>(state)) ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStateValue(LONG* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_engine.StateTime();
        return m_engine.IsLoaded() ? S_OK : E_UNEXPECTED;
    }

    // IStyleKitDocument. Object ids are those of the loaded template's named shapes.
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    // This and the other placeholders down to Reserved15 exist only in IStyleKitDocument; the ones
    // it shares with IStyleKitEngine are already overridden above.
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResolveObject(LONG id, LONG* resolved) override
    {
        if (!resolved)
            return E_POINTER;
        // The bounds are thrown away; the lookup only tests whether the id exists. A known id
        // resolves to itself, an unknown one to 0.
        stylekit::UnitRect bounds;
        *resolved = m_engine.GetObjectBounds(static_cast<int>(id), &bounds) ? id : 0;
        return *resolved ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindObject(BSTR name, LONG* id) override
    {
        if (!id)
            return E_POINTER;
        // An id of 0 stands for no such object, so it is stored in the output and also decides the
        // result code.
        return Guard([&]() -> HRESULT {
            *id = m_engine.FindObject(Narrow(name));
            return *id ? S_OK : E_FAIL;
        });
    }
    HRESULT STDMETHODCALLTYPE GetObjectBounds(LONG id, StyleKitRect* bounds) override
    {
        if (!bounds)
            return E_POINTER;
        return Guard([&]() -> HRESULT {
            // Filled locally first, so the caller's rectangle stays untouched when the id is
            // unknown.
            stylekit::UnitRect rect;
            if (!m_engine.GetObjectBounds(static_cast<int>(id), &rect))
                return E_INVALIDARG;
            bounds->left = rect.left;
            bounds->top = rect.top;
            bounds->right = rect.right;
            bounds->bottom = rect.bottom;
            return S_OK;
        });
    }

private:
    // The flags and the extra block do not change what we draw: every render is antialiased.
    HRESULT Draw(LONG width, LONG height, const StyleKitRect* clip, LONG, void*, DWORD* pixels)
    {
        if (!pixels)
            return E_POINTER;
        // Checked before the test for a loaded template, so a bad size is an error even when there
        // is nothing to draw.
        if (width <= 0 || height <= 0 || width > stylekit::StyleEngine::kMaxRenderSide ||
            height > stylekit::StyleEngine::kMaxRenderSide)
            return E_INVALIDARG;
        // Nothing loaded is nothing to draw: the caller's clear buffer is the right answer.
        if (!m_engine.IsLoaded())
            return S_OK;
        return Guard([&]() -> HRESULT {
            stylekit::UnitRect rect;
            // Stays null without a clip rectangle, which asks for the whole page. It may point at
            // rect because rect lives until the render returns.
            const stylekit::UnitRect* use = nullptr;
            if (clip) {
                rect.left = clip->left;
                rect.top = clip->top;
                rect.right = clip->right;
                rect.bottom = clip->bottom;
                // An empty clip rectangle leaves nothing to show but is no failure of the render.
                if (rect.right <= rect.left || rect.bottom <= rect.top)
                    return S_OK;
                use = &rect;
            }
            // DWORD is an unsigned long on Windows: 32 bits wide like uint32_t but a distinct
            // type, hence the cast.
            return m_engine.Render(static_cast<int>(width), static_cast<int>(height), use,
                                   reinterpret_cast<std::uint32_t*>(pixels))
                       ? S_OK
                       : E_FAIL;
        });
    }

    stylekit::StyleEngine m_engine;
    // Raised by LoadTemplate and Unload. A slot made in generation 1 stops answering once an
    // unload makes it 2, even if the next template has a slot at the same index.
    unsigned m_generation = 0;
};

CStyleKitSlot::CStyleKitSlot(CStyleKitEngine* engine, size_t index, unsigned generation)
    : m_engine(engine), m_index(index), m_generation(generation)
{
    static_cast<IStyleKitEngine*>(m_engine)->AddRef();
    InterlockedIncrement(&g_objects);
}

CStyleKitSlot::~CStyleKitSlot()
{
    // If this is the last reference, the engine is destroyed inside this call. The slot's own
    // count is still held then, so g_objects stays above zero until that is done.
    static_cast<IStyleKitEngine*>(m_engine)->Release();
    InterlockedDecrement(&g_objects);
}

// The slot's data, or null once the template it came from is gone. The pointer leads into the
// engine, so the methods fetch it anew in each call and do not keep it.
const stylekit::Slot* CStyleKitSlot::Current() const
{
    if (m_generation != m_engine->Generation() || m_index >= m_engine->Engine().SlotCount())
        return nullptr;
    return &m_engine->Engine().GetSlot(m_index);
}

HRESULT CStyleKitSlot::GetType(LONG* type)
{
    if (!type)
        return E_POINTER;
    const stylekit::Slot* slot = Current();
    *type = slot ? slot->type : 0;
    return slot ? S_OK : E_UNEXPECTED;
}

HRESULT CStyleKitSlot::GetInfo(BSTR* description, BSTR* tag, BSTR* key)
{
    if (description)
        *description = nullptr;
    if (tag)
        *tag = nullptr;
    if (key)
        *key = nullptr;
    if (!description || !tag || !key)
        return E_POINTER;
    const stylekit::Slot* slot = Current();
    if (!slot)
        return E_UNEXPECTED;
    return Guard([&]() -> HRESULT {
        if (FAILED(PutString(slot->description, description)) || FAILED(PutString(slot->tag, tag)) ||
            FAILED(PutString(slot->key, key))) {
            // All three strings or none: the ones already made are freed. SysFreeString accepts
            // null, so those not reached need no test.
            SysFreeString(*description);
            SysFreeString(*tag);
            SysFreeString(*key);
            *description = *tag = *key = nullptr;
            return E_OUTOFMEMORY;
        }
        return S_OK;
    });
}

HRESULT CStyleKitSlot::GetValue(BSTR* value)
{
    if (value)
        *value = nullptr;
    const stylekit::Slot* slot = Current();
    // A null out pointer gives E_POINTER on both paths: here for a stale slot, and from PutString
    // for a live one.
    if (!slot)
        return value ? E_UNEXPECTED : E_POINTER;
    return Guard([&]() { return PutString(slot->value, value); });
}

HRESULT CStyleKitSlot::SetValue(BSTR value)
{
    if (!Current())
        return E_UNEXPECTED;
    // Setting a value leaves the generation alone, so this slot and its siblings stay usable. A
    // null BSTR is passed on as an empty value.
    return Guard([&]() -> HRESULT {
        return m_engine->Engine().SetSlotValue(m_index, Narrow(value)) ? S_OK : E_INVALIDARG;
    });
}

HRESULT CStyleKitSlot::GetName(BSTR* name)
{
    if (name)
        *name = nullptr;
    const stylekit::Slot* slot = Current();
    if (!slot)
        return name ? E_UNEXPECTED : E_POINTER;
    return Guard([&]() { return PutString(slot->name, name); });
}

components::StaticClassFactory<CStyleKitEngine, IStyleKitEngine> g_factory;

}  // namespace

// The engine is the one class a client can create by CLSID; slots and enumerators are reached
// through EnumSlots.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return components::GetServerClassObject(IsEqualCLSID(clsid, CLSID_StyleKitEngine), g_factory, iid, object);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    // Both counts must be zero: a client may hold a server lock without holding an object, and the
    // DLL has to stay loaded for it.
    return g_objects == 0 && components::g_serverLocks == 0 ? S_OK : S_FALSE;
}
