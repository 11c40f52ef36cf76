/*
 * Builds the window from its layout and gives the ViewController its context before viewDidLoad
 * runs.
 */
#include "MainWindow.h"

#include "ui_MainWindow.h"

MainWindow::MainWindow(TWAppContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(this);
    m_ui->viewController->setContext(context);
    m_ui->viewController->viewDidLoad();
}

MainWindow::~MainWindow() = default;

ViewController* MainWindow::viewController() const
{
    return m_ui->viewController;
}
