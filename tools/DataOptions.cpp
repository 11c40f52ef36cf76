/*
 * Turns the tool's arguments into one request and builds its help, version and refusal texts. The
 * constructor parses the options and hands the positional arguments to misfit, which either
 * returns the reason for a refusal or sets the request and, for a load, the package. The option
 * values are read from the same parser later, through the option members registered with it.
 */
#include "DataOptions.h"

#include "Bundle.h"
#include "Formatter.h"

namespace {

const QString kProgram = QStringLiteral("tarnwick-data");

QString usageLines()
{
    // Ends without a line break: helpText and refusalText each supply the one that follows.
    return Formatter::format("Usage: %@ save  --device UDID --app BUNDLE_ID [--to DIR] [--json]\n"
                             "       %@ load  --device UDID --app BUNDLE_ID PACKAGE [--force] [--json]\n"
                             "       %@ reset --device UDID --app BUNDLE_ID [--force] [--json]",
                             kProgram, kProgram, kProgram);
}

}

DataOptions::DataOptions(const QStringList& arguments)
    : m_device(QStringLiteral("device"), QStringLiteral("The simulator device, by its UDID."), QStringLiteral("UDID"))
    , m_app(QStringLiteral("app"), QStringLiteral("The application, by its bundle identifier."), QStringLiteral("BUNDLE_ID"))
    , m_to(QStringLiteral("to"), QStringLiteral("save: write the package into this folder instead of Downloads."),
           QStringLiteral("DIR"))
    , m_force(QStringLiteral("force"),
              QStringLiteral("load, reset: go ahead on a booted device, and load a package of another application."))
    , m_json(QStringLiteral("json"),
             QStringLiteral("Print one JSON object: {\"package\": path} for save, {\"backup\": path} for load and reset, "
                            "with the \"files\" and \"bytes\" copied."))
    , m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Print this help and exit."))
    , m_version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Print the version and exit."))
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Saves an application's simulator data as an app-data package, loads a package into it or resets it to\n"
        "what a fresh install has, as the Tarnwick window does. Load and reset first save the current data as a\n"
        "package in Downloads (loading that package undoes the change). HOME selects the home.\n"
        "\n"
        "Exit status: 0 when done, 1 when it failed and nothing was changed, 2 when the device or the application\n"
        "(or its data container) is not found, 3 when refused without --force, 64 when the command line is wrong."));
    m_parser.addOptions({m_device, m_app, m_to, m_force, m_json, m_help, m_version});
    // parse() only reports an error, where process() would print it and exit, so main keeps the
    // choice of status and stream. It skips the first element as the program's name, hence
    // kProgram in front.
    if (!m_parser.parse(QStringList{kProgram} + arguments)) {
        // m_request is Refused from its initializer, so storing the reason is enough.
        m_refusal = m_parser.errorText();
    } else if (m_parser.isSet(m_help)) {
        // Help and version come before the check of the command, so --help works alone or beside a
        // wrong command, and it wins over --version.
        m_request = Request::Help;
    } else if (m_parser.isSet(m_version)) {
        m_request = Request::Version;
    } else {
        m_refusal = misfit(m_parser.positionalArguments());
    }
}

QString DataOptions::misfit(const QStringList& positional)
{
    if (positional.isEmpty())
        return QStringLiteral("No command given.");
    const QString& command = positional.first();
    // Counts the command itself. For "load a b" there are three against 2, so at(2), b, is the
    // unexpected one; for "save x" it is at(1), x. An unknown command also gets 1 but is refused
    // before the number is used.
    const qsizetype wanted = command == QStringLiteral("load") ? 2 : 1;
    if (command != QStringLiteral("save") && command != QStringLiteral("load") && command != QStringLiteral("reset"))
        return Formatter::format("Unknown command '%@'.", command);
    // Only load can fall short: the list is not empty, and the other commands want 1.
    if (positional.size() < wanted)
        return QStringLiteral("load needs the PACKAGE to load.");
    if (positional.size() > wanted)
        return Formatter::format("Unexpected argument '%@'.", positional.at(wanted));
    if (!m_parser.isSet(m_device) || !m_parser.isSet(m_app))
        return QStringLiteral("Both --device and --app are needed.");
    if (command == QStringLiteral("save") && m_parser.isSet(m_force))
        return QStringLiteral("save takes no --force.");
    if (command != QStringLiteral("save") && m_parser.isSet(m_to))
        return Formatter::format("%@ takes no --to: its backup goes to Downloads.", command);
    // Set only after the checks above have passed, so a refused command line leaves m_request at
    // Refused.
    m_request = command == QStringLiteral("save") ? Request::Save
        : command == QStringLiteral("load")       ? Request::Load
                                                  : Request::Reset;
    if (m_request == Request::Load)
        m_package = positional.at(1);
    return QString();
}

QString DataOptions::helpText() const
{
    // The parser's own first line names no command; ours names them all.
    QString text = m_parser.helpText();
    // The cut keeps the line break of the parser's first line, which then ends the last usage
    // line.
    return usageLines() + text.mid(text.indexOf(u'\n'));
}

QString DataOptions::versionText()
{
    const std::shared_ptr<const Bundle> bundle = Bundle::mainBundle();
    return Formatter::format("%@ %@ (%@)\n", kProgram,
                             bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString(),
                             bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString());
}

QString DataOptions::refusalText() const
{
    // For the command frob the first line is "tarnwick-data: Unknown command 'frob'." The reason
    // is empty when the command line was accepted.
    return Formatter::format("%@: %@\n%@\nTry '%@ --help' for more information.\n", kProgram, m_refusal, usageLines(),
                             kProgram);
}
