#pragma once
// Every shared view component in one include, for pages.
//
// Conventions the components share:
// - Parameters follow the order the components are documented with; widgets
//   passed in (bodies, actions, children) are taken over by the component.
// - Callbacks are std::function; an empty one makes the control inert.
// - Components show what their owner passes and keep no data of their own:
//   refresh them through their setters (setValue, setSelectedKey, setTitle...)
//   when the store notifies. ErpDropdown in particular keeps showing the value
//   it was given until setValue is called, also after the user picks an entry.
// - Every text that may come from the server, a file or a person is shown as
//   plain text.
// - Icons are tinted to the colour each component draws them in, so any
//   single-colour QIcon works; ErpIcons::glyph gives a small built-in set.
#include "theme/erp_avatar_circle.h"
#include "theme/erp_busy_spinner.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_card.h"
#include "theme/erp_choice_chip.h"
#include "theme/erp_data_table_scroll.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_flow_layout.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_labeled_field.h"
#include "theme/erp_multiline_field.h"
#include "theme/erp_network_image.h"
#include "theme/erp_notice_host.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_segmented_control.h"
#include "theme/erp_text_field.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/erp_toggle_switch.h"
#include "theme/erp_whatsapp_icon.h"
#include "theme/status_pill.h"
#include "theme/web_blue_card.h"
#include "theme/web_kpi_cards.h"
#include "theme/web_outline_card.h"
#include "theme/web_page_header.h"
#include "theme/web_responsive_grid.h"
#include "theme/web_square_action_button.h"
#include "theme/web_tab_strip.h"
