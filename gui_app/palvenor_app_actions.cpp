// What the buttons do: picking the two files, running a reconciliation and
// generating the demo data on workers, rendering a result, exporting it.

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <exception>
#include <filesystem>

#include "number_format.h"
#include "palvenor_app.h"
#include "result_models.h"
#include "theme.h"
#include "ui_texts.h"
#include "worker.h"

using namespace palvenor;
using namespace palvenor::gui;

namespace {

// The message of the exception being handled; call only inside a catch block.
QString current_error_text() {
    // Rethrowing the exception in flight lets one catch ladder read it: a std::exception gives its
    // what() text as UTF-8, and anything else gives the generic unknown-error text. Outside an
    // active handler the bare throw calls std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return texts::UNKNOWN_ERROR;
    }
}

// Converts the Qt path to the local 8-bit file-name encoding QFile uses, so non-ASCII names reach
// the engine's std::filesystem and std::string calls in the encoding the file system expects.
std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString money(double value) { return QString::fromStdString(format_money(value)); }

// Besides the text, sets the label's loaded style property and re-polishes it, which switches on
// the style sheet's loaded colour rule for that label.
void show_loaded(QLabel* label, const QString& text) {
    label->setText(text);
    theme::set_style_property(label, theme::LOADED_PROPERTY, true);
}

}  // namespace

// What differs between the two file panels.
struct PalvenorApp::Track {
    QString dialog_title;
    // Pointers to members let one select_track_file body write to whichever window fields this
    // panel owns: the loaded table, the chosen path and the two labels.
    std::shared_ptr<const DataTable> PalvenorApp::*table;
    QString PalvenorApp::*path;
    QLabel* PalvenorApp::*status_label;
    QLabel* PalvenorApp::*path_label;
    // Formatters for the panel's status label, the window status bar and the read-failure message;
    // each takes the row count or error text that select_track_file produces.
    QString (*loaded_text)(qint64 rows);
    QString (*status_line)(const QString& file_name, qint64 rows);
    QString (*error_text)(const QString& error);
};

void PalvenorApp::select_orders_file() {
    // Built once on the first call and reused; select_statements_file builds the same shape for
    // the other panel, so the two panels differ only in these values.
    static const Track orders{texts::DIALOG_PICK_ORDERS, &PalvenorApp::orders_df,         &PalvenorApp::orders_path,
                              &PalvenorApp::lbl_orders_status, &PalvenorApp::lbl_orders_path, texts::orders_loaded,
                              texts::orders_status_line,      texts::orders_read_error};
    select_track_file(orders);
}

void PalvenorApp::select_statements_file() {
    static const Track statements{texts::DIALOG_PICK_STMTS,  &PalvenorApp::statements_df,  &PalvenorApp::statements_path,
                                  &PalvenorApp::lbl_stmts_status, &PalvenorApp::lbl_stmts_path, texts::stmts_loaded,
                                  texts::stmts_status_line,     texts::stmts_read_error};
    select_track_file(statements);
}

void PalvenorApp::select_track_file(const Track& track) {
    const QString path = dialogs_->open_file(this, track.dialog_title, {texts::FILTER_TABLES, texts::FILTER_ALL});
    // Cancelling the dialog gives an empty path, which leaves the current table, path and labels
    // as they were.
    if (path.isEmpty()) return;

    // Read on the UI thread; nothing changes unless the whole table arrived.
    std::shared_ptr<const DataTable> table;
    try {
        // On any exception the panel's own formatter wraps the message, for example
        // orders_read_error for the orders panel, and the return skips every assignment below.
        table = std::make_shared<const DataTable>(engine_.read_table(std::filesystem::path(local_path(path))));
    } catch (...) {
        dialogs_->show_error(this, texts::BOX_READ_FAILED, track.error_text(current_error_text()));
        return;
    }

    // The row count is read before the table is moved into the window field; after the move the
    // local pointer is null.
    const auto rows = static_cast<qint64>(table->row_count());
    const QString file_name = QFileInfo(path).fileName();
    this->*track.table = std::move(table);
    this->*track.path = path;
    show_loaded(this->*track.status_label, track.loaded_text(rows));
    (this->*track.path_label)->setText(file_name);
    // The labels and status bar show only the file name; the full path is kept in the path field.
    lbl_status->setText(track.status_line(file_name, rows));
}

void PalvenorApp::start_reconcile() {
    // A run needs both tables. If either pointer is null, the method stops here with a warning and
    // leaves the run button enabled.
    if (!orders_df || !statements_df) {
        dialogs_->show_warning(this, texts::BOX_MISSING_DATA, texts::MISSING_DATA);
        return;
    }
    lbl_status->setText(texts::STATUS_RUNNING);
    // While the button is disabled it cannot start a second run. The worker's last mailbox post
    // enables it again.
    btn_run_reconcile->setEnabled(false);

    // The worker gets the tables as they are now and its own copy of the
    // engine call; it reaches the window only through the mailbox.
    auto job = [this, orders = orders_df, statements = statements_df, reconcile = engine_.reconcile,
                mailbox = mailbox_] {
        try {
            // The captured shared_ptr copies share ownership of the tables for the whole run, even
            // if a new file is loaded meanwhile. The result is made const so the four table models
            // can share it.
            auto result = std::make_shared<const ReconcileResult>(reconcile(*orders, *statements));
            // Only the posted callback assigns reconcile_result and calls _render_results; the
            // worker itself touches no window field.
            mailbox->post([this, result] {
                reconcile_result = result;
                _render_results();
            });
        } catch (...) {
            // The message is read here, inside the handler, because current_error_text rethrows
            // the active exception; the posted lambda gets a copy of the text.
            const QString error = current_error_text();
            mailbox->post([this, error] { dialogs_->show_error(this, texts::BOX_RUN_FAILED, texts::run_error(error)); });
        }
        // Posted after either the result or the error, so in both paths the re-enable is queued
        // behind the outcome.
        mailbox->post([this] { btn_run_reconcile->setEnabled(true); });
    };
    try {
        // If start_worker throws, the job never ran and will never post its re-enable, so the
        // handler enables the button itself.
        start_worker(std::move(job));
    } catch (...) {
        // No thread could be started: report it like a failed run.
        dialogs_->show_error(this, texts::BOX_RUN_FAILED, texts::run_error(current_error_text()));
        btn_run_reconcile->setEnabled(true);
    }
}

void PalvenorApp::load_demo_data() {
    lbl_status->setText(texts::STATUS_GENERATING);
    btn_load_demo->setEnabled(false);

    // Same pattern as start_reconcile: the worker generates the data, a mailbox callback installs
    // the tables, and a last post enables the button again.
    auto job = [this, generate = engine_.generate_demo, mailbox = mailbox_] {
        try {
            DemoDatasets demo = generate();
            // The generated tables become shared const tables, the same form select_track_file
            // stores, so the reconcile job captures them like loaded files.
            auto sales = std::make_shared<const DataTable>(std::move(demo.sales));
            auto statements = std::make_shared<const DataTable>(std::move(demo.statements));
            mailbox->post([this, sales, statements] {
                orders_df = sales;
                statements_df = statements;
                // Both fields are set before _on_demo_loaded, because its start_reconcile call
                // would otherwise stop at the missing-data warning.
                _on_demo_loaded(static_cast<qint64>(sales->row_count()), static_cast<qint64>(statements->row_count()));
            });
        } catch (...) {
            const QString error = current_error_text();
            mailbox->post([this, error] { dialogs_->show_error(this, texts::BOX_DEMO_FAILED, error); });
        }
        mailbox->post([this] { btn_load_demo->setEnabled(true); });
    };
    try {
        start_worker(std::move(job));
    } catch (...) {
        dialogs_->show_error(this, texts::BOX_DEMO_FAILED, current_error_text());
        btn_load_demo->setEnabled(true);
    }
}

// Labels both panels with the demo texts, then starts a run at once, so loading the demo also
// reconciles it; start_reconcile disables the run button itself.
void PalvenorApp::_on_demo_loaded(qint64 n_orders, qint64 n_stmts) {
    show_loaded(lbl_orders_status, texts::demo_orders_loaded(n_orders));
    lbl_orders_path->setText(texts::DEMO_ORDERS_PATH);
    show_loaded(lbl_stmts_status, texts::demo_stmts_loaded(n_stmts));
    lbl_stmts_path->setText(texts::DEMO_STMTS_PATH);
    start_reconcile();
}

void PalvenorApp::_render_results() {
    const std::shared_ptr<const ReconcileResult> result = reconcile_result;
    // Null until a run has delivered a result; then nothing is rendered.
    if (!result) return;
    const ReconcileSummary& summary = result->summary;

    card_gmv->setText(money(summary.total_gmv));
    card_received->setText(money(summary.total_actual_received));
    // Three cards pair an amount with a figure in parentheses: profit with net_margin and a
    // percent sign, missing and fee discrepancy with the count of orders in that status.
    card_profit->setText(money(summary.net_profit) + QStringLiteral(" (") +
                         QString::fromStdString(format_number(summary.net_margin)) + QStringLiteral("%)"));
    card_missing->setText(money(summary.total_missing_amount) + QStringLiteral(" (") +
                          QString::number(summary.status_counts.MISSING_PAYOUT) + QStringLiteral("单)"));
    card_fee_disc->setText(money(summary.total_discrepancy_amount) + QStringLiteral(" (") +
                           QString::number(summary.status_counts.FEE_DISCREPANCY) + QStringLiteral("单)"));
    card_refund->setText(money(summary.total_refund_amount));

    // The models share the result and format only the rows on screen.
    ResultTableModel* const models[] = {model_disc_, model_ch_, model_all_, model_orp_};
    // Every model is cleared before any receives the new result; each show_result then resets its
    // model, so its view asks again, for the visible rows only.
    for (ResultTableModel* model : models) model->clear();
    for (ResultTableModel* model : models) model->show_result(result);

    // Export is enabled here, once a result is on screen.
    btn_export->setEnabled(true);
    lbl_status->setText(texts::status_done(summary.total_orders, money(summary.total_missing_amount),
                                           money(summary.total_discrepancy_amount)));
}

void PalvenorApp::export_excel() {
    // The result on screen when the button is pressed, even if a run ends
    // while the save dialog is open.
    const std::shared_ptr<const ReconcileResult> result = reconcile_result;
    if (!result) {
        dialogs_->show_warning(this, texts::BOX_NOTICE, texts::NO_RESULT_TO_EXPORT);
        return;
    }
    // The timestamp goes into the proposed file name, so exports made in different seconds do not
    // propose the same name.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString path = dialogs_->save_file(this, texts::DIALOG_SAVE_REPORT, texts::proposed_report_name(stamp),
                                             texts::FILTER_WORKBOOK, texts::WORKBOOK_SUFFIX);
    if (path.isEmpty()) return;

    try {
        // A failure is reported with the export error wrapper and returns before the success box,
        // so at most one of the two boxes appears.
        engine_.export_workbook(*result, local_path(path));
    } catch (...) {
        dialogs_->show_error(this, texts::BOX_EXPORT_FAILED, texts::export_error(current_error_text()));
        return;
    }
    dialogs_->show_info(this, texts::BOX_EXPORT_DONE, texts::export_done(path));
}
