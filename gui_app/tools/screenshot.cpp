// Renders the main window offscreen and saves one PNG per result tab.
//
//   palvenor_screenshot OUTPUT_DIR [--startup]
//
// Loads the demo data through the window's own demo flow (generation, then
// reconciliation on workers), waits for the result, then grabs the window
// with each tab shown. --startup grabs the window as it opens instead.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "dialogs.h"
#include "engine.h"
#include "palvenor_app.h"
#include "theme.h"
#include "worker.h"

namespace {

// No one is there to answer: boxes go to standard error, dialogs cancel.
class ConsoleDialogs final : public palvenor::gui::Dialogs {
public:
    bool failed = false;
    QString open_file(QWidget*, const QString&, const QStringList&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
    void show_error(QWidget*, const QString& title, const QString& text) override { report(title, text); }
    void show_warning(QWidget*, const QString& title, const QString& text) override { report(title, text); }
    void show_info(QWidget*, const QString&, const QString&) override {}

private:
    void report(const QString& title, const QString& text) {
        failed = true;
        std::cerr << title.toStdString() << ": " << text.toStdString() << '\n';
    }
};

bool save(QWidget& window, const QDir& dir, const QString& name) {
    QApplication::processEvents();
    const QString path = dir.filePath(name);
    if (!window.grab().save(path)) {
        std::cerr << "无法保存截图: " << path.toStdString() << '\n';
        return false;
    }
    std::cout << path.toStdString() << '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "用法: palvenor_screenshot 输出目录 [--startup]\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    palvenor::gui::theme::apply(app);

    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::cerr << "无法创建目录: " << argv[1] << '\n';
        return 1;
    }
    const bool startup_only = argc > 2 && QByteArray(argv[2]) == "--startup";

    auto dialogs = std::make_unique<ConsoleDialogs>();
    ConsoleDialogs* console = dialogs.get();
    auto* window = new PalvenorApp(std::move(dialogs), palvenor::gui::core_engine());
    window->show();
    QApplication::processEvents();

    int code = 0;
    if (startup_only) {
        code = save(*window, dir, QStringLiteral("screenshot-startup.png")) ? 0 : 1;
    } else {
        window->load_demo_data();
        // Until both workers have posted everything, or an error box was reported.
        QElapsedTimer waited;
        waited.start();
        while (!console->failed && waited.elapsed() < 120000 &&
               !(window->reconcile_result && window->btn_load_demo->isEnabled() &&
                 window->btn_run_reconcile->isEnabled() && palvenor::gui::running_worker_count() == 0)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        if (console->failed || !window->reconcile_result) {
            std::cerr << "演示数据未能加载，未生成截图\n";
            code = 1;
        } else {
            const char* names[] = {"screenshot-overview.png", "screenshot-channels.png", "screenshot-all-orders.png",
                                   "screenshot-orphans.png"};
            for (int tab = 0; tab < 4; ++tab) {
                window->tabview->setCurrentIndex(tab);
                if (!save(*window, dir, QLatin1String(names[tab]))) code = 1;
            }
        }
    }
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
