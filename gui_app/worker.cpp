/*
 * Backs the mailbox with a mutex held across both the null check and the queued invokeMethod, so
 * close cannot clear the target between them, and counts live workers in one process-wide atomic.
 */
#include "worker.h"

#include <QMetaObject>
#include <atomic>
#include <thread>

namespace palvenor::gui {

namespace {
std::atomic<int> running_workers{0};
}

bool Mailbox::post(std::function<void()> callback) {
    const std::lock_guard lock(mutex_);
    if (target_ == nullptr) return false;
    return QMetaObject::invokeMethod(target_, std::move(callback), Qt::QueuedConnection);
}

void Mailbox::close() {
    const std::lock_guard lock(mutex_);
    target_ = nullptr;
}

void start_worker(std::function<void()> job) {
    running_workers.fetch_add(1);
    try {
        std::thread([job = std::move(job)] {
            job();
            running_workers.fetch_sub(1);
        }).detach();
    } catch (...) {
        // Undo the count if the thread could not be started, then rethrow.
        running_workers.fetch_sub(1);
        throw;
    }
}

int running_worker_count() { return running_workers.load(); }

}  // namespace palvenor::gui
