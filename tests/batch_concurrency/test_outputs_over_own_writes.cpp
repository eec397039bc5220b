// An output over writes of the connection's own transaction not yet
// committed reads in that transaction and shows them, whatever outputs ran
// in it before; an output over none reads in a snapshot. Each output with a
// total (the statistics browser's bars, the registry workbook, the XML pair)
// after an own write, after an output and then an own write, and with
// nothing written. Runs embedded and on the server pass.

#include "batch/Selection.h"
#include "batch/StatBrowser.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange_concurrency/AccountOutputsFixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace taven;
using namespace taven::outputtest;

namespace {

enum class Output { StatisticsBars, RegistryWorkbook, XmlPair };
enum class Before { OwnWrite, OutputThenOwnWrite, NothingWritten };

struct Row {
    Output output;
    Before before;
};

// What an output showed: its total, and whether it read in a snapshot.
struct Shown {
    double total = 0;
    bool snapshot = false;
};

class OutputsOverOwnWrites : public AccountOutputs, public ::testing::WithParamInterface<Row> {
protected:
    // Whether the connection's statements run in a snapshot now.
    bool readsInASnapshot()
    {
        return sql::scalar(db.db(),
                           QStringLiteral("select rdb$get_context('SYSTEM', 'ISOLATION_LEVEL') from rdb$database"))
                   .toString()
                   .trimmed()
               == QStringLiteral("SNAPSHOT");
    }

    // Runs the output; `meanwhile` runs between its reads, where the output
    // lets a test in (the workbook after its list, the pair after its cases).
    Shown show(Output output, const std::function<void()>& meanwhile)
    {
        Shown shown;
        bool placed = false;
        const auto between = [&] {
            if (placed)
                return;
            placed = true;
            shown.snapshot = readsInASnapshot();
            meanwhile();
        };
        switch (output) {
        case Output::StatisticsBars: {
            // The bars of a selection of every case. They let no test in
            // between their reads: the articles statement tells instead
            // whether they read in a snapshot.
            SelectionSql selection = buildSelectionSql({}, kLpu);
            selection.articles = {QStringLiteral("select iif(rdb$get_context('SYSTEM', 'ISOLATION_LEVEL') = 'SNAPSHOT',"
                                                 " 1, 0), 0, 0, 0, 0, 0 from rdb$database"),
                                  {}};
            const StatBars bars = selectionBars(db.connection(), selection, 0);
            EXPECT_TRUE(bars.money.startsWith(QStringLiteral("На сумму: "))) << bars.money.toStdString();
            shown.total = bars.money.section(u':', 1).trimmed().toDouble();
            shown.snapshot = bars.art9 == QStringLiteral("Статья 9: 1.00");
            return shown;
        }
        case Output::RegistryWorkbook: {
            const RegistryProgress afterTheList = [&](int done, int total) {
                if (done == total)
                    between();
            };
            const QString path = runAccountRegistry(dm, dialogs, settings, registryRequest(), afterTheList);
            EXPECT_TRUE(placed);
            if (path.isEmpty()) {
                ADD_FAILURE() << dialogs.texts().join(u'|').toStdString();
                return shown;
            }
            const WorkbookTotals totals = workbookTotals(path);
            EXPECT_NEAR(totals.list, totals.invoice, 0.005);
            EXPECT_NEAR(totals.certificate, totals.invoice, 0.005);
            shown.total = totals.invoice;
            return shown;
        }
        case Output::XmlPair: {
            SourceWithACommitAfterTheCases source(db.db(), between);
            AccountXmlExport exporter(source, QStringLiteral("63"), {kLpu}, &dialogs);
            const QString folder = db.folder() + QStringLiteral("/xml") + QString::number(++pairs);
            EXPECT_TRUE(QDir().mkpath(folder));
            const AccountXmlOutcome written = exporter.WriteAccountXml(regtest::fixtureAccount(), folder);
            EXPECT_TRUE(placed);
            if (!written.ok) {
                ADD_FAILURE() << written.message.toStdString();
                return shown;
            }
            shown.total = xmlTotals(written.dataPath).summav;
            return shown;
        }
        }
        return shown;
    }

    // The organisation's cases as committed: what the other clerk sees.
    double committedTotal()
    {
        return sql::scalar(other->database(), QStringLiteral("select sum(SUMMA) from PACIENT where LPU = ?"), {kLpu})
            .toDouble();
    }

    int pairs = 0;
};

TEST_P(OutputsOverOwnWrites, ShowTheOwnWritesElseReadInASnapshot)
{
    const Row row = GetParam();
    const auto nothing = [] {};
    ASSERT_NEAR(committedTotal(), kAccountTotal, 0.005);  // every case of the organisation is in the account
    switch (row.before) {
    case Before::OutputThenOwnWrite:
        EXPECT_TRUE(show(row.output, nothing).snapshot);  // nothing written yet
        [[fallthrough]];
    case Before::OwnWrite: {
        repriceOn(db.db());
        const Shown shown = show(row.output, nothing);
        EXPECT_FALSE(shown.snapshot);
        EXPECT_NEAR(shown.total, kAccountTotal + kRepricing, 0.005);
        // It committed nothing: the other clerk sees the case as it was.
        EXPECT_NEAR(committedTotal(), kAccountTotal, 0.005);
        break;
    }
    case Before::NothingWritten: {
        // The other clerk's repricing, committed between the output's reads,
        // does not reach it.
        const Shown shown = show(row.output, [this] { reprice(); });
        EXPECT_TRUE(shown.snapshot);
        EXPECT_NEAR(shown.total, kAccountTotal, 0.005);
        break;
    }
    }
}

std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    static const char* outputs[] = {"StatisticsBars", "RegistryWorkbook", "XmlPair"};
    static const char* befores[] = {"AfterAnOwnWrite", "AfterAnOutputAndAnOwnWrite", "WithNothingWritten"};
    return std::string(outputs[int(info.param.output)]) + "_" + befores[int(info.param.before)];
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputsOverOwnWrites,
    ::testing::Values(Row{Output::StatisticsBars, Before::OwnWrite},
                      Row{Output::StatisticsBars, Before::OutputThenOwnWrite},
                      Row{Output::StatisticsBars, Before::NothingWritten},
                      Row{Output::RegistryWorkbook, Before::OwnWrite},
                      Row{Output::RegistryWorkbook, Before::OutputThenOwnWrite},
                      Row{Output::RegistryWorkbook, Before::NothingWritten},
                      Row{Output::XmlPair, Before::OwnWrite}, Row{Output::XmlPair, Before::OutputThenOwnWrite},
                      Row{Output::XmlPair, Before::NothingWritten}),
    rowName);

} // namespace
