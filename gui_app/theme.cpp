/*
 * Sets the application's look in one pass: apply installs the Fusion style, a dark palette, a base
 * font and one style sheet built by style_sheet. The palette covers widgets the sheet leaves
 * unstyled and supplies the disabled text colours. The sheet targets widgets by object name and,
 * for the status labels and result views, by dynamic property, so those widgets must carry the
 * matching name or property. set_style_property is the runtime half: after a property used in a
 * selector changes, it re-polishes the widget so the matching rule takes effect.
 */
#include "theme.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace palvenor::gui::theme {

namespace {

// Blue accent and the neutral tones of the dark appearance.
constexpr const char* ACCENT = "#2563EB";
constexpr const char* ACCENT_HOVER = "#1D4ED8";
constexpr const char* GREEN = "#059669";
constexpr const char* GREEN_HOVER = "#10B981";
constexpr const char* GREEN_DEEP_HOVER = "#047857";
constexpr const char* GREY_BUTTON = "#334155";
constexpr const char* GREY_BUTTON_HOVER = "#475569";
// DISABLED_BG and DISABLED_TEXT feed both every button's disabled rule and the palette's Disabled
// group, so widgets outside the sheet grey out the same way.
constexpr const char* DISABLED_BG = "#1E293B";
constexpr const char* DISABLED_TEXT = "#64748B";
constexpr const char* BODY_TEXT = "#E2E8F0";

// A button's fill, hover fill and text colour, and the one disabled look
// (the disabled rule must name the button to outrank its own fill).
QString button_rule(const char* name, const char* bg, const char* hover, const char* text) {
    // The single multi-argument arg fills %1 to %6 in one pass, so a value containing a percent
    // sign is not substituted again. %1, the button name, appears in all three rules. For example,
    // button_rule("btn_export", GREEN, GREEN_HOVER, WHITE_TEXT) yields the normal, hover and
    // disabled rules for QPushButton#btn_export.
    return QStringLiteral("QPushButton#%1 { background-color: %2; color: %4; }\n"
                          "QPushButton#%1:hover { background-color: %3; }\n"
                          "QPushButton#%1:disabled { background-color: %5; color: %6; }\n")
        .arg(QLatin1String(name), QLatin1String(bg), QLatin1String(hover), QLatin1String(text),
             QLatin1String(DISABLED_BG), QLatin1String(DISABLED_TEXT));
}

}  // namespace

QFont base_font() {
    QFont font;
    // setFamilies gives a fallback list: Qt uses the first family it finds and moves down the list
    // for glyphs that family lacks.
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans CJK SC")});
    // A point size. The pixel font-size values in style_sheet replace it on the labels, buttons
    // and tabs that name one.
    font.setPointSize(9);
    return font;
}

QPalette dark_palette() {
    // Starts from a default QPalette, so any role not set below keeps the default for the active
    // style.
    QPalette p;
    const QColor window(HEADER_BG), base(BOX_BG), text(BODY_TEXT), disabled(DISABLED_TEXT);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(PANEL_BG));
    p.setColor(QPalette::ToolTipBase, QColor(PANEL_BG));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, QColor(ROW_TEXT));
    p.setColor(QPalette::Button, QColor(GREY_BUTTON));
    p.setColor(QPalette::ButtonText, QColor(BRIGHT_TEXT));
    p.setColor(QPalette::BrightText, QColor(WHITE_TEXT));
    p.setColor(QPalette::Highlight, QColor(SELECTED_BG));
    p.setColor(QPalette::HighlightedText, QColor(SELECTED_TEXT));
    p.setColor(QPalette::Link, QColor(TITLE_TEXT));
    p.setColor(QPalette::Light, QColor(GREY_BUTTON_HOVER));
    p.setColor(QPalette::Midlight, QColor(GREY_BUTTON));
    p.setColor(QPalette::Mid, QColor(BOX_BG));
    p.setColor(QPalette::Dark, QColor(HEADER_BG));
    p.setColor(QPalette::Shadow, QColor(MAIN_BG));
    // The Disabled group overrides the three text roles with one colour and Button with
    // DISABLED_BG, so disabled widgets not covered by button_rule match its look.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(DISABLED_BG));
    return p;
}

QString style_sheet() {
    // Rules are appended in sections, each with its own arg call, because every section numbers
    // its placeholders from %1.
    QString css;
    // Frames of the layout.
    css += QStringLiteral(
               "QFrame#header_frame, QFrame#bottom_bar { background-color: %1; border: none; border-radius: 0px; }\n"
               "QFrame#main_container { background-color: %2; border: none; border-radius: 6px; }\n"
               "QFrame#files_frame { background-color: %3; border: none; border-radius: 12px; }\n"
               "QFrame#rail1_box, QFrame#rail2_box { background-color: %4; border: 1px solid %5; border-radius: 10px; }\n"
               "QFrame#metric_card { background-color: %3; border: 1px solid %6; border-radius: 10px; }\n"
               "QFrame#metric_card QLabel { border: none; background: transparent; }\n"
               "QFrame#title_container, QFrame#top_btn_frame, QFrame#files_grid, QFrame#exec_bar,\n"
               "QFrame#rail1_header, QFrame#rail2_header, QFrame#metrics_container { background: transparent; border: none; }\n")
               .arg(QLatin1String(HEADER_BG), QLatin1String(MAIN_BG), QLatin1String(PANEL_BG), QLatin1String(BOX_BG),
                    QLatin1String(BOX_BORDER), QLatin1String(CARD_BORDER));

    // Labels. Font sizes are pixel heights; the family list comes from the
    // application font, which a style-sheet size or weight keeps.
    css += QStringLiteral(
               "QLabel { background: transparent; }\n"
               "QLabel#title_label { font-size: 20px; font-weight: bold; color: %1; }\n"
               "QLabel#subtitle_label { font-size: 11px; color: %2; }\n"
               "QLabel#rail1_title, QLabel#rail2_title { font-size: 13px; font-weight: bold; }\n"
               "QLabel#rail1_title { color: %3; }\n"
               "QLabel#rail2_title { color: %4; }\n"
               "QLabel#lbl_orders_status, QLabel#lbl_stmts_status { font-size: 11px; color: %2; }\n"
               "QLabel#lbl_orders_status[loaded=\"true\"], QLabel#lbl_stmts_status[loaded=\"true\"] { color: %5; }\n"
               "QLabel#lbl_orders_path, QLabel#lbl_stmts_path { font-size: 11px; color: %6; }\n"
               "QLabel#card_title { font-size: 11px; color: %2; }\n"
               "QLabel#card_value { font-size: 14px; font-weight: bold; }\n"
               "QLabel#lbl_status { font-size: 11px; color: %2; }\n"
               "QLabel#lbl_safe { font-size: 11px; color: %7; }\n")
               .arg(QLatin1String(TITLE_TEXT), QLatin1String(MUTED_TEXT), QLatin1String(ORDERS_TITLE_TEXT),
                    QLatin1String(STMTS_TITLE_TEXT), QLatin1String(LOADED_TEXT), QLatin1String(DIM_TEXT),
                    QLatin1String(SAFE_TEXT));

    // Buttons: flat rounded fills with a hover colour; one disabled look.
    css += QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; padding: 4px 14px; }\n"
        "QPushButton#btn_load_demo, QPushButton#btn_export { font-size: 12px; font-weight: bold; min-height: 28px; }\n"
        "QPushButton#btn_pick_orders, QPushButton#btn_pick_stmts { font-size: 11px; }\n"
        "QPushButton#btn_run_reconcile { font-size: 13px; font-weight: bold; }\n");
    // These rules follow the shared QPushButton rule and add fill, hover and disabled colours by
    // object name. btn_pick_stmts shares GREEN with btn_export but uses a deeper hover colour.
    css += button_rule("btn_load_demo", GREY_BUTTON, GREY_BUTTON_HOVER, BRIGHT_TEXT);
    css += button_rule("btn_export", GREEN, GREEN_HOVER, WHITE_TEXT);
    css += button_rule("btn_pick_orders", ACCENT, ACCENT_HOVER, WHITE_TEXT);
    css += button_rule("btn_pick_stmts", GREEN, GREEN_DEEP_HOVER, WHITE_TEXT);
    css += button_rule("btn_run_reconcile", ACCENT, ACCENT_HOVER, WHITE_TEXT);

    // Tab view.
    css += QStringLiteral(
               "QTabWidget#tabview::pane { background-color: %1; border: none; border-radius: 12px; top: -1px; }\n"
               "QTabWidget#tabview > QTabBar::tab { background-color: %2; color: %3; font-size: 12px;"
               " padding: 6px 16px; margin-right: 2px; border-top-left-radius: 8px; border-top-right-radius: 8px; }\n"
               "QTabWidget#tabview > QTabBar::tab:selected { background-color: %4; color: %5; font-weight: bold; }\n"
               "QTabWidget#tabview > QTabBar::tab:hover:!selected { background-color: %6; }\n")
               .arg(QLatin1String(PANEL_BG), QLatin1String(BOX_BG), QLatin1String(MUTED_TEXT), QLatin1String(ACCENT),
                    QLatin1String(WHITE_TEXT), QLatin1String(GREY_BUTTON));

    // Result views: only palette-like properties on the view itself, so the
    // view keeps its fast path for uniform rows.
    css += QStringLiteral(
               "QTreeView[resultView=\"true\"] { background-color: %1; color: %2; border: none; font-size: 9pt;"
               " selection-background-color: %3; selection-color: %4; outline: 0; }\n"
               "QTreeView[resultView=\"true\"] QHeaderView::section { background-color: %5; color: %6; font-size: 9pt;"
               " font-weight: bold; border: none; border-right: 1px solid %1; padding: 4px 6px; }\n"
               "QTreeView[resultView=\"true\"] QScrollBar:vertical { background: %5; width: 12px; margin: 0px; }\n"
               "QTreeView[resultView=\"true\"] QScrollBar::handle:vertical { background: %7; min-height: 24px;"
               " border-radius: 5px; margin: 1px; }\n"
               "QTreeView[resultView=\"true\"] QScrollBar::add-line:vertical,"
               " QTreeView[resultView=\"true\"] QScrollBar::sub-line:vertical { height: 0px; }\n"
               "QTreeView[resultView=\"true\"] QScrollBar:horizontal { background: %5; height: 12px; margin: 0px; }\n"
               "QTreeView[resultView=\"true\"] QScrollBar::handle:horizontal { background: %7; min-width: 24px;"
               " border-radius: 5px; margin: 1px; }\n"
               "QTreeView[resultView=\"true\"] QScrollBar::add-line:horizontal,"
               " QTreeView[resultView=\"true\"] QScrollBar::sub-line:horizontal { width: 0px; }\n")
               .arg(QLatin1String(ROW_BG), QLatin1String(ROW_TEXT), QLatin1String(SELECTED_BG),
                    QLatin1String(SELECTED_TEXT), QLatin1String(HEADING_BG), QLatin1String(HEADING_TEXT),
                    QLatin1String(GREY_BUTTON));

    // Message boxes and file dialogs get PANEL_BG rather than the palette's Window colour,
    // HEADER_BG.
    css += QStringLiteral("QMessageBox, QFileDialog { background-color: %1; }\n").arg(QLatin1String(PANEL_BG));
    return css;
}

void apply(QApplication& app) {
    // Fusion draws its controls from the palette, which lets the dark palette set next take effect
    // on every platform.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(dark_palette());
    app.setFont(base_font());
    // Set last. Its rules change sizes and weights, while the family list comes from the font set
    // just before.
    app.setStyleSheet(style_sheet());
}

void set_style_property(QWidget* widget, const char* name, bool value) {
    // Changing a property alone does not re-evaluate style-sheet selectors. unpolish and polish
    // make the style recompute rules such as the loaded label colour, and update repaints with the
    // result. The widget must be non-null, and an unchanged value still triggers a re-polish.
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace palvenor::gui::theme
