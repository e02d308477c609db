#include "palvenor_app.h"

PalvenorApp::PalvenorApp(QWidget* parent) : QMainWindow(parent) {
    resize(1200, 820);
    setMinimumSize(1050, 720);
}
