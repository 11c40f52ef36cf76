#pragma once

#include <QMainWindow>

#include <memory>

class ViewController;

namespace Ui {
class MainWindow;
}

// The main window, loaded from its layout: the menu bar, whose items carry
// their command ("selector") and tag as properties, and the ViewController
// with the tables, detail fields and folder buttons.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    ViewController* viewController() const;

private:
    std::unique_ptr<Ui::MainWindow> m_ui;
};
