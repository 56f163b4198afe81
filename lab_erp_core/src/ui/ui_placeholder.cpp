namespace ui_placeholder { int unused() { return 0; } }
