#pragma once

#include <QMainWindow>

class PalvenorApp : public QMainWindow {
    Q_OBJECT
public:
    explicit PalvenorApp(QWidget* parent = nullptr);
};
