// The console API benchmark's yardstick client in a process of its own, so
// that no thread of the console's shares its polling.
//
//   console_api_bare_client CA.pem HOST PORT TLS-NAME
//
// Connects with one call, prints "console_api_bare_client ready <port>",
// then for each line "<method> <calls>" on its standard input (method
// listBundles or listChannels; or listBundlesAwaited: the library's callback
// unary call awaited on the main thread's event loop, as the console awaits
// its calls) makes that many calls one after another and prints "<processor time> <context switches> <latency>..." (microseconds).
// Ends when its standard input ends.

#include "AwaitedCalls.h"
#include "BareClient.h"
#include "CallTimings.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

using namespace quillane;

namespace {

void print(const bench::Timings& timings)
{
    std::ostringstream line;
    line << std::fixed << std::setprecision(1) << timings.cpuMicros << ' ' << timings.switches;
    for (double micros : timings.micros)
        line << ' ' << micros;
    std::cout << line.str() << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: console_api_bare_client CA.pem HOST PORT TLS-NAME\n");
        return 2;
    }
    QFile ca(QString::fromLocal8Bit(argv[1]));
    if (!ca.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "console_api_bare_client: cannot read the CA\n");
        return 2;
    }
    const Endpoint endpoint{QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4])};
    const QByteArray caPem = ca.readAll();
    // For the awaited calls' hand-over to this thread.
    QCoreApplication app(argc, argv);
    bench::BareClient client(endpoint, caPem);
    // Made on first use: its callback threads would otherwise poll for the
    // blocking client too.
    std::optional<bench::UnaryCallbackClient> awaited;
    std::cout << "console_api_bare_client ready " << endpoint.port << std::endl;

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string method;
        int calls = 0;
        words >> method >> calls;
        bench::Timings timings;
        if (method == "listBundles")
            bench::timeCalls(calls, [&] { client.listBundles(); }, timings);
        else if (method == "listChannels")
            bench::timeCalls(calls, [&] { client.listChannels(); }, timings);
        else if (method == "listBundlesAwaited") {
            if (!awaited)
                awaited.emplace(bench::bareChannel(endpoint, caPem));
            bench::timeAwaited(*awaited, calls, timings);
        }
        print(timings);
    }
    return 0;
}
