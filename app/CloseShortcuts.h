#pragma once

class QWidget;

// Escape and the platform's Close keys (Ctrl+W) close a secondary window, as
// its users expect of a preferences or help window.
class CloseShortcuts {
public:
    CloseShortcuts() = delete;

    static void install(QWidget* window);
};
