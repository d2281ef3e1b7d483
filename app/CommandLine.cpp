// What the command line asks before any window: the usage, the version, or a start.
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace commandLine {
namespace {

/// Qt 6.4's own options, of its GUI and Widgets libraries and of its X11 plugin: they reach the
/// application object untouched, as they would without our reading.
struct QtOption {
    const char* Name;
    bool TakesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"testability", false},
    {"qmljsdebugger", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"nograb", false},
    {"dograb", false},
};

const QString kUsage = QStringLiteral(
    "Использование: hoplet [-h | -v] [параметры Qt]\n"
    "Хоплет: головоломка с шариками на доске-кресте в круглом окне.\n"
    "\n"
    "  -h, --help       показать эту справку\n"
    "  -v, --version    показать версию игры\n"
    "\n"
    "Действуют и параметры Qt, например -platform ИМЯ (xcb или wayland),\n"
    "-display ДИСПЛЕЙ, -style СТИЛЬ, -reverse. Подробнее: man 6 hoplet\n");

/// An option's name as the parser knows it: without its dashes and any "=value".
QString Bare(const QString& arg) {
    QString bare = arg.section(u'=', 0, 0);
    while (bare.startsWith(u'-')) bare.remove(0, 1);
    return bare;
}

/// The argument, as the player wrote it, that gave the option `name`.
QString AsWritten(const QStringList& arguments, const QString& name) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(u'-') && Bare(arguments[i]) == name) return arguments[i];
    return u'-' + name;
}

/// The parser's faults other than an unknown option: a value given to an option that takes
/// none ("--help=x"), or an option that takes a value given last, without one.
QString ValueFault(const QCommandLineParser& parser, const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg.startsWith(u'-') && arg.contains(u'=') && parser.isSet(Bare(arg)) &&
            parser.values(Bare(arg)).isEmpty())
            return QStringLiteral("параметр «%1» не принимает значения").arg(arg);
    }
    return QStringLiteral("у параметра «%1» нет значения").arg(arguments.last());
}

}  // namespace

Answer Read(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are words after one dash: "-platform" is one option, not eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.Name));
        if (qt.TakesValue) option.setValueName(QStringLiteral("value"));
        parser.addOption(option);
    }

    QStringList faults;
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        for (const QString& name : unknown)
            faults << QStringLiteral("неизвестный параметр «%1»").arg(AsWritten(arguments, name));
        if (unknown.isEmpty()) faults << ValueFault(parser, arguments);
    }
    for (const QString& extra : parser.positionalArguments())
        faults << QStringLiteral("лишний аргумент «%1»: игра не принимает аргументов").arg(extra);
    if (!faults.isEmpty()) {
        QString err;
        for (const QString& fault : faults) err += QStringLiteral("hoplet: ") + fault + u'\n';
        err += QStringLiteral("Параметры игры: hoplet --help\n");
        return {false, 2, {}, err};
    }
    if (parser.isSet(help)) return {false, 0, kUsage, {}};
    if (parser.isSet(version))
        return {false,
                0,
                QStringLiteral("hoplet %1.%2.%3\n")
                    .arg(HOPLET_VERSION_MAJOR)
                    .arg(HOPLET_VERSION_MINOR)
                    .arg(HOPLET_VERSION_PATCH),
                {}};
    return {};
}

}  // namespace commandLine
