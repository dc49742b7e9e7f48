/*
 * Keeps a list of consumers and calls them in turn at idle time, with each consumer's back pointer
 * m_manager kept in step with its place in the list, so that either side can be destroyed first.
 */
#include "util/OnIdleManager.h"

#include "util/AppUtilServices.h"

#include <new>

IMPLEMENT_DYNAMIC(COnIdleConsumer, CObject)
IMPLEMENT_DYNAMIC(COnIdleManager, CObject)

COnIdleConsumer::~COnIdleConsumer()
{
    if (m_manager)
        m_manager->Unregister(this);
}

COnIdleManager::~COnIdleManager()
{
    while (!m_consumers.IsEmpty()) {
        // Off the list and its back pointer cleared before the delete: else its destructor would
        // call Unregister, which no longer finds it and records an internal error.
        auto* consumer = static_cast<COnIdleConsumer*>(m_consumers.RemoveHead());
        consumer->m_manager = nullptr;
        delete consumer;
    }
}

int COnIdleManager::OnIdle(long count)
{
    int more = 0;
    for (POSITION pos = m_consumers.GetHeadPosition(); pos;) {
        // Take the next entry first: the consumer may unregister itself.
        auto* consumer = static_cast<COnIdleConsumer*>(m_consumers.GetNext(pos));
        if (consumer->OnIdle(count))
            more = 1;
    }
    return more;
}

int COnIdleManager::Register(COnIdleConsumer* consumer)
{
    if (!consumer || Find(consumer) || consumer->m_manager) {
        AppUtilServices().SetInternalError(__LINE__, "OnIdleManager.cpp");
        return 0;
    }
    try {
        m_consumers.AddTail(consumer);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Set only once the list holds it, so a failed AddTail leaves the consumer free to register
    // again.
    consumer->m_manager = this;
    return 1;
}

int COnIdleManager::Unregister(COnIdleConsumer* consumer)
{
    POSITION pos = consumer ? Find(consumer) : nullptr;
    if (!pos) {
        AppUtilServices().SetInternalError(__LINE__, "OnIdleManager.cpp");
        return 0;
    }
    m_consumers.RemoveAt(pos);
    consumer->m_manager = nullptr;
    return 1;
}

POSITION COnIdleManager::Find(COnIdleConsumer* consumer)
{
    return m_consumers.Find(consumer);
}
