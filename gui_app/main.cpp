// The desktop client's entry point.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "palvenor_app.h"
#include "theme.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Console output in UTF-8. On Linux and macOS the streams already carry the
// UTF-8 bytes unchanged; a missing stream needs nothing either way.
void use_utf8_streams() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

// Without a display the platform plugin would abort the process; say so
// plainly instead.
bool display_available() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    use_utf8_streams();
    if (!display_available()) {
        std::cerr << "没有可用的图形显示（未设置 DISPLAY 或 WAYLAND_DISPLAY），无法打开桌面窗口。\n";
        return 1;
    }

    QApplication app(argc, argv);
    palvenor::gui::theme::apply(app);
    auto* window = new PalvenorApp();
    window->show();
    const int code = app.exec();

    // A worker may still be running: end the process here, without
    // destroying the window or running static destructors under its feet.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
