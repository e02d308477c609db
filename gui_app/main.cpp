#include <QApplication>

#include "palvenor_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PalvenorApp window;
    window.show();
    return app.exec();
}
