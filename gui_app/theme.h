#pragma once
// The window's appearance: the colours, the font family list, the dark
// palette and the one application style sheet. Widgets are styled through
// their object names and a few dynamic properties; nothing else in the
// client names a colour.

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace palvenor::gui::theme {

// Surfaces.
inline constexpr const char* HEADER_BG = "#0F172A";
inline constexpr const char* MAIN_BG = "#090D16";
inline constexpr const char* PANEL_BG = "#111827";
inline constexpr const char* BOX_BG = "#1E293B";
inline constexpr const char* BOX_BORDER = "#334155";

// Texts.
inline constexpr const char* TITLE_TEXT = "#38BDF8";
inline constexpr const char* MUTED_TEXT = "#94A3B8";
inline constexpr const char* DIM_TEXT = "#64748B";
inline constexpr const char* BRIGHT_TEXT = "#F8FAFC";
inline constexpr const char* WHITE_TEXT = "#FFFFFF";
inline constexpr const char* ORDERS_TITLE_TEXT = "#60A5FA";
inline constexpr const char* STMTS_TITLE_TEXT = "#34D399";
inline constexpr const char* LOADED_TEXT = "#34D399";
inline constexpr const char* SAFE_TEXT = "#10B981";

// Metric cards: value colours and border colours.
inline constexpr const char* CARD_BORDER = "#1E293B";
inline constexpr const char* GMV_VALUE = "#94A3B8";
inline constexpr const char* RECEIVED_VALUE = "#38BDF8";
inline constexpr const char* PROFIT_VALUE = "#34D399";
inline constexpr const char* MISSING_VALUE = "#F87171";
inline constexpr const char* MISSING_BORDER = "#991B1B";
inline constexpr const char* FEE_DISC_VALUE = "#FBBF24";
inline constexpr const char* FEE_DISC_BORDER = "#92400E";
inline constexpr const char* REFUND_VALUE = "#C084FC";

// Result views.
inline constexpr const char* ROW_BG = "#1E293B";
inline constexpr const char* ROW_TEXT = "#F8FAFC";
inline constexpr const char* HEADING_BG = "#0F172A";
inline constexpr const char* HEADING_TEXT = "#38BDF8";
inline constexpr const char* SELECTED_BG = "#2563EB";
inline constexpr const char* SELECTED_TEXT = "#FFFFFF";
inline constexpr int ROW_HEIGHT = 24;

// Window geometry.
inline constexpr int WINDOW_WIDTH = 1200;
inline constexpr int WINDOW_HEIGHT = 820;
inline constexpr int MIN_WIDTH = 1050;
inline constexpr int MIN_HEIGHT = 720;
inline constexpr int HEADER_HEIGHT = 70;
inline constexpr int BOTTOM_BAR_HEIGHT = 32;

// Dynamic property of the two track status labels: "true" once a table is loaded.
inline constexpr const char* LOADED_PROPERTY = "loaded";

// "微软雅黑" first, then the fallbacks the setup installs. The order matters:
// the emoji font must come after the text fonts (or digits turn into wide
// emoji) and before any other CJK font (or ⚠ is drawn in monochrome).
QFont base_font();

QPalette dark_palette();
QString style_sheet();

// Fusion style, dark palette, font and style sheet for the whole application.
// Call once, before the first widget is created.
void apply(QApplication& app);

// Sets a dynamic property and re-polishes the widget so the style sheet's
// property selectors take effect.
void set_style_property(QWidget* widget, const char* name, bool value);

}  // namespace palvenor::gui::theme
