/*
 * Keeps, under one mutex, the faults and delays that tests inject per RPC method, an identity-down
 * switch, and a log of recorded calls. take is consulted for each call to learn its delay and
 * whether it must fail, and record appends to the log. endSessions is the exception: it locks the
 * core's mutex, not this table's, to drop a user's sessions.
 */
#include "tools/devserver/Core.h"

namespace quillane::devserver {

void HookTable::fail(const std::string& method, grpc::StatusCode code, std::string message, int times)
{
    std::lock_guard lock(m_mutex);
    Fault& fault = m_faults[method];
    fault.status = grpc::Status(code, std::move(message));
    // A negative count fails every call until cleared. A positive count fails that many calls,
    // since take decrements it. A count of zero keeps the status but fails no call.
    fault.times = times;
}

void HookTable::delay(const std::string& method, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    // Only the delay is set, so a failure configured earlier on this method stays in place.
    m_faults[method].delay = delay;
}

void HookTable::clear(const std::string& method)
{
    std::lock_guard lock(m_mutex);
    m_faults.erase(method);
}

void HookTable::clearAll()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    // Unlike clear, this also resets the identity-down switch.
    m_identityDown = false;
}

void HookTable::setIdentityDown(bool down)
{
    std::lock_guard lock(m_mutex);
    m_identityDown = down;
}

bool HookTable::identityDown() const
{
    std::lock_guard lock(m_mutex);
    return m_identityDown;
}

void HookTable::endSessions(const std::string& username)
{
    std::lock_guard lock(m_core.mutex);
    m_core.dropSessions(username);
}

std::vector<CallRecord> HookTable::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<CallRecord> HookTable::calls(const std::string& method) const
{
    std::lock_guard lock(m_mutex);
    std::vector<CallRecord> matching;
    for (const CallRecord& call : m_calls) {
        if (call.method == method)
            matching.push_back(call);
    }
    return matching;
}

void HookTable::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

std::optional<grpc::Status> HookTable::take(const std::string& method, std::chrono::milliseconds& delay)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(method);
    if (it == m_faults.end())
        return std::nullopt;
    Fault& fault = it->second;
    // The delay is handed back even when no failure is due, so a delay-only entry slows calls
    // without failing them.
    delay = fault.delay;
    if (!fault.status || fault.times == 0)
        return std::nullopt;
    if (fault.times > 0)
        --fault.times;
    return fault.status;
}

void HookTable::record(CallRecord record)
{
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(record));
}

} // namespace quillane::devserver
