// The house's layers, read from the sources: a layer includes only itself
// and the layers before it, and only a gui/ folder includes a widget header
// or another layer's gui/ header.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

// A file under src/<layer>/ may include a quoted header only of a layer at its own index or lower.
// A file or target whose first path part is not listed here is not checked.
const QStringList kOrder = {"platform", "data", "ksg", "card", "cost", "accounts", "exchange", "batch", "app"};

// TAVEN_SOURCE_DIR must expand to a string literal, since it is joined to "/src" by literal
// concatenation.
QString sourceRoot() { return QStringLiteral(TAVEN_SOURCE_DIR "/src"); }

// Every header name of the QtWidgets module ("QWidget", "qwidget.h").
QSet<QString> widgetHeaders()
{
    QSet<QString> names;
    QDirIterator it(QStringLiteral(TAVEN_QT_WIDGETS_INCLUDE_DIR), QDir::Files);
    while (it.hasNext()) {
        it.next();
        names.insert(it.fileName());
    }
    // QtWidgets is added by name, so an include of <QtWidgets> counts whether or not the folder
    // listing holds that name.
    names.insert(QStringLiteral("QtWidgets"));
    return names;
}

struct Include {
    QString file;   // relative to src/
    int line = 0;
    QString target; // what is included, without quotes or brackets
    bool angled = false;
};

std::vector<Include> includesOfTree()
{
    // Captures the opening bracket or quote and the target. Only a directive whose '#' opens the
    // line, after any whitespace, is seen.
    static const QRegularExpression re(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
    std::vector<Include> out;
    const QDir root(sourceRoot());
    QDirIterator it(sourceRoot(), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int n = 0;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine());
            ++n;
            const auto m = re.match(line);
            if (m.hasMatch())
                out.push_back({root.relativeFilePath(path), n, m.captured(2), m.captured(1) == QLatin1String("<")});
        }
    }
    return out;
}

// The slash before gui is needed, so a path that begins with "gui/" does not count as a gui
// folder.
bool inGuiFolder(const QString& relative) { return relative.contains(QLatin1String("/gui/")); }

QString where(const Include& i) { return QStringLiteral("%1:%2 includes %3").arg(i.file).arg(i.line).arg(i.target); }

} // namespace

TEST(Layers, NoIncludeRunsUpTheOrder)
{
    QStringList faults;
    for (const Include& i : includesOfTree()) {
        if (i.angled)
            continue;
        // The layer is the first path part: "platform/gui/RunButtons.h" gives platform, index 0.
        const int own = kOrder.indexOf(i.file.section(QLatin1Char('/'), 0, 0));
        const int used = kOrder.indexOf(i.target.section(QLatin1Char('/'), 0, 0));
        if (own < 0 || used < 0)
            continue;
        if (used > own)
            faults << where(i);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(Layers, WidgetsOnlyUnderGuiFolders)
{
    const QSet<QString> widgets = widgetHeaders();
    ASSERT_TRUE(widgets.contains(QStringLiteral("QWidget"))) << "QtWidgets headers not found";
    QStringList faults;
    for (const Include& i : includesOfTree()) {
        if (inGuiFolder(i.file))
            continue;
        const QString name = i.target.section(QLatin1Char('/'), -1);
        // An angled header is matched by its last path part against the QtWidgets names, or by a
        // QtWidgets/ prefix.
        const bool widgetHeader = i.angled && (widgets.contains(name) || i.target.startsWith(QLatin1String("QtWidgets/")));
        // Any quoted include of a gui/ header is a fault outside gui folders, whatever layer it
        // belongs to.
        const bool guiHeader = !i.angled && inGuiFolder(i.target);
        if (widgetHeader || guiHeader)
            faults << where(i);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}
