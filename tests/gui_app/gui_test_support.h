#pragma once
// Scripted dialogs, a controllable engine and event-loop helpers for the
// window tests.

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data_table.h"
#include "dialogs.h"
#include "engine.h"
#include "error.h"
#include "reconcile_result.h"

namespace palvenor::gui::test_support {

struct Box {
    QString kind;  // "error", "warning" or "info"
    QString title;
    QString text;
};

// Answers dialogs from queues and records every box instead of showing it.
class FakeDialogs final : public Dialogs {
public:
    struct OpenCall {
        QString title;
        QStringList filters;
    };
    struct SaveCall {
        QString title, file_name, filter, default_suffix;
    };

    std::deque<QString> open_answers;  // an empty text cancels
    std::deque<QString> save_answers;
    std::vector<OpenCall> open_calls;
    std::vector<SaveCall> save_calls;
    std::vector<Box> boxes;
    std::function<void()> while_save_dialog_open;  // runs inside save_file
    std::function<void(const Box&)> on_box;        // runs as a box is shown

    QString open_file(QWidget*, const QString& title, const QStringList& filters) override {
        open_calls.push_back({title, filters});
        if (open_answers.empty()) return {};
        QString answer = open_answers.front();
        open_answers.pop_front();
        return answer;
    }
    QString save_file(QWidget*, const QString& title, const QString& file_name, const QString& filter,
                      const QString& default_suffix) override {
        save_calls.push_back({title, file_name, filter, default_suffix});
        if (while_save_dialog_open) while_save_dialog_open();
        if (save_answers.empty()) return {};
        QString answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    }
    void show_error(QWidget*, const QString& title, const QString& text) override { record("error", title, text); }
    void show_warning(QWidget*, const QString& title, const QString& text) override { record("warning", title, text); }
    void show_info(QWidget*, const QString& title, const QString& text) override { record("info", title, text); }

private:
    void record(const char* kind, const QString& title, const QString& text) {
        boxes.push_back({QString::fromLatin1(kind), title, text});
        if (on_box) on_box(boxes.back());
    }
};

// A one-shot latch a worker waits on until the test opens it.
class Gate {
public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// The engine the window under test calls. Set its functions before the
// action that uses them; workers call them on their own threads.
struct FakeBackend {
    std::map<std::string, DataTable> files;           // path -> table read
    std::map<std::string, std::string> unreadable;    // path -> error message
    std::function<ReconcileResult(const DataTable&, const DataTable&)> reconcile;
    std::function<DemoDatasets()> generate_demo;
    std::string export_failure;  // non-empty: the export throws this message
    std::vector<std::string> export_paths;
    std::vector<int64_t> exported_total_orders;
    std::mutex mutex;
    int reconcile_calls = 0;

    Engine engine();
};

// A table of `rows` rows with an order-number column; `tag` marks its cells.
DataTable make_table(size_t rows, const std::string& tag = "T");

// A result whose summary says `orders` orders and whose lists hold the given
// numbers of entries, each cell naming its list and row.
ReconcileResult make_result(size_t orders, size_t discrepancies = 0, size_t orphans = 0, size_t channels = 0);

// A result as the fake engine returns it: total_orders and total_statements
// from the tables' row counts.
ReconcileResult result_of(const DataTable& orders, const DataTable& statements);

// Runs the event loop until `done` holds (true) or a generous guard expires
// (false). Used only to wait for workers; never to measure anything.
bool wait_until(const std::function<bool()>& done);

}  // namespace palvenor::gui::test_support
