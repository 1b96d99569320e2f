// The whole console's memory on the largest catalogue beside a bare Qt
// window: the development server with the large seed (20,000 channels, 500
// bundles) runs in this process; each round starts, in turn,
//   - a bare Qt window of the same size (bare_window), the yardstick,
//   - the console (console_memory_child) with the C library's allocator,
//   - the same console with the console's allocator (jemalloc),
// and the console's resident set size after it has opened every section
// and settled is divided by the bare window's after the same settling.
//
// Run by hand from a Release build:
//   <build>/bench/console_memory [--runs N]
//   <build>/bench/console_memory --profile-with PROFILER [PROFILER-ARGS...]
//                                       runs the glibc console once under a
//                                       profiler (heaptrack, valgrind ...);
//                                       it ends without tearing down, so what
//                                       the profiler finds left at the end
//                                       was live when the figures were taken
//   <build>/bench/console_memory --map  one round, then each process's
//                                       resident set by kind of mapping side
//                                       by side, and what its allocator holds

#include "console/api/GrpcConsoleApi.h"
#include "support/TestPki.h"
#include "support/Wait.h"
#include "tools/devserver/DevServer.h"

#include "Median.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace quillane;
using quillane::bench::median;

namespace {

// What a child printed: its RESULT line as name → value (empty when it gave
// none), and with --map its resident set by kind of mapping and what its
// allocator holds.
struct ChildReport {
    std::map<QString, double> values;
    std::map<QString, std::pair<double, double>> mappings; // kind → (MiB, written MiB)
    QString allocator;
};

void readLine(const QByteArray& line, ChildReport& report)
{
    if (line.startsWith("RESULT")) {
        for (const QByteArray& field : line.split(' ').mid(1)) {
            const QList<QByteArray> parts = field.split('=');
            if (parts.size() == 2)
                report.values[QString::fromUtf8(parts[0])] = parts[1].toDouble();
        }
    } else if (line.startsWith("MAP")) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5)
            report.mappings[QString::fromUtf8(fields.mid(4).join(' '))] = {fields[1].toDouble(), fields[2].toDouble()};
    } else if (line.startsWith("ALLOC")) {
        report.allocator = QString::fromUtf8(line.mid(6));
    }
}

ChildReport runChild(const QString& program, const QStringList& args, const QByteArray& token)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, args);
    if (!token.isEmpty())
        child.write(token);
    child.closeWriteChannel();
    ChildReport report;
    // The server answers from this process's event loop.
    if (!test::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 300000)) {
        child.kill();
        child.waitForFinished();
        return report;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        readLine(line, report);
    return report;
}

// The resident set of each process by kind of mapping, side by side, the
// kinds the console adds most first: "MiB (written MiB)".
void reportMappings(const std::map<QString, ChildReport>& reports)
{
    const QStringList kinds{"bare", "glibc", "jemalloc"};
    using Row = std::map<QString, std::pair<double, double>>; // process kind → (MiB, written MiB)
    std::map<QString, Row> byMapping;
    for (const auto& [kind, report] : reports) {
        for (const auto& [mapping, figures] : report.mappings)
            byMapping[mapping][kind] = figures;
    }
    const auto rss = [](const Row& row, const QString& kind) { return row.count(kind) ? row.at(kind).first : 0.0; };
    std::vector<std::pair<QString, Row>> rows(byMapping.begin(), byMapping.end());
    std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return rss(a.second, "jemalloc") - rss(a.second, "bare") > rss(b.second, "jemalloc") - rss(b.second, "bare");
    });
    std::printf("\nresident MiB (written) by mapping %30s %16s %16s %16s\n", "", "bare", "glibc", "jemalloc");
    for (const auto& [mapping, row] : rows) {
        if (std::max({rss(row, "bare"), rss(row, "glibc"), rss(row, "jemalloc")}) < 0.1)
            continue;
        std::printf("  %-62s", qPrintable(mapping.left(62)));
        for (const QString& kind : kinds)
            std::printf(" %7.2f (%5.2f)", rss(row, kind), row.count(kind) ? row.at(kind).second : 0.0);
        std::printf("\n");
    }
    for (const auto& [kind, report] : reports)
        std::printf("allocator of %-8s %s\n", qPrintable(kind), qPrintable(report.allocator));
    std::fflush(stdout);
}

devserver::KeyPair keyPair(const test::PemPair& pem)
{
    return {pem.certificatePem.toStdString(), pem.privateKeyPem.toStdString()};
}

QByteArray ownerToken(const QByteArray& ca, const devserver::DevServer& server)
{
    std::string password;
    for (const devserver::SeededAccount& account : devserver::seededAccounts()) {
        if (account.username == "olivia")
            password = account.password;
    }
    GrpcConsoleApi api(ca, server.consoleEndpoint(), [] {});
    const cv1::LoginResponse reply = test::await(api.login("olivia", QString::fromStdString(password), {}), 20000);
    return QByteArray::fromStdString(reply.token()) + "\n";
}

// Each figure of each process kind ("bare", "glibc", "jemalloc"), by round.
using Figures = std::map<QString, std::map<QString, std::vector<double>>>;

const QStringList figureNames{"rss_mib", "hwm_mib", "anon_mib", "file_mib"};

void keep(Figures& figures, const QString& kind, const std::map<QString, double>& values, int round)
{
    std::printf("round %d: %-8s", round, qPrintable(kind));
    for (const QString& name : figureNames) {
        figures[kind][name].push_back(values.count(name) ? values.at(name) : 0);
        std::printf(" %s=%.1f", qPrintable(name), values.count(name) ? values.at(name) : 0);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void report(const Figures& figures)
{
    const double bare = median(figures.at("bare").at("rss_mib"));
    std::printf("\nmedians of %zu rounds, MiB        rss    peak    anon    file   rss / bare window\n",
                figures.at("bare").at("rss_mib").size());
    for (const auto& [kind, values] : figures) {
        const double rss = median(values.at("rss_mib"));
        std::printf("  %-28s %7.1f %7.1f %7.1f %7.1f   %.2f\n", qPrintable(kind), rss, median(values.at("hwm_mib")),
                    median(values.at("anon_mib")), median(values.at("file_mib")), bare > 0 ? rss / bare : 0.0);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const qsizetype runsAt = args.indexOf("--runs");
    const int runs = runsAt >= 0 ? std::max(1, args.value(runsAt + 1).toInt()) : 5;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));

    const test::TestPki& pki = test::TestPki::shared();
    auto config = devserver::DevServer::Config::forTests(keyPair(pki.server("console.quillane.test")),
                                                         keyPair(pki.server("identity.quillane.test")));
    config.seed = devserver::SeedSize::large();
    devserver::DevServer server(config);
    server.start();
    QTemporaryDir dir;
    const QString caPath = dir.filePath("ca.crt");
    QFile caFile(caPath);
    if (!caFile.open(QIODevice::WriteOnly) || caFile.write(pki.caPem()) != pki.caPem().size())
        return 2;
    caFile.close();
    const QByteArray token = ownerToken(pki.caPem(), server);
    const QStringList childArgs{caPath, QString::number(server.consolePort()), QString::number(server.identityPort())};
    const std::map<QString, QString> consoles{{"glibc", CONSOLE_MEMORY_CHILD_EXE},
                                              {"jemalloc", CONSOLE_MEMORY_CHILD_JEMALLOC_EXE}};

    const qsizetype profilerAt = args.indexOf("--profile-with");
    if (profilerAt >= 0) {
        const QStringList profiler = args.mid(profilerAt + 1);
        if (profiler.isEmpty())
            return 2;
        const QStringList child = QStringList{CONSOLE_MEMORY_CHILD_EXE} + childArgs + QStringList{"--no-teardown"};
        runChild(profiler[0], profiler.mid(1) + child, token);
        return 0;
    }

    const QStringList map = args.contains("--map") ? QStringList{"--map"} : QStringList{};
    Figures figures;
    std::map<QString, ChildReport> lastRound;
    for (int round = 1; round <= (map.isEmpty() ? runs : 1); ++round) {
        lastRound["bare"] = runChild(BARE_WINDOW_EXE, map, {});
        if (lastRound["bare"].values.count("rss_mib"))
            keep(figures, "bare", lastRound["bare"].values, round);
        for (const auto& [name, program] : consoles) {
            lastRound[name] = runChild(program, childArgs + map, token);
            const std::map<QString, double>& values = lastRound[name].values;
            if (values.count("rss_mib") && values.at("channels") >= 20000)
                keep(figures, name, values, round);
            else
                std::fprintf(stderr, "round %d: the %s console gave no figure\n", round, qPrintable(name));
        }
    }
    if (figures.size() != consoles.size() + 1)
        return 3;
    report(figures);
    if (!map.isEmpty())
        reportMappings(lastRound);
    return 0;
}
