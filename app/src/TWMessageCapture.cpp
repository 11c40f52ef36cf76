/*
 * Routes each Qt message through a thread-local pointer to the innermost capture, or else to the
 * earlier handler.
 */
#include "TWMessageCapture.h"

#include <atomic>
#include <mutex>

namespace {

thread_local TWMessageCapture* t_current = nullptr;
std::atomic<QtMessageHandler> g_previous = nullptr;
std::once_flag g_installed;

}

TWMessageCapture::TWMessageCapture() : m_outer(t_current)
{
    // Installed once per process: a second installation would get this handler back as the
    // previous one, and it would call itself.
    std::call_once(g_installed, [] { g_previous = qInstallMessageHandler(&TWMessageCapture::handle); });
    t_current = this;
}

TWMessageCapture::~TWMessageCapture()
{
    t_current = m_outer;
}

void TWMessageCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (t_current && type != QtFatalMsg) {
        t_current->m_messages.append(message);
        return;
    }
    if (const QtMessageHandler previous = g_previous.load())
        previous(type, context, message);
}
