#pragma once
// Background work for the window: one new detached thread per request, and
// a mailbox through which a worker hands callbacks to the UI thread.
//
// A worker never touches a widget or a member of the window. It posts its
// callbacks through the mailbox; the window closes the mailbox in its
// destructor, after which posts are dropped. (Qt drops a queued call whose
// receiver dies after it was queued, but posting to an already deleted
// receiver is undefined: hence the mailbox's lock around both.)

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace palvenor::gui {

class Mailbox {
public:
    explicit Mailbox(QObject* target) : target_(target) {}

    // Queues `callback` to run on the target's thread, after everything posted
    // before it. Returns false, dropping the callback, once closed.
    bool post(std::function<void()> callback);

    // Called by the target's owner before the target is destroyed.
    void close();

private:
    std::mutex mutex_;
    QObject* target_;
};

// Runs `job` on a new detached thread. Exceptions must not escape `job`.
void start_worker(std::function<void()> job);

// Workers started and not yet finished (for tests and tools that wait for
// background work to end before they exit).
int running_worker_count();

}  // namespace palvenor::gui
