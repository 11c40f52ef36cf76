#pragma once

#include <QMainWindow>

#include <memory>

class TWAppContext;
class ViewController;

namespace Ui {
class MainWindow;
}

// The main window, loaded from its layout: the menu bar, whose items carry
// their command ("selector") and tag as properties, and the ViewController
// with the tables, detail fields and folder buttons, handed the start-up context.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(TWAppContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    ViewController* viewController() const;

private:
    std::unique_ptr<Ui::MainWindow> m_ui;
};
