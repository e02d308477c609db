/*
 * Implements the Dialogs interface with Qt's standard file dialogs and message boxes, each modal
 * over the given parent. make_native_dialogs hands out an owned instance that the window uses in
 * the product and that tests replace with their own.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace palvenor::gui {

namespace {

class NativeDialogs final : public Dialogs {
public:
    QString open_file(QWidget* parent, const QString& title, const QStringList& filters) override {
        // Filter entries are joined with ";;", the separator getOpenFileName expects between them;
        // cancelling returns an empty string.
        return QFileDialog::getOpenFileName(parent, title, QString(), filters.join(QStringLiteral(";;")));
    }

    QString save_file(QWidget* parent, const QString& title, const QString& file_name, const QString& filter,
                      const QString& default_suffix) override {
        // A dialog object is built rather than calling getSaveFileName, so that the default suffix
        // can be set on it.
        QFileDialog dialog(parent, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(filter);
        dialog.setDefaultSuffix(default_suffix);
        dialog.selectFile(file_name);
        // Cancelling or closing the dialog gives an empty path, as the interface promises.
        if (dialog.exec() != QDialog::Accepted) return {};
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.front();
    }

    void show_error(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::critical(parent, title, text);
    }
    void show_warning(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::warning(parent, title, text);
    }
    void show_info(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text);
    }
};

}  // namespace

std::unique_ptr<Dialogs> make_native_dialogs() { return std::make_unique<NativeDialogs>(); }

}  // namespace palvenor::gui
