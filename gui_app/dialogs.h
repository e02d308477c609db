#pragma once
// The window's file dialogs and message boxes behind a small interface of its
// own: the product uses the native dialogs, tests answer them from a script.

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace palvenor::gui {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal file-open dialog over `parent`; the chosen full path, or an
    // empty text when the user cancels.
    virtual QString open_file(QWidget* parent, const QString& title, const QStringList& filters) = 0;

    // A modal save dialog over `parent` proposing `file_name`; `default_suffix`
    // is added to a name typed without one. Empty when cancelled.
    virtual QString save_file(QWidget* parent, const QString& title, const QString& file_name, const QString& filter,
                              const QString& default_suffix) = 0;

    // Modal message boxes.
    virtual void show_error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_info(QWidget* parent, const QString& title, const QString& text) = 0;
};

// QFileDialog and QMessageBox. The save dialog asks before replacing a file.
std::unique_ptr<Dialogs> make_native_dialogs();

}  // namespace palvenor::gui
