#include "DesktopProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    DesktopProgram program(TWLocations::fromEnvironment());
    program.launch();
    return application.exec();
}
