namespace services_placeholder { int unused() { return 0; } }
