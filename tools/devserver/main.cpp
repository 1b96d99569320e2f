// quillane-devserver: the local development server.
//
//   quillane-devserver [--pki DIR] [--large] [--idle-timeout SECONDS]
//                      [--console-port N] [--identity-port N]
//                      [--state FILE] [--fresh]
//   quillane-devserver code USER     prints USER's current second-factor code
//   quillane-devserver accounts      lists the seeded accounts with their
//                                    roles and development passwords
//
// Serves on 127.0.0.1 only, with the certificates that the build signed
// with its development CA, until it receives SIGINT or SIGTERM. Its data
// (catalogue, accounts, sessions, audit trail) is kept in a file in the
// build tree, or FILE, across runs; --fresh starts again from the starting data
// (--large seeds the large catalogue).

#include "tools/devserver/DevServer.h"

#include "console/state/Permissions.h"
#include "wire/Wire.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using quillane::devserver::DevServer;
using quillane::devserver::KeyPair;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int usage()
{
    std::cerr << "usage: quillane-devserver [--pki DIR] [--large] [--idle-timeout SECONDS]\n"
                 "                          [--console-port N] [--identity-port N]\n"
                 "                          [--state FILE] [--fresh]\n"
                 "       quillane-devserver code USER\n"
                 "       quillane-devserver accounts\n";
    return 2;
}

bool readInt(const char* text, int& value, int min, int max)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!end || *end || parsed < min || parsed > max)
        return false;
    value = int(parsed);
    return true;
}

// The development passwords guard only this loopback server; printing them
// is what this command is for.
void printAccounts()
{
    std::vector<std::array<std::string, 4>> rows{{"user", "password", "roles", ""}};
    for (const auto& account : quillane::devserver::seededAccounts()) {
        std::string roles;
        for (cv1::Role role : account.roles)
            roles += (roles.empty() ? "" : ", ") + quillane::roleLabel(role).toStdString();
        if (roles.empty())
            roles = "(no console role)";
        rows.push_back({account.username, account.password, roles, account.note});
    }
    // Each column as wide as its widest cell (the texts are ASCII).
    std::array<size_t, 3> widths{};
    for (const auto& row : rows) {
        for (size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t column = 0; column < widths.size(); ++column)
            line += row[column] + std::string(widths[column] - row[column].size() + 2, ' ');
        line += row[3];
        line.erase(line.find_last_not_of(' ') + 1);
        std::printf("%s\n", line.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    quillane::silenceProtobufLogging();
    if (argc == 3 && std::string(argv[1]) == "code") {
        const auto code = quillane::devserver::currentCode(argv[2]);
        if (!code) {
            std::cerr << "quillane-devserver: " << argv[2] << " has no second factor\n";
            return 1;
        }
        std::cout << *code << std::endl;
        return 0;
    }

    if (argc == 2 && std::string(argv[1]) == "accounts") {
        printAccounts();
        return 0;
    }

    std::string pki = QUILLANE_DEV_PKI;
    DevServer::Config config;
    config.consolePort = QUILLANE_CONSOLE_PORT;
    config.identityPort = QUILLANE_IDENTITY_PORT;
    config.stateFile = QUILLANE_DEVSERVER_STATE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int seconds = 0;
        if (arg == "--pki" && hasValue) {
            pki = argv[++i];
        } else if (arg == "--large") {
            config.seed = quillane::devserver::SeedSize::large();
        } else if (arg == "--state" && hasValue) {
            config.stateFile = argv[++i];
        } else if (arg == "--fresh") {
            config.startFresh = true;
        } else if (arg == "--idle-timeout" && hasValue && readInt(argv[++i], seconds, 1, 86400 * 7)) {
            config.idleTimeout = std::chrono::seconds(seconds);
        } else if (arg == "--console-port" && hasValue && readInt(argv[++i], config.consolePort, 0, 65535)) {
        } else if (arg == "--identity-port" && hasValue && readInt(argv[++i], config.identityPort, 0, 65535)) {
        } else {
            return usage();
        }
    }

    config.consoleCertificate = KeyPair{readFile(pki + "/console.crt"), readFile(pki + "/console.key")};
    config.identityCertificate = KeyPair{readFile(pki + "/identity.crt"), readFile(pki + "/identity.key")};
    if (config.consoleCertificate.privateKeyPem.empty() || config.identityCertificate.privateKeyPem.empty()
        || config.consoleCertificate.certificatePem.empty() || config.identityCertificate.certificatePem.empty()) {
        std::cerr << "quillane-devserver: no server certificates and keys in " << pki
                  << ". The build signs them with its development CA's key; a build that ships its own CA "
                     "has no such key, and this server cannot run with it.\n";
        return 2;
    }

    // Signals are taken synchronously below; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DevServer server(config);
    try {
        server.start();
    } catch (const std::exception& error) {
        std::cerr << "quillane-devserver: " << error.what() << "\n";
        return 1;
    }
    std::cout << "quillane-devserver ready: console 127.0.0.1:" << server.consolePort() << " ("
              << QUILLANE_CONSOLE_TLS_NAME << "), identity 127.0.0.1:" << server.identityPort() << " ("
              << QUILLANE_IDENTITY_TLS_NAME << "); data kept in " << config.stateFile << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
