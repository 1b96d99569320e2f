#pragma once
// Coalesces the download's progress reports: a chunk arrives every few
// kilobytes, but a listener that redraws needs at most one report per
// whole percent.

#include <QtGlobal>

#include <functional>
#include <utility>

namespace quillane {

class DownloadProgress {
public:
    using Callback = std::function<void(qint64 received, qint64 size)>;

    DownloadProgress(Callback callback, qint64 size) : m_callback(std::move(callback)), m_size(size) {}

    // Reports `received` when it starts a new whole percent of the size,
    // and always when it reaches the size.
    void received(qint64 received)
    {
        if (!m_callback || m_size <= 0)
            return;
        const int percent =
            static_cast<int>(static_cast<double>(received) * 100.0 / static_cast<double>(m_size));
        if (percent == m_lastPercent && received != m_size)
            return;
        m_lastPercent = percent;
        m_callback(received, m_size);
    }

private:
    Callback m_callback;
    qint64 m_size;
    int m_lastPercent = -1;
};

} // namespace quillane
