// The window's construction and static layout. The actions behind the
// buttons and the rendering of a result are in palvenor_app_actions.cpp.
//
// Padding is expressed as layout margins and spacings: a frame without a
// background shows its parent's colour, so its inner margin looks exactly
// like padding around it.

#include "palvenor_app.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "result_models.h"
#include "theme.h"
#include "ui_texts.h"
#include "worker.h"

using namespace palvenor::gui;

namespace {

// The object name lets the application style sheet select the frame by name, as QFrame#name; the
// parent takes ownership.
QFrame* make_frame(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

QLabel* make_label(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// setAutoDefault(false) keeps the button from acting as a default button that Enter would press.
QPushButton* make_button(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The product window: this delegates to the full constructor with the native dialogs and the core
// library engine.
PalvenorApp::PalvenorApp(QWidget* parent) : PalvenorApp(make_native_dialogs(), core_engine(), parent) {}

// The window owns dialogs_ and engine_. The Mailbox is held through a shared_ptr, so a worker can
// keep its own reference after the window is gone.
PalvenorApp::PalvenorApp(std::unique_ptr<Dialogs> dialogs, Engine engine, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(std::move(dialogs)),
      engine_(std::move(engine)),
      mailbox_(std::make_shared<Mailbox>(this)) {
    setWindowTitle(texts::WINDOW_TITLE);
    resize(theme::WINDOW_WIDTH, theme::WINDOW_HEIGHT);
    setMinimumSize(theme::MIN_WIDTH, theme::MIN_HEIGHT);
    // The data members start empty (no table, no result, no path).
    _build_ui();
}

// Closing, not freeing, is what cuts workers off, since their copies of mailbox_ can outlive the
// window.
PalvenorApp::~PalvenorApp() {
    // From here on nothing a worker posts reaches this window.
    mailbox_->close();
}

// Stacks header, main area and bottom bar with no margins or spacing. Only the main holder gets
// stretch 1, so the fixed-height header and bottom bar keep their size and the main area takes the
// rest of the height.
void PalvenorApp::_build_ui() {
    auto* root = new QWidget(this);
    auto* stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    stack->addWidget(build_header());

    // The main area is a rounded frame with a 16 × 12 band of the window's
    // colour around it, so it sits in its own holder with those margins.
    auto* main_holder = new QWidget(root);
    auto* holder_layout = new QVBoxLayout(main_holder);
    holder_layout->setContentsMargins(16, 12, 16, 12);
    holder_layout->setSpacing(0);
    auto* main_container = make_frame(main_holder, "main_container");
    auto* main_layout = new QVBoxLayout(main_container);
    // 4 × 4 around each child: 4 at the edges, 4 + 4 between children.
    main_layout->setContentsMargins(4, 4, 4, 4);
    main_layout->setSpacing(8);
    main_layout->addWidget(build_files_frame());
    main_layout->addWidget(build_metrics());
    // Stretch 1 on the tabs only: the files frame and the metrics keep their preferred heights,
    // and the tabs take whatever height is left.
    main_layout->addWidget(build_tabs(), 1);
    holder_layout->addWidget(main_container, 1);
    stack->addWidget(main_holder, 1);

    stack->addWidget(build_bottom_bar());
    // The main window takes ownership of root and everything built under it.
    setCentralWidget(root);
}

// A fixed-height header with the title block at the left, a stretch in between and the two top
// buttons at the right.
QWidget* PalvenorApp::build_header() {
    auto* header_frame = make_frame(this, "header_frame");
    header_frame->setFixedHeight(theme::HEADER_HEIGHT);
    auto* row = new QHBoxLayout(header_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* title_container = make_frame(header_frame, "title_container");
    auto* titles = new QVBoxLayout(title_container);
    titles->setContentsMargins(20, 12, 20, 12);
    titles->setSpacing(0);
    titles->addWidget(make_label(title_container, "title_label", texts::TITLE), 0, Qt::AlignLeft);
    titles->addWidget(make_label(title_container, "subtitle_label", texts::SUBTITLE), 0, Qt::AlignLeft);
    row->addWidget(title_container, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);

    auto* top_btn_frame = make_frame(header_frame, "top_btn_frame");
    auto* buttons = new QHBoxLayout(top_btn_frame);
    // The button frame's side margins are 28, which is 8 more than the title block's 20.
    buttons->setContentsMargins(20 + 8, 12, 20 + 8, 12);
    buttons->setSpacing(16);
    btn_load_demo = make_button(top_btn_frame, "btn_load_demo", texts::BTN_LOAD_DEMO);
    connect(btn_load_demo, &QPushButton::clicked, this, &PalvenorApp::load_demo_data);
    btn_export = make_button(top_btn_frame, "btn_export", texts::BTN_EXPORT);
    // Export starts disabled, while no reconcile_result exists yet.
    btn_export->setEnabled(false);
    connect(btn_export, &QPushButton::clicked, this, &PalvenorApp::export_excel);
    buttons->addWidget(btn_load_demo);
    buttons->addWidget(btn_export);
    row->addWidget(top_btn_frame, 0, Qt::AlignRight | Qt::AlignVCenter);
    return header_frame;
}

// Two track boxes side by side in a grid, with the run button's bar below them.
QWidget* PalvenorApp::build_files_frame() {
    auto* files_frame = make_frame(this, "files_frame");
    auto* column = new QVBoxLayout(files_frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* files_grid = make_frame(files_frame, "files_grid");
    auto* grid = new QGridLayout(files_grid);
    // 16 × 14 around the grid plus 8 × 4 around each box.
    grid->setContentsMargins(24, 18, 24, 18);
    grid->setHorizontalSpacing(16);
    // Equal stretch on both columns gives the two boxes the same width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // build_track_box writes the labels it creates into the referenced members, so
    // lbl_orders_status and lbl_orders_path are set once this call returns.
    grid->addWidget(build_track_box("rail1", texts::ORDERS_TITLE, texts::ORDERS_PATH_HINT, texts::BTN_PICK_ORDERS,
                                    "btn_pick_orders", lbl_orders_status, lbl_orders_path,
                                    &PalvenorApp::select_orders_file),
                    0, 0);
    grid->addWidget(build_track_box("rail2", texts::STMTS_TITLE, texts::STMTS_PATH_HINT, texts::BTN_PICK_STMTS,
                                    "btn_pick_stmts", lbl_stmts_status, lbl_stmts_path,
                                    &PalvenorApp::select_statements_file),
                    0, 1);
    column->addWidget(files_grid);

    auto* exec_bar = make_frame(files_frame, "exec_bar");
    auto* exec_row = new QHBoxLayout(exec_bar);
    exec_row->setContentsMargins(24, 0, 24, 12);
    btn_run_reconcile = make_button(exec_bar, "btn_run_reconcile", texts::BTN_RUN);
    btn_run_reconcile->setFixedHeight(36);
    connect(btn_run_reconcile, &QPushButton::clicked, this, &PalvenorApp::start_reconcile);
    exec_row->addWidget(btn_run_reconcile);
    column->addWidget(exec_bar);
    return files_frame;
}

// Builds one file panel: a header row with title and status, the path line, then the pick button.
// name prefixes the frame and title names, so "rail2" gives "rail2_box", "rail2_header" and
// "rail2_title". The label pointers are filled through the references, and action is the member
// slot the pick button calls.
QWidget* PalvenorApp::build_track_box(const char* name, const QString& title, const QString& path_hint,
                                      const QString& button_text, const char* button_name, QLabel*& status_label,
                                      QLabel*& path_label, void (PalvenorApp::*action)()) {
    // Each temporary from base + "_box" lives to the end of its full expression, which is long
    // enough for setObjectName to copy the name.
    const QByteArray base(name);
    auto* box = make_frame(this, (base + "_box").constData());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = make_frame(box, (base + "_header").constData());
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(12, 10, 12, 4);
    header_row->addWidget(make_label(header, (base + "_title").constData(), title));
    header_row->addStretch(1);
    // Only "rail1" gives the orders label names; every other name gives the statements names, so
    // "rail2" yields "lbl_stmts_status".
    status_label = make_label(header, base == "rail1" ? "lbl_orders_status" : "lbl_stmts_status", texts::TRACK_WAITING);
    header_row->addWidget(status_label);
    column->addWidget(header);

    path_label = make_label(box, base == "rail1" ? "lbl_orders_path" : "lbl_stmts_path", path_hint);
    path_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    path_label->setContentsMargins(12, 2, 12, 8);
    // A long file name is cut at the box's edge instead of widening the box.
    path_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(path_label);

    // The row is created without a parent; addLayout below puts it into the box's column.
    auto* button_row = new QHBoxLayout();
    button_row->setContentsMargins(12, 0, 12, 10);
    auto* pick = make_button(box, button_name, button_text);
    pick->setFixedHeight(28);
    // The pointer to a member slot lets each box's button call its own select method on this
    // window.
    connect(pick, &QPushButton::clicked, this, action);
    button_row->addWidget(pick);
    button_row->addStretch(1);
    column->addLayout(button_row);
    return box;
}

// A single grid row with six columns of equal stretch gives six cards of equal width.
QWidget* PalvenorApp::build_metrics() {
    auto* metrics_container = make_frame(this, "metrics_container");
    auto* grid = new QGridLayout(metrics_container);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(8);
    for (int col = 0; col < 6; ++col) grid->setColumnStretch(col, 1);

    // Each call puts its card into this grid at the given column and returns only the value label,
    // the part the actions rewrite.
    card_gmv = _create_metric_card(metrics_container, 0, texts::CARD_GMV, texts::ZERO_MONEY, theme::GMV_VALUE);
    card_received =
        _create_metric_card(metrics_container, 1, texts::CARD_RECEIVED, texts::ZERO_MONEY, theme::RECEIVED_VALUE);
    card_profit = _create_metric_card(metrics_container, 2, texts::CARD_PROFIT, texts::ZERO_PROFIT, theme::PROFIT_VALUE);
    // Only the missing and fee-discrepancy cards pass a border colour; the other four take the
    // declared default.
    card_missing = _create_metric_card(metrics_container, 3, texts::CARD_MISSING, texts::ZERO_COUNTED,
                                       theme::MISSING_VALUE, theme::MISSING_BORDER);
    card_fee_disc = _create_metric_card(metrics_container, 4, texts::CARD_FEE_DISC, texts::ZERO_COUNTED,
                                        theme::FEE_DISC_VALUE, theme::FEE_DISC_BORDER);
    card_refund = _create_metric_card(metrics_container, 5, texts::CARD_REFUND, texts::ZERO_MONEY, theme::REFUND_VALUE);
    return metrics_container;
}

// The card is put into the grid found through parent->layout(), so parent must already have a
// QGridLayout; build_metrics sets one before its first call.
QLabel* PalvenorApp::_create_metric_card(QWidget* parent, int col, const QString& title, const QString& default_val,
                                         const char* text_color, const char* border_color) {
    auto* card = make_frame(parent, "metric_card");
    // The two accents a card has of its own; everything else comes from the
    // application style sheet.
    card->setStyleSheet(QStringLiteral("QFrame#metric_card { border-color: %1; }").arg(QLatin1String(border_color)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    column->addWidget(make_label(card, "card_title", title), 0, Qt::AlignLeft);
    auto* value = make_label(card, "card_value", default_val);
    // This style sheet sits on the value label alone, so only that label's text gets the accent
    // colour.
    value->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(text_color)));
    column->addWidget(value, 0, Qt::AlignLeft);
    static_cast<QGridLayout*>(parent->layout())->addWidget(card, 0, col);
    return value;
}

// The four pages are created without a parent, and addTab reparents them into the tab widget. They
// must exist before _init_tabs, which lays out the result views inside them.
QWidget* PalvenorApp::build_tabs() {
    tabview = new QTabWidget(this);
    tabview->setObjectName(QStringLiteral("tabview"));
    tabview->setDocumentMode(false);
    tab_discrepancies = new QWidget();
    tab_channels = new QWidget();
    tab_all_orders = new QWidget();
    tab_orphans = new QWidget();
    tabview->addTab(tab_discrepancies, texts::TAB_DISCREPANCIES);
    tabview->addTab(tab_channels, texts::TAB_CHANNELS);
    tabview->addTab(tab_all_orders, texts::TAB_ALL_ORDERS);
    tabview->addTab(tab_orphans, texts::TAB_ORPHANS);
    tabview->setCurrentIndex(0);
    _init_tabs();
    return tabview;
}

// The window owns the four models as their parent. Only the discrepancy and all-orders views get a
// vertical scroll bar.
void PalvenorApp::_init_tabs() {
    model_disc_ = new DiscrepancyTableModel(this);
    model_ch_ = new ChannelTableModel(this);
    model_all_ = new AllOrdersTableModel(this);
    model_orp_ = new OrphanTableModel(this);
    tree_disc = build_result_view(tab_discrepancies, model_disc_, true);
    tree_disc->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_ch = build_result_view(tab_channels, model_ch_, false);
    tree_all = build_result_view(tab_all_orders, model_all_, true);
    tree_orp = build_result_view(tab_orphans, model_orp_, false);
    tree_disc->setObjectName(QStringLiteral("tree_disc"));
    tree_ch->setObjectName(QStringLiteral("tree_ch"));
    tree_all->setObjectName(QStringLiteral("tree_all"));
    tree_orp->setObjectName(QStringLiteral("tree_orp"));
}

// Fills page with a single view over model, with column widths taken from model->columns().
// scroll_bar decides both the vertical bar and the right margin.
QTreeView* PalvenorApp::build_result_view(QWidget* page, ResultTableModel* model, bool scroll_bar) {
    auto* layout = new QHBoxLayout(page);
    // A view with a scroll bar sits flush against it on the right.
    layout->setContentsMargins(4, 4, scroll_bar ? 0 : 4, 4);
    layout->setSpacing(0);

    auto* view = new QTreeView(page);
    // A dynamic property that a style sheet can match to style all result views at once.
    view->setProperty("resultView", true);
    view->setModel(model);
    // Uniform rows keep attaching and scrolling a long list cheap.
    view->setUniformRowHeights(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // With sorting, clicking and moving all off, rows and columns stay in the model's order.
    view->setSortingEnabled(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAllColumnsShowFocus(true);
    view->setTextElideMode(Qt::ElideRight);
    view->setVerticalScrollBarPolicy(scroll_bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Columns are laid out at their set widths with the last one stretched;
    // none of the lists scrolls sideways.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QHeaderView* header = view->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignCenter);
    // Interactive sections keep the set widths while the user can still drag them.
    header->setSectionResizeMode(QHeaderView::Interactive);
    const auto& columns = model->columns();
    // Widths are set by index: a model listing 5 columns sets sections 0 to 4, and the last one
    // still stretches to fill the rest of the width.
    for (size_t i = 0; i < columns.size(); ++i) view->setColumnWidth(static_cast<int>(i), columns[i].width);

    layout->addWidget(view, 1);
    return view;
}

// A fixed-height bar with the status label taking all spare width and the note on the right
// keeping its natural size.
QWidget* PalvenorApp::build_bottom_bar() {
    auto* bottom_bar = make_frame(this, "bottom_bar");
    bottom_bar->setFixedHeight(theme::BOTTOM_BAR_HEIGHT);
    auto* row = new QHBoxLayout(bottom_bar);
    row->setContentsMargins(16, 4, 16, 4);
    lbl_status = make_label(bottom_bar, "lbl_status", texts::STATUS_READY);
    // A long status text never forces the window wider.
    lbl_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(lbl_status, 1);
    row->addWidget(make_label(bottom_bar, "lbl_safe", texts::SAFE_NOTE));
    return bottom_bar;
}
