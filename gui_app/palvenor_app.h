#pragma once
// The main window: two file panels, the run bar, six metric cards, four
// result tabs and the status line.

#include <QMainWindow>
#include <QString>
#include <memory>

#include "data_table.h"
#include "dialogs.h"
#include "engine.h"
#include "reconcile_result.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeView;
class QWidget;

namespace palvenor::gui {
class Mailbox;
class ResultTableModel;
}  // namespace palvenor::gui

class PalvenorApp : public QMainWindow {
    Q_OBJECT
public:
    // The product: native dialogs and the core library.
    explicit PalvenorApp(QWidget* parent = nullptr);
    PalvenorApp(std::unique_ptr<palvenor::gui::Dialogs> dialogs, palvenor::gui::Engine engine,
                QWidget* parent = nullptr);
    ~PalvenorApp() override;

    // State. Each is replaced whole, never changed in place, so a worker may
    // keep reading a table it was handed while the window moves on.
    std::shared_ptr<const palvenor::DataTable> orders_df;
    std::shared_ptr<const palvenor::DataTable> statements_df;
    std::shared_ptr<const palvenor::ReconcileResult> reconcile_result;
    QString orders_path;
    QString statements_path;

    // Widgets the actions change.
    QPushButton* btn_load_demo = nullptr;
    QPushButton* btn_export = nullptr;
    QPushButton* btn_run_reconcile = nullptr;
    QLabel* lbl_orders_status = nullptr;
    QLabel* lbl_orders_path = nullptr;
    QLabel* lbl_stmts_status = nullptr;
    QLabel* lbl_stmts_path = nullptr;
    QLabel* card_gmv = nullptr;
    QLabel* card_received = nullptr;
    QLabel* card_profit = nullptr;
    QLabel* card_missing = nullptr;
    QLabel* card_fee_disc = nullptr;
    QLabel* card_refund = nullptr;
    QTabWidget* tabview = nullptr;
    QWidget* tab_discrepancies = nullptr;
    QWidget* tab_channels = nullptr;
    QWidget* tab_all_orders = nullptr;
    QWidget* tab_orphans = nullptr;
    QTreeView* tree_disc = nullptr;
    QTreeView* tree_ch = nullptr;
    QTreeView* tree_all = nullptr;
    QTreeView* tree_orp = nullptr;
    QLabel* lbl_status = nullptr;

public slots:
    void select_orders_file();
    void select_statements_file();
    void start_reconcile();
    void load_demo_data();
    void export_excel();
    void _on_demo_loaded(qint64 n_orders, qint64 n_stmts);
    // Shows reconcile_result, which the caller has just stored.
    void _render_results();

private:
    struct Track;

    void _build_ui();
    void _init_tabs();
    QLabel* _create_metric_card(QWidget* parent, int col, const QString& title, const QString& default_val,
                                const char* text_color, const char* border_color = "#1E293B");
    QWidget* build_header();
    QWidget* build_files_frame();
    QWidget* build_track_box(const char* name, const QString& title, const QString& path_hint,
                             const QString& button_text, const char* button_name, QLabel*& status_label,
                             QLabel*& path_label, void (PalvenorApp::*action)());
    QWidget* build_metrics();
    QWidget* build_tabs();
    QWidget* build_bottom_bar();
    QTreeView* build_result_view(QWidget* page, palvenor::gui::ResultTableModel* model, bool scroll_bar);

    void select_track_file(const Track& track);

    std::unique_ptr<palvenor::gui::Dialogs> dialogs_;
    palvenor::gui::Engine engine_;
    std::shared_ptr<palvenor::gui::Mailbox> mailbox_;
    palvenor::gui::ResultTableModel* model_disc_ = nullptr;
    palvenor::gui::ResultTableModel* model_ch_ = nullptr;
    palvenor::gui::ResultTableModel* model_all_ = nullptr;
    palvenor::gui::ResultTableModel* model_orp_ = nullptr;
};
