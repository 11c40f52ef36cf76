// tarnwick-screenshot: opens the Tarnwick window on the current home, drives it
// to a scene (a device and an application chosen, the filter typed, the
// application row's context menu open, or one of its viewers) and saves it as a PNG file.
#include "DesktopProgram.h"
#include "ScreenshotSession.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    // Has to exist before the parser processes its arguments and before any widget is created.
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves a picture of the Tarnwick window showing a chosen scene."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The PNG file to write."));
    const QCommandLineOption device(QStringLiteral("device"), QStringLiteral("The device to select (name or UID)."),
                                    QStringLiteral("device"));
    const QCommandLineOption app(QStringLiteral("app"), QStringLiteral("The application to select (name or identifier)."),
                                 QStringLiteral("application"));
    const QCommandLineOption filter(QStringLiteral("filter"), QStringLiteral("The filter text to type."),
                                    QStringLiteral("text"));
    const QCommandLineOption contextMenu(QStringLiteral("context-menu"),
                                         QStringLiteral("Open the application row's context menu."));
    const QCommandLineOption viewer(QStringLiteral("viewer"),
                                    QStringLiteral("Picture the application's viewer instead: preferences or database."),
                                    QStringLiteral("viewer"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("The window's size, as WIDTHxHEIGHT."),
                                  QStringLiteral("size"));
    parser.addOptions({device, app, filter, contextMenu, viewer, size});
    parser.process(application);
    // showHelp() exits the process with status 2 and does not return, so the code below can count
    // on checked arguments.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    // "800x600" splits into two numbers. "800" gives one part and is refused before dimensions[1]
    // is read; "800xabc" is refused because toInt() returns 0 for text that is no number.
    const QStringList dimensions = parser.value(size).split(u'x');
    if (parser.isSet(size) && (dimensions.size() != 2 || dimensions[0].toInt() <= 0 || dimensions[1].toInt() <= 0))
        parser.showHelp(2);
    // Left out, the option passes, and its empty value later means that no viewer is opened.
    if (parser.isSet(viewer) && !QStringList{QStringLiteral("preferences"), QStringLiteral("database")}.contains(parser.value(viewer)))
        parser.showHelp(2);

    DesktopProgram program(TWLocations::fromEnvironment());
    if (parser.isSet(size))
        program.window().resize(dimensions[0].toInt(), dimensions[1].toInt());
    // The scene is filled by position, so these values must keep the order of the fields in Scene;
    // swapped strings would still compile. The session starts listening in its constructor and is
    // therefore created before launch(). Declared after the program, it is also destroyed first,
    // together with the menu it owns.
    const ScreenshotSession session(&program.window(),
                                    {parser.value(device), parser.value(app), parser.value(filter), parser.isSet(contextMenu),
                                     parser.value(viewer)},
                                    parser.positionalArguments().first());
    program.launch();
    // The status comes from the session's capture(): 0 once the picture is saved, otherwise 1.
    return application.exec();
}
