/*
 * Starts a detached std::thread for the work and turns a failure to create one into a warning in
 * the given category and false.
 */
#include "engine/core/detachedthread.h"

#include <system_error>
#include <thread>

namespace kestrival {

bool startDetachedThread(const QLoggingCategory &category, const QString &what, std::function<void()> work)
{
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error &) {
        qCWarning(category).noquote() << "no thread to" << what;
        return false;
    }
}

} // namespace kestrival
